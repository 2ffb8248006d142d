// Foremost walks: earliest arrival under dwell bounds (graph/foremost_search.h).
#include <algorithm>

#include "graph/graph.h"
#include "util/timer.h"

void Graph::run_algo1(int source) {
  initial_algo1(source);
  foremost_search.prepare(time_major, dwell_time, source, backtracking);
  Timer t;
  t.start();
  foremost_search.run(time_major, dwell_time, source, backtracking,
                      ForemostOutput{arr_time, f_time, backtracking_opt, predecessor, nodes_to_reach});
  t.stop();
  run_time.push_back(t.GetRuntime());
}

void Graph::initial_algo1(int var) {
  (void)var;
  for (int i = 0; i < V; ++i) {
    arr_time[i] = infinity;
    predecessor[i].clear();
    f_time[i] = infinity;
    backtracking_opt[i] = Record(0, 0, 0);
  }
}
