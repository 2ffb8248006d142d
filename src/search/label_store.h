// The labels a bounded search keeps per vertex (labels that can run out),
// flat: each vertex's (arrival step, cost) labels, cheapest way to leave
// first, lie in a ring of its own inside one pool shared by all vertices,
// found from a 16-byte entry per vertex. A ring is a power of two slots
// long; when it is full it moves to one twice as long, and the old one is
// kept for the next vertex whose ring grows to that length. So a label
// costs no allocation of its own, and the pool, like the entries, is reused
// from run to run (one store per thread's search).
//
// The steps read a copy of the front beside each vertex's value (their
// Slot: front_time, front_cost); the store keeps the rest and renews that
// copy. Whether the front is still usable follows from the copy and the
// vertex's dwell bound, which under one bound for every input vertex (-b)
// is not read per vertex: the common test costs no access of its own.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "search/prefetch.h"

class Graph;

namespace label_detail {
// a + b, held at the ends of the 64-bit range.
inline long long add_saturated(long long a, long long b) {
  long long sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? LLONG_MAX : LLONG_MIN;
}
}  // namespace label_detail

class LabelStore {
 public:
  // No vertex holds a label (before a run).
  void reset(const Graph& g);

  // How long a walk may wait at x.
  long long dwell(std::uint32_t x) const {
    if (dwell_ == nullptr) return x < input_vertices_ ? input_bound_ : added_bound_;
    return dwell_[x];
  }
  // Whether the front v (x's copy) is still usable at `time`.
  template <class Slot>
  bool front_lasts(std::uint32_t x, int time, const Slot& v) const {
    return static_cast<long long>(time) - v.front_time <= dwell(x);
  }

  // Drops x's labels that have run out at `time` and copies the new front
  // into v; false (v left as it was) when none is left.
  template <class Slot>
  bool renew_front(std::uint32_t x, int time, Slot& v);

  // Keeps only the labels of x that may still be the cheapest way to leave
  // (no_cheaper(arrival, cost) of a stored label: the new one is as cheap),
  // then adds (time, cost) and renews the front's copy v (which, while x
  // holds a label, is the front's). Returns when the newest label, the
  // last to run out, runs out.
  template <class NoCheaper, class Slot>
  long long store(std::uint32_t x, int time, int cost, NoCheaper no_cheaper, Slot& v);

  // The vertices that may hold a usable label at `time`, visit(x) for each;
  // those whose last label has run out are forgotten on the way.
  std::size_t live_count() const { return live_.size(); }
  template <class Visit>
  void for_each_live(int time, Visit visit);

  // While vertex k of a step's list of n reached vertices is settled, the
  // entry of the one tuning::fetch_distance on (its label is stored next).
  void fetch_ahead(const std::uint32_t* vx, const std::uint32_t* list, std::size_t k,
                   std::size_t n) const {
    fetch_mapped_ahead<true>(entries_.data(), vx, list, k, n);
  }

  // x's labels, front first.
  std::vector<std::pair<int, int>> labels(std::uint32_t x) const;

  // The most labels one vertex may hold at once (its ring's longest length).
  static constexpr std::uint32_t max_labels = std::uint32_t{1} << 25;

 private:
  struct Label {
    int time;
    int cost;
  };
  struct Entry {
    std::int32_t newest;  // arrival step of the newest label, the last to run out
    std::uint32_t base;   // the ring's first slot in pool_
    std::uint32_t head;   // the front's place in the ring
    std::uint32_t count : 26;
    // The ring holds 2^(size_log - 1) slots; 0: no ring yet.
    std::uint32_t size_log : 5;
    std::uint32_t listed : 1;  // in live_
  };
  static constexpr std::uint32_t no_ring = UINT32_MAX;  // end of a free list

  std::uint32_t mask(const Entry& e) const { return (std::uint32_t{1} << (e.size_log - 1)) - 1; }
  Label& at(const Entry& e, std::uint32_t i) { return pool_[e.base + ((e.head + i) & mask(e))]; }
  const Label& at(const Entry& e, std::uint32_t i) const {
    return pool_[e.base + ((e.head + i) & mask(e))];
  }
  template <class Slot>
  void copy_front(const Entry& e, Slot& v) const {
    const Label& f = at(e, 0);
    v.front_time = f.time;
    v.front_cost = f.cost;
  }
  // Room for one more label at x: a ring twice as long (out of line, rare).
  void grow(std::uint32_t x);
  std::uint32_t take_ring(std::uint32_t size_log);
  void grow_pool(std::size_t slots);

  std::vector<Entry> entries_;
  std::vector<Label> pool_;
  std::size_t pool_used_ = 0;
  // Rings given up for a longer one, by size_log: the first one's base; each
  // ring's first slot holds the next one's base.
  std::uint32_t free_[32] = {};
  std::vector<std::uint32_t> with_ring_;  // vertices given a ring in this run
  // The vertices that may hold a usable label.
  std::vector<std::uint32_t> live_;
  // Dwell bounds: per vertex, or one for the input's vertices and one for
  // the others (dwell_ null).
  const long long* dwell_ = nullptr;
  std::uint32_t input_vertices_ = 0;
  long long input_bound_ = 0;
  long long added_bound_ = 0;
};

template <class Slot>
inline __attribute__((always_inline)) bool LabelStore::renew_front(std::uint32_t x, int time,
                                                                   Slot& v) {
  Entry& e = entries_[x];
  const long long bound = dwell(x);
  while (e.count > 0 && static_cast<long long>(time) - at(e, 0).time > bound) {
    e.head = (e.head + 1) & mask(e);
    --e.count;
  }
  if (e.count == 0) return false;
  copy_front(e, v);
  return true;
}

template <class NoCheaper, class Slot>
inline __attribute__((always_inline)) long long LabelStore::store(std::uint32_t x, int time,
                                                                  int cost, NoCheaper no_cheaper,
                                                                  Slot& v) {
  Entry& e = entries_[x];
  // A single label is the front, whose copy v the caller has just read: the
  // ring is not read then.
  if (e.count == 1 && no_cheaper(v.front_time, v.front_cost)) e.count = 0;
  while (e.count > 1) {
    const Label& back = at(e, e.count - 1);
    if (!no_cheaper(back.time, back.cost)) break;
    --e.count;
    if (e.count == 1 && no_cheaper(v.front_time, v.front_cost)) e.count = 0;
  }
  if (e.count == 0) {
    e.head = 0;  // an empty ring starts anew at its first slot
    if (e.size_log == 0) grow(x);
  } else if (e.count > mask(e)) {
    grow(x);
  }
  at(e, e.count) = Label{time, cost};
  // Labels leave only from the back here: the front changes only where
  // the new label is the only one.
  if (e.count == 0) {
    v.front_time = time;
    v.front_cost = cost;
  }
  ++e.count;
  e.newest = time;
  if (!e.listed) {
    e.listed = 1;
    live_.push_back(x);
  }
  return label_detail::add_saturated(time, dwell(x));
}

template <class Visit>
inline __attribute__((always_inline)) void LabelStore::for_each_live(int time, Visit visit) {
  std::size_t kept = 0;
  for (std::size_t k = 0; k < live_.size(); ++k) {
    const std::uint32_t x = live_[k];
    Entry& e = entries_[x];
    if (static_cast<long long>(time) - e.newest > dwell(x)) {
      e.listed = 0;
      continue;
    }
    live_[kept++] = x;
    visit(x);
  }
  live_.resize(kept);
}
