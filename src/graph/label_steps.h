// What the label-setting steps share: cost keys and sums, the sorts and
// bit sets of a step, and the label store of the general steps. Only the
// label_*.cc files include it.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graph/criteria.h"
#include "graph/error.h"
#include "graph/label_setting.h"
#include "graph/workspace.h"
#include "util/huge_pages.h"

namespace label_detail {

constexpr int unreached = infinity;
// How many tails or settled vertices ahead per-vertex data is fetched.
constexpr std::size_t prefetch_distance = 16;

// A criterion value as a starting cost. Values beyond 32 bits occur only for
// the linear combination when a walk comes back to the source; the source is
// then never cheaper to reach than it already is, so clamping changes nothing.
inline int saturate(long long x) {
  if (x > INT_MAX) return INT_MAX;
  if (x < INT_MIN) return INT_MIN;
  return static_cast<int>(x);
}

// Heap keys: the cost in the high half (shifted so that negative costs order
// below positive ones), the local tail index in the low half. Tails are
// numbered in vertex-id order, so the key orders like (cost, vertex id).
inline std::uint64_t key_of(int d, std::uint32_t local) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(d) ^ 0x80000000u) << 32) | local;
}
inline int cost_of(std::uint64_t key) {
  return static_cast<int>(static_cast<std::uint32_t>(key >> 32) ^ 0x80000000u);
}

// Sorts keys ascending: a comparison sort for a few, else a radix sort by
// bytes that skips the bytes all keys share (mostly the high ones), which
// has none of a comparison sort's mispredicted branches.
inline void sort_keys(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& buffer) {
  const std::size_t n = keys.size();
  if (n < 64) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  std::uint32_t count[8][256] = {};
  for (std::uint64_t k : keys)
    for (int b = 0; b < 8; ++b) ++count[b][(k >> (8 * b)) & 0xff];
  buffer.resize(n);
  std::uint64_t* from = keys.data();
  std::uint64_t* to = buffer.data();
  for (int b = 0; b < 8; ++b) {
    if (count[b][(from[0] >> (8 * b)) & 0xff] == n) continue;  // one value for all
    std::uint32_t at[256];
    std::uint32_t sum = 0;
    for (int d = 0; d < 256; ++d) {
      at[d] = sum;
      sum += count[b][d];
    }
    for (std::size_t i = 0; i < n; ++i) to[at[(from[i] >> (8 * b)) & 0xff]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys.data()) std::copy(from, from + n, keys.data());
}

// The smaller of a and b without a branch: whether an arrival is cheaper is
// no pattern a predictor learns, and compilers turn std::min in a loop that
// also counts into a branch.
inline int least_of(int a, int b) {
  return b ^ ((a ^ b) & -static_cast<int>(a < b));
}

// True when one of the n flags is set.
inline bool any_chain(const std::uint8_t* flag, std::uint32_t n) {
  std::uint64_t any = 0;
  std::uint32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, flag + k, 8);
    any |= word;
  }
  for (; k < n; ++k) any |= flag[k];
  return any != 0;
}

[[noreturn]] inline void walk_cost_overflow(const char* criterion, const char* cause) {
  throw input_error("", 0,
                    std::string(criterion) + ": " + cause +
                        " leaves the 32-bit cost range 0 to 2147483646");
}

// d + cost into s; false where the sum leaves the cost range (the top int is
// the unreached mark).
inline bool edge_sum_fits(int d, int cost, int& s) {
  return !__builtin_add_overflow(d, cost, &s) && s != unreached;
}
// d + cost, or the error for a walk whose edge costs overflow.
inline int edge_sum(const char* criterion, int d, int cost) {
  int s = 0;
  if (!edge_sum_fits(d, cost, s)) walk_cost_overflow(criterion, "the sum of a walk's edge costs");
  return s;
}

// v = n copies of value, in storage advised for huge pages when it must grow.
template <typename T>
void assign_huge(std::vector<T>& v, std::size_t n, const T& value) {
  if (v.capacity() < n) {
    fresh(v, n, value);
  } else {
    v.assign(n, value);
  }
}


