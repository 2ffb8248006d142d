// Large arrays in transparent huge pages: the searches hit the per-vertex
// and edge arrays at random, and with 4 KiB pages nearly every such access
// also misses the TLB.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Asks for huge pages on a large array before it is first touched.
inline void advise_huge(const void* data, std::size_t bytes) {
  constexpr std::uintptr_t huge = std::uintptr_t{1} << 21;
  if (bytes < 2 * huge) return;
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// v = n copies of value, in fresh storage advised as above.
template <typename T>
void fresh(std::vector<T>& v, std::size_t n, const T& value) {
  std::vector<T>().swap(v);
  v.reserve(n);
  advise_huge(v.data(), n * sizeof(T));
  v.assign(n, value);
}
