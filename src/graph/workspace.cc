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
  fresh(predecessor, n, std::vector<Record>());
  fresh(edge_track, n, 0);
  fresh(backtracking_opt, n, Record(0, 0, 0));
  node_list.assign(g.timestamps.size(), std::vector<int>());
}
