// What the plain steps share beyond label_steps.h (label_plain.cc and the
// label_plain_*.h parts it includes).
#pragma once

#include "search/label_setting.h"
#include "search/label_steps.h"

namespace label_detail {
// A step's arrival cost and leaving cost of a local vertex lie side by
// side, so that an edge's two reads of its head share one address.
struct Costs {
  int* at;
  int& operator[](std::size_t j) const { return at[2 * j]; }
};

// The fronts as a step reads them: with waiting charges each with its
// arrival step, else their costs alone.
template <bool Waiting, class FrontWithTime>
inline const auto* hot_fronts(const int* front_cost, const FrontWithTime* front) {
  if constexpr (Waiting) {
    return front;
  } else {
    return front_cost;
  }
}
}  // namespace label_detail

// Only the plain step's own translation unit includes this: its parts use
// the shared names unqualified.
using namespace label_detail;  // NOLINT(google-build-using-namespace)
