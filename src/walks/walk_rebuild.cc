// Walk reconstruction: one walk rebuilt from the reach records, target first,
// and its printing.
#include <algorithm>
#include <iostream>
#include <utility>

#include "walks/walks.h"
#include "search/workspace.h"

void Workspace::pathing(int target, int source) {
  path.clear();
  cycle = 0;
  visit.resize(graph.V);
  for (int x : visited_in_walk) visit[x] = 0;
  visited_in_walk.clear();
  if (f_time[target] == infinity) return;

  path.push_back(target);
  int next = backtracking_opt[target].from;
  int next_time = backtracking_opt[target].from_time;
  path.push_back(next);
  while (next != source) {
    if (visit[next] == 0) visited_in_walk.push_back(next);
    if (visit[next] > 0) ++cycle;
    ++visit[next];
    // Each visit of a vertex uses one of its records; more visits than
    // records means the records lead round in a circle, so stop there.
    const auto& records = predecessor[static_cast<std::size_t>(next)];
    if (static_cast<std::size_t>(visit[next]) > records.size()) break;
    const std::size_t match = walks::first_record_at(records, next_time);
    if (match == records.size()) break;  // no record continues the walk: it ends here
    next_time = records[match].from_time;
    next = records[match].from;
    path.push_back(next);
  }
}

void Workspace::print_path() const {
  std::string text;
  walks::append_path(text, path);
  std::cout << text;
}
