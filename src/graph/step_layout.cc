#include "graph/step_layout.h"

#include <algorithm>

std::size_t StepLayout::bytes() const {
  return sizeof(std::uint32_t) *
             (vertex_begin.size() + tail_begin.size() + vertex.size() + edge_begin.size() +
              head.size()) +
         sizeof(std::int32_t) * cost.size() + chain.size();
}

void build_step_layout(StepLayout& layout, const StepEdge* edges,
                       const std::vector<std::size_t>& step_begin, int V) {
  const std::size_t steps = step_begin.size() - 1;
  const std::size_t E = step_begin.back();
  // stamp[x] tells whether x is already among the step's vertices; each of
  // the two passes uses stamps of its own, so nothing is cleared between.
  std::vector<std::uint32_t> stamp(static_cast<std::size_t>(V), 0);
  std::vector<std::uint32_t> local(static_cast<std::size_t>(V), 0);

  // First pass: how many tails and vertices, so that every array is
  // allocated once at its final size.
  std::size_t total_tails = 0;
  std::size_t total_vertices = 0;
  std::uint32_t max_vertices = 0;
  for (std::size_t s = 0; s < steps; ++s) {
    const std::uint32_t mark = static_cast<std::uint32_t>(s + 1);
    std::uint32_t tails = 0;
    std::uint32_t vertices = 0;
    for (std::size_t i = step_begin[s]; i < step_begin[s + 1]; ++i) {
      const std::size_t u = static_cast<std::size_t>(edges[i].u);
      if (stamp[u] != mark) {
        stamp[u] = mark;
        ++tails;
      }
    }
    vertices = tails;
    for (std::size_t i = step_begin[s]; i < step_begin[s + 1]; ++i) {
      const std::size_t v = static_cast<std::size_t>(edges[i].v);
      if (stamp[v] != mark) {
        stamp[v] = mark;
        ++vertices;
      }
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
  std::uint32_t vbase = 0;
  std::uint32_t tbase = 0;
  for (std::size_t s = 0; s < steps; ++s) {
    const std::uint32_t mark = static_cast<std::uint32_t>(steps + s + 1);
    const std::size_t first = step_begin[s];
    const std::size_t last = step_begin[s + 1];
    std::uint32_t* vs = L.vertex.data() + vbase;
    std::uint32_t nt = 0;
    for (std::size_t i = first; i < last; ++i) {
      const std::uint32_t u = static_cast<std::uint32_t>(edges[i].u);
      if (stamp[u] != mark) {
        stamp[u] = mark;
        vs[nt++] = u;
      }
    }
    std::sort(vs, vs + nt);
    std::uint32_t nv = nt;
    for (std::size_t i = first; i < last; ++i) {
      const std::uint32_t v = static_cast<std::uint32_t>(edges[i].v);
      if (stamp[v] != mark) {
        stamp[v] = mark;
        vs[nv++] = v;
      }
    }
    std::sort(vs + nt, vs + nv);
    for (std::uint32_t k = 0; k < nv; ++k) local[vs[k]] = k;

    // Edges grouped by tail, stably: a counting sort keeps file order
    // within each tail.
    fill.assign(nt + 1, 0);
    for (std::size_t i = first; i < last; ++i) ++fill[local[static_cast<std::size_t>(edges[i].u)] + 1];
    for (std::uint32_t k = 0; k < nt; ++k) fill[k + 1] += fill[k];
    for (std::uint32_t k = 0; k < nt; ++k)
      L.edge_begin[tbase + k] = static_cast<std::uint32_t>(first) + fill[k];
    for (std::size_t i = first; i < last; ++i) {
      const std::size_t at = first + fill[local[static_cast<std::size_t>(edges[i].u)]]++;
      const std::uint32_t h = local[static_cast<std::size_t>(edges[i].v)];
      L.head[at] = h;
      if (per_edge) L.cost[at] = edges[i].o;
      if (h < nt) L.chain[tbase + local[static_cast<std::size_t>(edges[i].u)]] = 1;
    }
    vbase += nv;
    tbase += nt;
    L.vertex_begin[s + 1] = vbase;
    L.tail_begin[s + 1] = tbase;
  }
  L.edge_begin[total_tails] = static_cast<std::uint32_t>(E);
}
