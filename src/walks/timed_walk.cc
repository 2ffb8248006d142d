#include "walks/timed_walk.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

#include "search/workspace.h"
#include "walks/walks.h"

void timed_walk(const Workspace& w, int target, int source, std::vector<WalkStep>& out) {
  out.clear();
  if (w.f_time[static_cast<std::size_t>(target)] == infinity) return;
  // The chain of pathing, target first: each record names the vertex left,
  // the time the edge into the current vertex is taken (`time`), and
  // the time the vertex left had been reached, which picks its record.
  const Record& last = w.backtracking_opt[static_cast<std::size_t>(target)];
  out.push_back(WalkStep{last.from, target, last.time});
  // Visits per vertex, for pathing's stop after more visits than records;
  // the walk is written out, so a map costs nothing that counts.
  std::unordered_map<int, std::size_t> visits;
  int at = last.from;
  int at_time = last.from_time;
  while (at != source) {
    const auto& records = w.predecessor[static_cast<std::size_t>(at)];
    if (++visits[at] > records.size()) break;
    const std::size_t match = walks::first_record_at(records, at_time);
    if (match == records.size()) break;
    out.push_back(WalkStep{records[match].from, at, records[match].time});
    at = records[match].from;
    at_time = records[match].from_time;
  }
  std::reverse(out.begin(), out.end());
}
