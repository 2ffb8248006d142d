// Which walks a search takes: by default every walk; strict walks take each
// next edge strictly later than the last; a window lets only the edges with
// from <= t <= until take part. The searches narrow the steps they run to
// the window's (no copy of the graph) and, when strict, let a step's
// arrivals leave only from the next step on.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

struct WalkModel {
  bool strict = false;
  long long from = LLONG_MIN;  // edges with from <= t <= until take part
  long long until = LLONG_MAX;
  bool windowed() const { return from != LLONG_MIN || until != LLONG_MAX; }
};

// The steps [first, end) of a layout whose step times are `times`
// (ascending) that lie in the model's window.
struct StepRange {
  std::size_t first;
  std::size_t end;
};
template <typename Time>
StepRange window_steps(const std::vector<Time>& times, const WalkModel& m) {
  const auto first = std::lower_bound(times.begin(), times.end(), m.from,
                                      [](Time t, long long v) { return t < v; });
  const auto end = std::upper_bound(first, times.end(), m.until,
                                    [](long long v, Time t) { return v < t; });
  return {static_cast<std::size_t>(first - times.begin()), static_cast<std::size_t>(end - times.begin())};
}
