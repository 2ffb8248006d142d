// The value limits of the tool, in one place: the 32-bit range of the
// numbers in the files and on the command line, and the unreached marks.
#pragma once

#include <cstdint>

constexpr std::int64_t int32_min = -2147483647LL - 1;
constexpr std::int64_t int32_max = 2147483647LL;
constexpr std::int64_t int64_min = INT64_MIN;
constexpr std::int64_t int64_max = INT64_MAX;

// Unreached vertex, unbounded dwell time, default dwell bound.
constexpr int infinity = 2147483647;
// Unreached vertex of the reverse-foremost criterion, which maximises.
constexpr int reverse_unreached = -2147483647;

// Whether a per-vertex value of a run is one of the two unreached marks.
inline bool is_unreached(long long value) {
  return value == infinity || value == reverse_unreached;
}
