// Per-run visited counts, summary statistics and walk reconstruction.
#include <algorithm>
#include <iostream>
#include <utility>

#include "graph/graph.h"
#include "graph/statistics.h"

void Graph::count_visited() {
  int count = 0;
  for (int i = 0; i < original_V; ++i)
    if (!is_unreached(arr_time[i])) ++count;
  visited.push_back(count);
}

void Graph::boxplot(std::vector<double> values) {
  print_summary(std::cout, summarize(std::move(values)));
}

void Graph::pathing(int target, int source) {
  path.clear();
  cycle = 0;
  if (visit.size() != static_cast<std::size_t>(V)) visit.assign(V, 0);
  for (int x : visited_in_walk) visit[x] = 0;
  visited_in_walk.clear();
  if (f_time[target] == infinity) return;

  path.push_back(target);
  int next = std::get<1>(backtracking_opt[target]);
  int next_time = std::get<2>(backtracking_opt[target]);
  path.push_back(next);
  while (next != source) {
    if (visit[next] == 0) visited_in_walk.push_back(next);
    if (visit[next] > 0) ++cycle;
    ++visit[next];
    // Each visit of a vertex uses one of its records; more visits than
    // records means the records lead round in a circle, so stop there.
    const std::vector<Record>& records = predecessor[next];
    if (static_cast<std::size_t>(visit[next]) > records.size()) break;
    auto match = std::find_if(records.begin(), records.end(),
                              [&](const Record& r) { return std::get<0>(r) == next_time; });
    if (match == records.end()) break;  // no record continues the walk: it ends here
    next_time = std::get<2>(*match);
    next = std::get<1>(*match);
    path.push_back(next);
  }
}

void Graph::print_path() {
  std::cout << "Path: " << '\n';
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) std::cout << "->" << std::flush;
    std::cout << path[i];
  }
  std::cout << '\n';
}