// A set of local indices below n, taken smallest first: a bit per index.
// Up to 4096 indices the lowest word that may hold a bit is kept (a step's
// turns mostly come in id order); above, a bit per nonzero word one level
// up, on three levels (the top one scanned). Every bit is clear again once
// the set is empty.
class IdSet {
 public:
  // Words for indices below n.
  static std::size_t words(std::size_t n) { return count(n, 6) + count(n, 12) + count(n, 18); }
  IdSet(std::uint64_t* bits, std::size_t capacity, std::size_t n)
      : w0_(bits), w1_(bits + count(capacity, 6)), w2_(w1_ + count(capacity, 12)),
        n0_(count(n, 6)), n2_(count(n, 18)), flat_(n0_ <= 64) {}
  void insert(std::uint32_t j) {
    w0_[j >> 6] |= std::uint64_t{1} << (j & 63);
    if (flat_) {
      low_ = std::min<std::size_t>(low_, j >> 6);
      return;
    }
    w1_[j >> 12] |= std::uint64_t{1} << ((j >> 6) & 63);
    w2_[j >> 18] |= std::uint64_t{1} << ((j >> 12) & 63);
  }
  bool pop_min(std::uint32_t& j) {
    if (flat_) {
      while (low_ < n0_ && w0_[low_] == 0) ++low_;
      if (low_ == n0_) return false;
      std::uint64_t& word = w0_[low_];
      j = static_cast<std::uint32_t>((low_ << 6) | static_cast<std::size_t>(__builtin_ctzll(word)));
      word &= word - 1;
      return true;
    }
    std::size_t a = 0;
    while (a < n2_ && w2_[a] == 0) ++a;
    if (a == n2_) return false;
    const std::size_t b = (a << 6) | static_cast<std::size_t>(__builtin_ctzll(w2_[a]));
    const std::size_t c = (b << 6) | static_cast<std::size_t>(__builtin_ctzll(w1_[b]));
    j = static_cast<std::uint32_t>((c << 6) | static_cast<std::size_t>(__builtin_ctzll(w0_[c])));
    // The lowest bit of each level is the one just found.
    w0_[c] &= w0_[c] - 1;
    if (w0_[c] == 0) {
      w1_[b] &= w1_[b] - 1;
      if (w1_[b] == 0) w2_[a] &= w2_[a] - 1;
    }
    return true;
  }

 private:
  static std::size_t count(std::size_t n, unsigned shift) {
    return (n + (std::size_t{1} << shift) - 1) >> shift;
  }
  std::uint64_t* w0_;
  std::uint64_t* w1_;
  std::uint64_t* w2_;
  std::size_t n0_;
  std::size_t n2_;
  bool flat_;
  std::size_t low_ = 0;
};

// a + b, held at the ends of the 64-bit range.
inline long long add_saturated(long long a, long long b) {
  long long sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? LLONG_MAX : LLONG_MIN;
}
}  // namespace label_detail

// Keeps only labels that may still be the cheapest way to leave x, then adds
// (time, cost). Labels are removed from the back while they are no cheaper
// (with waiting charged to now, under minwait at input vertices); the
// key by which they are compared (the cost, or cost - arrival * c_waiting)
// is strictly increasing from front to back, so the front is removed exactly
// when it is no cheaper, and only then the new label becomes the front.
template <bool Expiring>
inline __attribute__((always_inline)) void LabelSearch::store_label(const Workspace& w,
                                                                    const Criterion& c,
                                                                    std::uint32_t x, int time,
                              int cost) {
  const Graph& g = w.graph;
  const int c_waiting = w.weights.c_waiting;
  Vertex& v = vertex_[x];
  const bool waiting = c.minwait && x < static_cast<std::uint32_t>(g.original_V);
  // 64 bits: (2^32 - 1) steps of at most 2^31 - 1 each, plus a label cost,
  // stay below 2^63.
  auto no_cheaper = [&](int a, int k) {
    if (waiting) return k + (static_cast<long long>(time) - a) * c_waiting >= cost;
    return k >= cost;
  };
  if (!Expiring) {
    if (v.front_cost == label_detail::unreached || no_cheaper(v.front_time, v.front_cost)) {
      v.front_time = time;
      v.front_cost = cost;
    }
    live_until_ = LLONG_MAX;
    return;
  }
  LabelList& labels = lists_[x];
  while (!labels.empty() && no_cheaper(labels.back().first, labels.back().second))
    labels.pop_back();
  labels.push_back({time, cost});
  v.front_time = labels.front().first;
  v.front_cost = labels.front().second;
  deadline_[x] = label_detail::add_saturated(v.front_time, g.dwell_time[x]);
  // The back label, the newest, is the last to run out.
  const long long last = label_detail::add_saturated(time, g.dwell_time[x]);
  if (last_deadline_[x] == LLONG_MIN) live_.push_back(x);
  last_deadline_[x] = last;
  live_until_ = std::max(live_until_, last);
}

