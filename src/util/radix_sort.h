// The one radix sort: least significant digit first, by counting passes,
// for the sorts of unsigned keys (a step's heap keys, a step's vertex ids,
// the cycle counter's lookups). A counting pass costs no mispredicted
// branch, where a comparison sort's branches follow the data; each caller
// picks the digit width for its sizes (see util/tuning.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Sorts items[0, n) ascending by key(item), an unsigned value below
// 2^(passes * digit), stably, through scratch (room for n items). The
// counters of every digit are taken in one pass over the items (count:
// room for passes << digit of them); a digit that all items share is
// skipped. Ends with the items in `items`. Inlined, so that a caller's
// constant passes and digit unroll its loops.
template <class T, class Count, class Key>
inline __attribute__((always_inline)) void radix_sort(T* items, std::size_t n, T* scratch,
                                                      unsigned passes, unsigned digit, Count* count,
                                                      Key&& key) {
  if (n == 0) return;
  const std::size_t buckets = std::size_t{1} << digit;
  const std::size_t mask = buckets - 1;
  std::fill(count, count + passes * buckets, Count{0});
  for (std::size_t i = 0; i < n; ++i) {
    const auto k = key(items[i]);
    for (unsigned p = 0; p < passes; ++p)
      ++count[p * buckets + (static_cast<std::size_t>(k >> (p * digit)) & mask)];
  }
  T* from = items;
  T* to = scratch;
  for (unsigned p = 0; p < passes; ++p) {
    Count* const at = count + p * buckets;
    const unsigned shift = p * digit;
    auto digit_of = [&](const T& x) { return static_cast<std::size_t>(key(x) >> shift) & mask; };
    if (at[digit_of(from[0])] == n) continue;  // one value for all
    Count sum = 0;
    for (std::size_t d = 0; d < buckets; ++d) {
      const Count here = at[d];
      at[d] = sum;
      sum += here;
    }
    for (std::size_t i = 0; i < n; ++i) to[at[digit_of(from[i])]++] = from[i];
    std::swap(from, to);
  }
  if (from != items) std::copy(from, from + n, items);
}
