// Label-setting search and the optimality criteria built on it.
#include "graph/graph.h"

void Graph::run_algo(const std::string& algo, int source) {
  if (algo == "foremost") run_algo1(source);
  count_visited();
}

void Graph::run_algo_linear_combination(int source, int c1, int c2, int c3, int c4, int c5,
                                        int c6) {
  c_foremost = c1;
  c_reverse = c2;
  c_fastest = c3;
  c_weight = c4;
  c_hopcount = c5;
  c_waiting = c6;
  (void)source;
  count_visited();
}
