// The labels a bounded search keeps per vertex (labels that can run out):
// each vertex's (arrival step, cost) labels, cheapest way to leave first,
// the time its front runs out, and the vertices that may still hold a
// usable label. The steps read a copy of the front beside each vertex's
// value (their Slot); the store keeps the rest and renews that copy.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "search/label_list.h"

class Graph;

class LabelStore {
 public:
  // No vertex holds a label (before a run).
  void reset(const Graph& g);

  // Whether x's front, reached at front_time, is still usable at `time`.
  bool front_lasts(std::uint32_t x, int time) const { return time <= deadline_[x]; }

  // Drops x's labels that have run out at `time` and copies the new front
  // into v; false (v's cost left as it was) when none is left.
  template <class Slot>
  bool renew_front(std::uint32_t x, int time, long long dwell, Slot& v);

  // Keeps only the labels of x that may still be the cheapest way to leave
  // (no_cheaper(time, cost) of a stored label: the new one is as cheap),
  // then adds (time, cost) and copies the front into v. Returns when the
  // newest label, the last to run out, runs out.
  template <class NoCheaper, class Slot>
  long long store(std::uint32_t x, int time, int cost, long long dwell, NoCheaper no_cheaper,
                  Slot& v);

  // The vertices that may hold a usable label at `time`, visit(x) for each;
  // those whose last label has run out are forgotten on the way.
  std::size_t live_count() const { return live_.size(); }
  template <class Visit>
  void for_each_live(int time, Visit visit);

  // x's labels, front first.
  std::vector<std::pair<int, int>> labels(std::uint32_t x) const;

 private:
  std::vector<LabelList> lists_;
  std::vector<long long> deadline_;  // when each vertex's front runs out
  // The vertices that may hold a usable label, and when the last label of
  // each runs out (LLONG_MIN: not listed).
  std::vector<std::uint32_t> live_;
  std::vector<long long> last_deadline_;
};

namespace label_store_detail {
inline long long add_saturated(long long a, long long b) {
  long long sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? LLONG_MAX : LLONG_MIN;
}
}  // namespace label_store_detail

template <class Slot>
inline __attribute__((always_inline)) bool LabelStore::renew_front(std::uint32_t x, int time,
                                                                   long long dwell, Slot& v) {
  LabelList& labels = lists_[x];
  while (!labels.empty()) {
    if (static_cast<long long>(time) - labels.front().first <= dwell) break;
    labels.pop_front();
  }
  if (labels.empty()) return false;
  v.front_time = labels.front().first;
  v.front_cost = labels.front().second;
  deadline_[x] = label_store_detail::add_saturated(v.front_time, dwell);
  return true;
}

template <class NoCheaper, class Slot>
inline __attribute__((always_inline)) long long LabelStore::store(std::uint32_t x, int time,
                                                                  int cost, long long dwell,
                                                                  NoCheaper no_cheaper, Slot& v) {
  LabelList& labels = lists_[x];
  while (!labels.empty() && no_cheaper(labels.back().first, labels.back().second))
    labels.pop_back();
  labels.push_back({time, cost});
  v.front_time = labels.front().first;
  v.front_cost = labels.front().second;
  deadline_[x] = label_store_detail::add_saturated(v.front_time, dwell);
  const long long last = label_store_detail::add_saturated(time, dwell);
  if (last_deadline_[x] == LLONG_MIN) live_.push_back(x);
  last_deadline_[x] = last;
  return last;
}

template <class Visit>
inline __attribute__((always_inline)) void LabelStore::for_each_live(int time, Visit visit) {
  std::size_t kept = 0;
  for (std::size_t k = 0; k < live_.size(); ++k) {
    const std::uint32_t x = live_[k];
    if (time > last_deadline_[x]) {
      last_deadline_[x] = LLONG_MIN;
      continue;
    }
    live_[kept++] = x;
    visit(x);
  }
  live_.resize(kept);
}
