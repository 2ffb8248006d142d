// Fetching ahead, for the label steps: the per-vertex state they read (a
// front, a value, a record) lies anywhere in memory, and starting its load
// early keeps several loads in flight instead of waiting for each. Every
// fetch of the steps goes through these, with the distances of
// util/tuning.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/tuning.h"

#define LINDRAK_FETCH_INLINE inline __attribute__((always_inline))

// Starts loading the line at `where`; ToWrite where it is about to be written.
template <bool ToWrite = false>
LINDRAK_FETCH_INLINE void fetch_line(const void* where) {
  __builtin_prefetch(where, ToWrite ? 1 : 0);
}

// While entry k of a list of n entries is read: fetch(entry) for the entry
// tuning::fetch_distance on, if there is one (fetch starts the loads of
// what that entry's turn reads).
template <class Fetch>
LINDRAK_FETCH_INLINE void fetch_listed_ahead(const std::uint32_t* list, std::size_t k, std::size_t n,
                                             Fetch&& fetch) {
  if (k + tuning::fetch_distance < n) fetch(list[k + tuning::fetch_distance]);
}

// fetch(entry) for the first entries of a list, which fetch_listed_ahead
// does not cover.
template <class Fetch>
LINDRAK_FETCH_INLINE void fetch_list_start(const std::uint32_t* list, std::size_t n, Fetch&& fetch) {
  const std::size_t first = n < tuning::fetch_distance ? n : tuning::fetch_distance;
  for (std::size_t k = 0; k < first; ++k) fetch(list[k]);
}

// The next step's vertices, fetched a few with every vertex this step
// reads: a step holds too few vertices for a fixed distance ahead within it
// to hide the loads, so the next one's are started meanwhile.
struct NextStepFetch {
  const std::uint32_t* at;
  const std::uint32_t* end;
  // fetch(vertex) for the next few.
  template <class Fetch>
  LINDRAK_FETCH_INLINE void some(Fetch&& fetch) {
    for (int k = 0; k < tuning::next_step_fetches && at != end; ++k, ++at) fetch(*at);
  }
};

#undef LINDRAK_FETCH_INLINE
