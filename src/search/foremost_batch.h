// The foremost search of many sources at once. A batch of sources streams
// every step's edges once for all of them: each vertex holds the state of
// every source of the batch side by side (one bit each where no bound is
// shorter than the time span, else one deadline each), so the two scattered
// loads of an edge serve the whole batch. It computes the arrival times of
// the single search's deadline form (no records, every bound non-negative),
// source by source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

#include "graph/time_major.h"

// Per input vertex, over the sources that reach it: how many, and the sum,
// least and greatest of their values. Sums and bounds do not depend on the
// order sources are added in, so tallies of several threads merge exactly.
// Wide enough for values up to 2^63 summed over up to 2^64 sources.
__extension__ typedef __int128 TallySum;

struct ReachTally {
  std::vector<std::uint64_t> sources;
  std::vector<TallySum> sum;
  std::vector<long long> least, greatest;

  void size_for(std::size_t vertices);
  std::size_t size() const { return sources.size(); }
  // `times` sources reach v with `value`.
  void add(std::size_t v, long long value, std::uint64_t times) {
    if (sources[v] == 0 || value < least[v]) least[v] = value;
    if (sources[v] == 0 || value > greatest[v]) greatest[v] = value;
    sources[v] += times;
    sum[v] += static_cast<TallySum>(value) * static_cast<TallySum>(times);
  }
  // Every value of one source; its unreached vertices are left out.
  void add_source(const long long* values, std::size_t n);
  void merge(const ReachTally& other);
};

// One source of a batch and what its search yields.
struct BatchLane {
  int source = 0;
  // When not null: original_V entries, all unreached on entry; the source's
  // arrival times are written there.
  long long* arrival = nullptr;
  int visited = 0;  // input vertices reached, as Workspace::count_visited counts them
};

class ForemostBatch {
 public:
  // The most sources of one batch.
  static constexpr std::size_t max_lanes = 64;
  // Whether a batch gives the single search's arrival times: no records,
  // some edge, no time at the smallest int and every bound non-negative.
  static bool applies(const TimeMajorEdges& g, const std::vector<long long>& dwell, bool records);
  // Whether a batch keeps one bit per source (no bound shorter than the
  // time span) rather than one deadline each, as run() chooses by default.
  static bool uses_bits(const TimeMajorEdges& g, const std::vector<long long>& dwell);

  // The searches from lanes[0 .. count) (count <= max_lanes), with one dwell
  // bound per vertex; vertices from `original_V` on are not counted. With a
  // tally, every first reach of an input vertex is added to it (the sources'
  // own arrivals too). Only where applies() holds.
  void run(const TimeMajorEdges& g, const std::vector<long long>& dwell, int original_V, BatchLane* lanes,
           std::size_t count, ReachTally* tally = nullptr);

  // Use one deadline per source even where bits would do, and narrower
  // vector units than the machine has (on machines without them, plain
  // code), for the tests.
  bool force_deadlines = false;
  enum class Vectors { plain, avx2, avx512 };
  Vectors vectors = Vectors::avx512;

 private:
  template <typename Word>
  void run_bits(const TimeMajorEdges& g, int original_V, BatchLane* lanes, std::size_t count, ReachTally* tally);
  template <int K>
  void run_deadlines(const TimeMajorEdges& g, int original_V, BatchLane* lanes, std::size_t count,
                     ReachTally* tally);
  template <int K>
  void deadline_search(const TimeMajorEdges& g, int original_V, BatchLane* lanes, std::size_t count,
                       ReachTally* tally);
  template <int K>
  void run_deadlines_avx2(const TimeMajorEdges& g, int original_V, BatchLane* lanes, std::size_t count,
                          ReachTally* tally);
  template <int K>
  void run_deadlines_avx512(const TimeMajorEdges& g, int original_V, BatchLane* lanes, std::size_t count,
                            ReachTally* tally);
  // What every batch shares: the first step each source leaves at and the
  // steps to stream. False when no source of the batch ever leaves.
  bool plan(const TimeMajorEdges& g, const BatchLane* lanes, std::size_t count);
  // The first head of x's group at step s when it lies before `before`, or
  // none.
  std::uint32_t group_before(const TimeMajorEdges& g, std::uint32_t x, std::uint32_t s,
                             std::uint32_t before) const;
  void finish_lanes(const TimeMajorEdges& g, int original_V, BatchLane* lanes, std::size_t count,
                    ReachTally* tally);

  template <int K>
  struct alignas(K * 4 >= 64 ? 64 : K * 4) DeadlineRow {
    std::int32_t d[K];
  };
  // Per vertex, the state of every lane: bits of the sources that reach it,
  // or the time until which each source's walks may leave it.
  std::tuple<std::vector<std::uint8_t>, std::vector<std::uint16_t>, std::vector<std::uint32_t>,
             std::vector<std::uint64_t>>
      bits_;
  std::tuple<std::vector<DeadlineRow<8>>, std::vector<DeadlineRow<16>>, std::vector<DeadlineRow<32>>,
             std::vector<DeadlineRow<64>>>
      deadlines_;
  std::vector<std::int32_t> latest_;   // per vertex: the latest deadline of any lane
  std::vector<std::uint32_t> bound_;   // dwell bound, cut at the time span
  std::vector<std::uint32_t> touched_;  // vertices whose state is not the initial one
  std::vector<std::uint32_t> chain_;    // first heads of groups still to stream
  std::vector<std::uint32_t> first_step_;  // per lane, or none when it never leaves
  std::uint32_t begin_step_ = 0, last_source_step_ = 0;
  std::uint64_t to_reach_ = 0;  // first reaches of all lanes until every lane reached all it can
  std::vector<std::uint64_t> lane_counts_;
};
