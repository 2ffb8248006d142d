#include "graph/step_layout.h"

#include <algorithm>

std::size_t StepLayout::bytes() const {
  return sizeof(std::uint32_t) *
             (vertex_begin.size() + tail_begin.size() + vertex.size() + edge_begin.size() +
              head.size()) +
         sizeof(std::int32_t) * cost.size() + chain.size();
}

namespace {
// Per vertex: whether it is already among the step's vertices (its stamp),
// and its local index there; side by side, so both cost one cache miss.
struct Mark {
  std::uint32_t stamp;
  std::uint32_t local;
};

// Sorts n distinct ids below 2^bits ascending. The steps are small, so a
// radix sort whose digits are sized to n beats comparison sorting, whose
// branches follow the data.
void sort_ids(std::uint32_t* a, std::uint32_t n, unsigned bits, std::uint32_t* scratch,
              std::vector<std::uint32_t>& count) {
  if (n <= 24) {
    for (std::uint32_t i = 1; i < n; ++i) {
      const std::uint32_t x = a[i];
      std::uint32_t j = i;
      for (; j > 0 && a[j - 1] > x; --j) a[j] = a[j - 1];
      a[j] = x;
    }
    return;
  }
  // Each pass clears and sums its counters and moves every id once.
  unsigned passes = 1;
  std::uint64_t best = ~std::uint64_t{0};
  for (unsigned p = 1; p <= bits; ++p) {
    const unsigned digit = (bits + p - 1) / p;
    if (digit > 16) continue;
    const std::uint64_t cost = p * ((std::uint64_t{1} << digit) + 3 * std::uint64_t{n});
    if (cost < best) {
      best = cost;
      passes = p;
    }
  }
  const unsigned digit = (bits + passes - 1) / passes;
  const std::uint32_t buckets = std::uint32_t{1} << digit;
  const std::uint32_t mask = buckets - 1;
  count.resize(buckets);
  std::uint32_t* from = a;
  std::uint32_t* to = scratch;
  for (unsigned p = 0; p < passes; ++p) {
    const unsigned shift = p * digit;
    std::fill(count.begin(), count.end(), 0u);
    for (std::uint32_t i = 0; i < n; ++i) ++count[(from[i] >> shift) & mask];
    std::uint32_t sum = 0;
    for (std::uint32_t& c : count) {
      const std::uint32_t k = c;
      c = sum;
      sum += k;
    }
    for (std::uint32_t i = 0; i < n; ++i) to[count[(from[i] >> shift) & mask]++] = from[i];
    std::swap(from, to);
  }
  if (from != a) std::copy(from, from + n, a);
}
}  // namespace

