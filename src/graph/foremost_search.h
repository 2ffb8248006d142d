// The foremost search over the time-major layout. It computes what the
// breadth-first search of one step at a time computes (arr_time, and with
// records the same predecessor lists, backtracking_opt and early stop) by
// streaming each step's edges instead of waking vertices one by one.
#pragma once

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "graph/record_store.h"
#include "graph/time_major.h"

// Where one run's results go; the vectors have one entry per vertex and
// have been reset for the run (arr_time and f_time unreached, no records).
struct ForemostOutput {
  std::vector<long long>& arr_time;
  std::vector<long long>& f_time;
  std::vector<std::tuple<int, int, int>>& backtracking_opt;
  RecordStore& predecessor;
  int& nodes_to_reach;
};

// State of the search, reused from one source to the next so that a run
// allocates nothing once the first one has grown the buffers.
class ForemostSearch {
 public:
  // How a step's vertices that may leave are found: from wake-up entries
  // until they stop being few, then by scanning the step (adaptive); the
  // other two force one way, for the tests.
  enum class Mode { adaptive, entries, scan };
  Mode mode = Mode::adaptive;

  // Resets the state for a run from `source`, with one dwell bound per
  // vertex: once per run, before run().
  void prepare(const TimeMajorEdges& g, const std::vector<long long>& dwell, int source, bool records);
  // The search from `source`, with the bounds given to prepare(). With
  // `records`, every reach is recorded as the breadth-first search records it.
  void run(const TimeMajorEdges& g, int source, bool records, ForemostOutput out);
  // The latest reach of x in the last run with records, for the tests.
  std::int32_t latest_reach(std::uint32_t x) const { return node_[x].reach; }

 private:
  using Group = TimeMajorEdges::VertexGroup;
  static constexpr std::uint32_t none = 0xffffffffu;

  // Deadline search: arrival times only, every dwell bound non-negative and
  // no time equal to the smallest int.
  template <bool unbounded>
  void run_deadlines(const TimeMajorEdges& g, std::uint32_t source, ForemostOutput& out);
  // Exact search: the records and their order as the breadth-first search
  // makes them; also used for arrival times where deadlines cannot be used.
  void run_exact(const TimeMajorEdges& g, std::uint32_t source,
                 bool records, ForemostOutput& out);

  // The group of x at step s or later, moving x's cursor there.
  const Group* group_from(const TimeMajorEdges& g, std::uint32_t x, std::uint32_t s) {
    const Group* end = g.groups_end(x);
    const Group* c = g.vertex_groups.data() + cursor_[x];
    const std::uint32_t from = g.step_heads[s];
    if (c != end && c->first_head < from) {
      // Usually the next group; otherwise a binary search over the rest.
      ++c;
      if (c != end && c->first_head < from)
        c = lower_bound_head(c, end, from);
      cursor_[x] = static_cast<std::uint32_t>(c - g.vertex_groups.data());
    }
    return c;
  }
  static const Group* lower_bound_head(const Group* first, const Group* last, std::uint32_t h);

  // Wake-up entries: at most one per vertex, in a list per step.
  void push_entry(std::uint32_t x, std::uint32_t s) {
    entry_next_[x] = bucket_[s];
    bucket_[s] = x;
    pending_[x] = s;
    ++entries_;
  }
  bool use_scan(const TimeMajorEdges& g, std::uint32_t s) const {
    if (mode != Mode::adaptive) return mode == Mode::scan;
    // An entry costs a few scattered loads, a streamed edge about one load
    // that overlaps with its neighbours': scan once more than about one
    // vertex in 32 has an entry, or the entries stop being few against the
    // edges left.
    return entries_ * 32 > static_cast<std::uint64_t>(g.V) ||
           entries_ * 4096 > g.edges() - g.step_heads[s];
  }

  std::vector<std::int32_t> deadline_;  // may be left at T iff T <= deadline
  std::vector<std::uint32_t> bound_;    // dwell bound, cut at the time span
  std::vector<std::uint32_t> cursor_;      // per vertex: index into vertex_groups
  std::vector<std::uint32_t> pending_;     // per vertex: step of its entry, or none
  std::vector<std::uint32_t> entry_next_;  // per vertex: next entry of the same step
  std::vector<std::uint32_t> bucket_;      // per step: first entry, or none
  std::uint64_t entries_ = 0;
  std::vector<std::uint32_t> chain_;       // first heads of groups still to stream
  std::vector<std::uint32_t> touched_;
  bool deadlines_ = false;  // the run uses the deadline search
  bool unbounded_ = false;  // and no bound is shorter than the time span

  // Exact search, per vertex.
  struct alignas(32) Node {
    long long deadline;    // latest reach + bound: may leave at t iff t <= deadline
    long long bound;       // dwell bound
    std::int32_t reach;    // latest reach
    std::uint32_t rank;    // order of first reach, none while unreached
    std::uint32_t stamp;   // step + 1 of its latest reach
    std::uint32_t queued;  // step + 1 where it was in the initial queue
  };
  std::vector<Node> node_;
  // Per vertex, for the scan of a step: its deadline in 32 bits (cut to the
  // int range), the step's time for a new first reach from the source, the
  // smallest int while unreached.
  std::vector<std::int32_t> leave_;
  std::vector<std::uint64_t> queue_;  // initial queue: key above, first head below
  std::vector<std::pair<std::uint32_t, std::uint32_t>> fifo_;  // vertex, first head
  std::vector<std::uint32_t> reached_now_;
  std::vector<std::uint32_t> first_now_;  // first reached from the source at this step
};
