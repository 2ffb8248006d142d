#include "graph/step_layout.h"

#include <algorithm>

#include "util/radix_sort.h"
#include "util/tuning.h"

std::size_t StepLayout::bytes() const {
  return sizeof(std::uint32_t) *
             (vertex_begin.size() + tail_begin.size() + vertex.size() + edge_begin.size() +
              head.size()) +
         sizeof(std::int32_t) * cost.size() + chain.size();
}

namespace {
// Sorts n distinct ids below 2^bits ascending. The steps are small, so a
// radix sort whose digits are sized to n beats comparison sorting, whose
// branches follow the data.
void sort_ids(std::uint32_t* a, std::uint32_t n, unsigned bits, std::uint32_t* scratch,
              std::vector<std::uint32_t>& count) {
  if (n <= tuning::ids_insertion_up_to) {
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
    if (digit > tuning::layout_digit_bits) continue;
    const std::uint64_t cost = p * ((std::uint64_t{1} << digit) + 3 * std::uint64_t{n});
    if (cost < best) {
      best = cost;
      passes = p;
    }
  }
  const unsigned digit = (bits + passes - 1) / passes;
  count.resize(std::size_t{passes} << digit);
  radix_sort(a, n, scratch, passes, digit, count.data(), [](std::uint32_t id) { return id; });
}
}  // namespace

void build_step_layout(StepLayout& layout, const StepEdge* edges,
                       const std::vector<std::size_t>& step_begin, int V) {
  StepLayoutBuilder builder;
  builder.start(layout, V, step_begin.back());
  for (std::size_t s = 0; s + 1 < step_begin.size(); ++s)
    builder.add_step(edges + step_begin[s], nullptr, step_begin[s + 1] - step_begin[s]);
  builder.finish();
}

void StepLayoutBuilder::start(StepLayout& out, int V, std::size_t E) {
  out_ = &out;
  capacity_ = E;
  out = StepLayout();
  out.edge_begin.clear();
  // Every step and every tail has an edge, and every vertex of a step is
  // an end of one of its edges.
  out.vertex_begin.reserve(E + 1);
  out.tail_begin.reserve(E + 1);
  out.vertex.reserve(2 * E);
  out.edge_begin.reserve(E + 1);
  out.chain.reserve(E);
  out.head.reserve(E);
  std::vector<Mark>().swap(mark_);
  mark_.assign(static_cast<std::size_t>(V), Mark{0, 0});
  stamp_ = 0;
  per_edge_ = false;
  bits_ = 1;
  while (bits_ < 32 && (std::uint64_t{1} << bits_) < static_cast<std::uint64_t>(V)) ++bits_;
}

void StepLayoutBuilder::add_step(const StepEdge* edges, const std::int32_t* cost, std::size_t n) {
  StepLayout& L = *out_;
  // The marks are hit at random: they are fetched this many edges ahead.
  constexpr std::size_t ahead = tuning::layout_fetch_distance;
  const std::size_t first = L.head.size();
  const std::uint32_t tbase = static_cast<std::uint32_t>(L.chain.size());
  const std::uint32_t stamp = ++stamp_;
  if (vertices_.size() < 2 * n) {
    vertices_.resize(2 * n);
    scratch_.resize(2 * n);
  }
  Mark* const mark = mark_.data();
  std::uint32_t* const vs = vertices_.data();
  std::uint32_t nt = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + ahead < n) __builtin_prefetch(&mark[static_cast<std::size_t>(edges[i + ahead].u)]);
    const std::uint32_t u = static_cast<std::uint32_t>(edges[i].u);
    Mark& m = mark[u];
    if (m.stamp != stamp) {
      m.stamp = stamp;
      vs[nt++] = u;
    }
  }
  sort_ids(vs, nt, bits_, scratch_.data(), count_);
  std::uint32_t nv = nt;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + ahead < n) __builtin_prefetch(&mark[static_cast<std::size_t>(edges[i + ahead].v)]);
    const std::uint32_t v = static_cast<std::uint32_t>(edges[i].v);
    Mark& m = mark[v];
    if (m.stamp != stamp) {
      m.stamp = stamp;
      vs[nv++] = v;
    }
  }
  sort_ids(vs + nt, nv - nt, bits_, scratch_.data(), count_);
  for (std::uint32_t k = 0; k < nv; ++k) mark[vs[k]].local = k;
  L.vertex.insert(L.vertex.end(), vs, vs + nv);
  L.max_vertices = std::max(L.max_vertices, nv);

  // One cost for all edges (every criterion but cheapest and the linear
  // combination with a weight factor) needs no array: it is kept until an
  // edge costs otherwise.
  auto cost_of = [&](std::size_t i) { return cost != nullptr ? cost[i] : edges[i].o; };
  if (first == 0 && n > 0) L.constant_cost = cost_of(0);
  if (!per_edge_) {
    for (std::size_t i = 0; i < n && !per_edge_; ++i) per_edge_ = cost_of(i) != L.constant_cost;
    if (per_edge_) {
      L.cost.reserve(capacity_);
      L.cost.assign(first, L.constant_cost);
    }
  }

  // Edges grouped by tail, stably: a counting sort keeps file order
  // within each tail.
  fill_.assign(nt + 1, 0);
  for (std::size_t i = 0; i < n; ++i) ++fill_[mark[static_cast<std::size_t>(edges[i].u)].local + 1];
  for (std::uint32_t k = 0; k < nt; ++k) fill_[k + 1] += fill_[k];
  for (std::uint32_t k = 0; k < nt; ++k)
    L.edge_begin.push_back(static_cast<std::uint32_t>(first) + fill_[k]);
  L.chain.resize(tbase + nt, 0);
  L.head.resize(first + n);
  if (per_edge_) L.cost.resize(first + n);
  std::uint32_t* const head = L.head.data() + first;
  std::uint8_t* const chain = L.chain.data() + tbase;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t t = mark[static_cast<std::size_t>(edges[i].u)].local;
    const std::size_t at = fill_[t]++;
    const std::uint32_t h = mark[static_cast<std::size_t>(edges[i].v)].local;
    head[at] = h;
    if (per_edge_) L.cost[first + at] = cost_of(i);
    if (h < nt) chain[t] = 1;
  }
  L.vertex_begin.push_back(static_cast<std::uint32_t>(L.vertex.size()));
  L.tail_begin.push_back(tbase + nt);
}

void StepLayoutBuilder::finish() {
  StepLayout& L = *out_;
  L.edge_begin.push_back(static_cast<std::uint32_t>(L.head.size()));
  std::vector<Mark>().swap(mark_);
  std::vector<std::uint32_t>().swap(vertices_);
  std::vector<std::uint32_t>().swap(scratch_);
  std::vector<std::uint32_t>().swap(fill_);
  out_ = nullptr;
}
