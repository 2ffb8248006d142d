// Foremost walks: earliest arrival under dwell bounds. The search itself is
// search/foremost_search.h; this is its reset and its entry for a workspace.
#include "search/workspace.h"

void Workspace::reset_foremost(int source) {
  const int V = graph.V;
  for (int i = 0; i < V; ++i) {
    values[i] = infinity;
    f_time[i] = infinity;
    backtracking_opt[i] = Record(0, 0, 0);
  }
  reset_records();
  nodes_to_reach = V - 1;
  foremost_search.prepare(graph.time_major, graph.dwell_time, source, graph.backtracking, model);
}

void Workspace::run_foremost(int source) {
  foremost_search.run(graph.time_major, source, graph.backtracking,
                      ForemostOutput{values, f_time, backtracking_opt, predecessor, nodes_to_reach});
}
