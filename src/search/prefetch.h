// Fetching ahead, for the label steps: the per-vertex state they read (a
// front, a value, a record) lies anywhere in memory, and starting its load
// early keeps several loads in flight instead of waiting for each. Every
// fetch of the steps goes through these, with the distances of
// util/tuning.h. Each takes the array itself, typed, and fetches with the
// builtin in its own body: passed on as a callback or an untyped address,
// gcc dropped most of the fetches of the label steps (measured: the
// records step of the linear combination on g20m 1.7x slower).
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/tuning.h"

#define LINDRAK_FETCH_INLINE inline __attribute__((always_inline))

// Starts loading data[i]'s line; ToWrite where it is about to be written.
template <bool ToWrite = false, class T>
LINDRAK_FETCH_INLINE void fetch_entry(const T* data, std::size_t i) {
  __builtin_prefetch(&data[i], ToWrite ? 1 : 0);
}

// While entry k of a list of n vertices is read: the data of the vertex
// tuning::fetch_distance entries on, if there is one.
template <bool ToWrite = false, class T>
LINDRAK_FETCH_INLINE void fetch_listed_ahead(const T* data, const std::uint32_t* list,
                                             std::size_t k, std::size_t n) {
  if (k + tuning::fetch_distance < n)
    __builtin_prefetch(&data[list[k + tuning::fetch_distance]], ToWrite ? 1 : 0);
}

// The same for a list of local indices, data[vx[list[...]]].
template <bool ToWrite = false, class T>
LINDRAK_FETCH_INLINE void fetch_mapped_ahead(const T* data, const std::uint32_t* vx,
                                             const std::uint32_t* list, std::size_t k,
                                             std::size_t n) {
  if (k + tuning::fetch_distance < n)
    __builtin_prefetch(&data[vx[list[k + tuning::fetch_distance]]], ToWrite ? 1 : 0);
}

// The data of a list's first vertices, which fetch_listed_ahead does not
// cover.
template <class T>
LINDRAK_FETCH_INLINE void fetch_list_start(const T* data, const std::uint32_t* list, std::size_t n) {
  const std::size_t first = n < tuning::fetch_distance ? n : tuning::fetch_distance;
  for (std::size_t k = 0; k < first; ++k) __builtin_prefetch(&data[list[k]]);
}

// The next step's vertices, fetched a few with every vertex this step
// reads: a step holds too few vertices for a fixed distance ahead within it
// to hide the loads, so the next one's are started meanwhile.
struct NextStepFetch {
  const std::uint32_t* at;
  const std::uint32_t* end;
  // data[vertex] for the next few.
  template <class T>
  LINDRAK_FETCH_INLINE void some(const T* data) {
    for (int k = 0; k < tuning::next_step_fetches && at != end; ++k, ++at) __builtin_prefetch(&data[*at]);
  }
};

#undef LINDRAK_FETCH_INLINE
