#include "graph/workspace.h"

#include "util/huge_pages.h"

// The starting values are those a run reads before it writes them: a
// workspace no criterion has run on ("algo1") reports them as they are.
Workspace::Workspace(const Graph& g) : graph(g) { size_for_graph(); }

void Workspace::size_for_graph() {
  const Graph& g = graph;
  const std::size_t n = static_cast<std::size_t>(g.V);
  fresh(f_time, n, 0LL);
  fresh(arr_time, n, 0LL);
  // No records and no room yet: the first run with records makes it.
  predecessor.lay_out(std::vector<std::uint32_t>(n, 0));
  records_laid_out_ = false;
  fresh(edge_track, n, 0);
  fresh(backtracking_opt, n, Record(0, 0, 0));
  node_list.assign(g.timestamps.size(), std::vector<int>());
}

namespace {
// In-edges of every vertex, from whichever edge layout the graph holds (all
// hold the same edges).
std::vector<std::uint32_t> in_degrees(const Graph& g) {
  std::vector<std::uint32_t> in(static_cast<std::size_t>(g.V), 0);
  const TimeMajorEdges& tm = g.time_major;
  const StepLayout& L = g.steps;
  if (tm.edges() > 0) {
    for (const std::uint32_t w : tm.head) ++in[w & tm.vertex_mask];
  } else if (!L.head.empty()) {
    for (std::size_t s = 0; s < L.steps(); ++s) {
      const std::uint32_t* local = L.vertex.data() + L.vertex_begin[s];
      const std::uint32_t first = L.edge_begin[L.tail_begin[s]];
      const std::uint32_t last = L.edge_begin[L.tail_begin[s + 1]];
      for (std::uint32_t e = first; e < last; ++e) ++in[local[L.head[e]]];
    }
  } else {
    for (const Edge& e : g.edge_matrix.edges) ++in[static_cast<std::size_t>(e.v)];
  }
  return in;
}
}  // namespace

void Workspace::reset_records() {
  if (!graph.backtracking) {
    predecessor.clear();  // no records will be made
    return;
  }
  if (!records_laid_out_ || predecessor.size() != static_cast<std::size_t>(graph.V)) {
    predecessor.lay_out(in_degrees(graph));
    records_laid_out_ = true;
  }
  predecessor.clear();
}
