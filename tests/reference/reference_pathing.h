// Walk reconstruction as the tool did it before the binary search and the
// one-pass cycle count: every hop scans the vertex's records from the start
// for the first whose field 0 matches. The tests compare both with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <vector>

#include "search/workspace.h"

namespace reference {

struct RebuiltWalk {
  std::vector<int> path;  // target first
  int cycle = 0;          // visits of a vertex after its first one
};

// The walk to `target` from `source` that the records lead to; predecessor
// is indexed by vertex, each entry a sequence of records.
template <typename Predecessors>
RebuiltWalk pathing(const Predecessors& predecessor,
                           const std::vector<Record>& backtracking_opt,
                           const std::vector<long long>& f_time, int V, int target, int source) {
  RebuiltWalk w;
  std::vector<int> visit(static_cast<std::size_t>(V), 0);
  if (f_time[static_cast<std::size_t>(target)] == infinity) return w;
  w.path.push_back(target);
  int next = backtracking_opt[static_cast<std::size_t>(target)].from;
  int next_time = backtracking_opt[static_cast<std::size_t>(target)].from_time;
  w.path.push_back(next);
  while (next != source) {
    if (visit[static_cast<std::size_t>(next)] > 0) ++w.cycle;
    ++visit[static_cast<std::size_t>(next)];
    const auto& records = predecessor[static_cast<std::size_t>(next)];
    if (static_cast<std::size_t>(visit[static_cast<std::size_t>(next)]) > records.size()) break;
    auto match = std::find_if(records.begin(), records.end(),
                              [&](const Record& r) { return r.time == next_time; });
    if (match == records.end()) break;
    next_time = match->from_time;
    next = match->from;
    w.path.push_back(next);
  }
  return w;
}

}  // namespace reference