void build_step_layout(StepLayout& layout, const StepEdge* edges,
                       const std::vector<std::size_t>& step_begin, int V) {
  const std::size_t steps = step_begin.size() - 1;
  const std::size_t E = step_begin.back();
  // The stamps tell whether x is already among the step's vertices; each of
  // the two passes uses stamps of its own, so nothing is cleared between.
  std::vector<Mark> mark(static_cast<std::size_t>(V), Mark{0, 0});
  // The marks are hit at random: they are fetched this many edges ahead.
  constexpr std::size_t ahead = 16;
  unsigned bits = 1;
  while (bits < 32 && (std::uint64_t{1} << bits) < static_cast<std::uint64_t>(V)) ++bits;

  // First pass: how many tails and vertices, so that every array is
  // allocated once at its final size.
  std::size_t total_tails = 0;
  std::size_t total_vertices = 0;
  std::uint32_t max_vertices = 0;
  for (std::size_t s = 0; s < steps; ++s) {
    const std::uint32_t stamp = static_cast<std::uint32_t>(s + 1);
    std::uint32_t tails = 0;
    std::uint32_t vertices = 0;
    for (std::size_t i = step_begin[s]; i < step_begin[s + 1]; ++i) {
      if (i + ahead < E) __builtin_prefetch(&mark[static_cast<std::size_t>(edges[i + ahead].u)]);
      Mark& m = mark[static_cast<std::size_t>(edges[i].u)];
      tails += m.stamp != stamp;
      m.stamp = stamp;
    }
    vertices = tails;
    for (std::size_t i = step_begin[s]; i < step_begin[s + 1]; ++i) {
      if (i + ahead < E) __builtin_prefetch(&mark[static_cast<std::size_t>(edges[i + ahead].v)]);
      Mark& m = mark[static_cast<std::size_t>(edges[i].v)];
      vertices += m.stamp != stamp;
      m.stamp = stamp;
    }
    total_tails += tails;
    total_vertices += vertices;
    max_vertices = std::max(max_vertices, vertices);
  }

  StepLayout& L = layout;
  L = StepLayout();
  L.vertex_begin.assign(steps + 1, 0);
  L.tail_begin.assign(steps + 1, 0);
  L.vertex.assign(total_vertices, 0);
  L.edge_begin.assign(total_tails + 1, 0);
  L.chain.assign(total_tails, 0);
  L.head.assign(E, 0);
  // One cost for all edges (every criterion but cheapest and the linear
  // combination with a weight factor) needs no array.
  bool per_edge = false;
  for (std::size_t i = 1; i < E && !per_edge; ++i) per_edge = edges[i].o != edges[0].o;
  if (per_edge) L.cost.assign(E, 0);
  L.constant_cost = E > 0 ? edges[0].o : 0;
  L.max_vertices = max_vertices;

  std::vector<std::uint32_t> fill;
  std::vector<std::uint32_t> scratch(max_vertices);
  std::vector<std::uint32_t> count;
  std::uint32_t vbase = 0;
  std::uint32_t tbase = 0;
  for (std::size_t s = 0; s < steps; ++s) {
    const std::uint32_t stamp = static_cast<std::uint32_t>(steps + s + 1);
    const std::size_t first = step_begin[s];
    const std::size_t last = step_begin[s + 1];
    std::uint32_t* vs = L.vertex.data() + vbase;
    std::uint32_t nt = 0;
    for (std::size_t i = first; i < last; ++i) {
      const std::uint32_t u = static_cast<std::uint32_t>(edges[i].u);
      if (i + ahead < E) __builtin_prefetch(&mark[static_cast<std::size_t>(edges[i + ahead].u)]);
      Mark& m = mark[u];
      if (m.stamp != stamp) {
        m.stamp = stamp;
        vs[nt++] = u;
      }
    }
    sort_ids(vs, nt, bits, scratch.data(), count);
    std::uint32_t nv = nt;
    for (std::size_t i = first; i < last; ++i) {
      const std::uint32_t v = static_cast<std::uint32_t>(edges[i].v);
      if (i + ahead < E) __builtin_prefetch(&mark[static_cast<std::size_t>(edges[i + ahead].v)]);
      Mark& m = mark[v];
      if (m.stamp != stamp) {
        m.stamp = stamp;
        vs[nv++] = v;
      }
    }
    sort_ids(vs + nt, nv - nt, bits, scratch.data(), count);
    for (std::uint32_t k = 0; k < nv; ++k) mark[vs[k]].local = k;

    // Edges grouped by tail, stably: a counting sort keeps file order
    // within each tail.
    fill.assign(nt + 1, 0);
    for (std::size_t i = first; i < last; ++i) ++fill[mark[static_cast<std::size_t>(edges[i].u)].local + 1];
    for (std::uint32_t k = 0; k < nt; ++k) fill[k + 1] += fill[k];
    for (std::uint32_t k = 0; k < nt; ++k)
      L.edge_begin[tbase + k] = static_cast<std::uint32_t>(first) + fill[k];
    for (std::size_t i = first; i < last; ++i) {
      const std::uint32_t t = mark[static_cast<std::size_t>(edges[i].u)].local;
      const std::size_t at = first + fill[t]++;
      const std::uint32_t h = mark[static_cast<std::size_t>(edges[i].v)].local;
      L.head[at] = h;
      if (per_edge) L.cost[at] = edges[i].o;
      if (h < nt) L.chain[tbase + t] = 1;
    }
    vbase += nv;
    tbase += nt;
    L.vertex_begin[s + 1] = vbase;
    L.tail_begin[s + 1] = tbase;
  }
  L.edge_begin[total_tails] = static_cast<std::uint32_t>(E);
}
