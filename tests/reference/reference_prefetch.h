// The frozen foremost search's prefetching over vertex lists: the vertices lie
// anywhere in memory, and fetching a few entries ahead keeps several of
// those loads in flight instead of waiting for each.
#pragma once

#include <cstddef>
#include <vector>

// How many list entries ahead per-vertex data is fetched.
constexpr std::size_t prefetch_distance = 8;

// The entry `distance` places after `k`, or nullptr past the end.
inline const int* ahead(const std::vector<int>& list, std::size_t k, std::size_t distance) {
  return k + distance < list.size() ? &list[k + distance] : nullptr;
}

// Starts fetching the cache line of each argument.
template <typename... T>
inline void fetch(const T&... where) {
  (__builtin_prefetch(&where), ...);
}

// The same for an address that may lie one past the end of its array.
inline void fetch_address(const void* where) { __builtin_prefetch(where); }
