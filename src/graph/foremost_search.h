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
  // Use the exact search even where the deadline search would do, for the
  // tests and for timing it.
  bool exact = false;

  // Resets the state for a run from `source`, with one dwell bound per
  // vertex: once per run, before run().
  void prepare(const TimeMajorEdges& g, const std::vector<long long>& dwell, int source, bool records);
  // The search from `source`, with the bounds given to prepare(). With
  // `records`, every reach is recorded as the breadth-first search records it.
  void run(const TimeMajorEdges& g, int source, bool records, ForemostOutput out);
  // The latest reach of x in the last run with records, for the tests.
  std::int32_t latest_reach(std::uint32_t x) const {
    return narrow_ ? narrow_node_[x].reach : wide_node_[x].reach;
  }

 private:
  using Group = TimeMajorEdges::VertexGroup;
  static constexpr std::uint32_t none = 0xffffffffu;

  // Deadline search: arrival times only, every dwell bound non-negative and
  // no time equal to the smallest int.
  template <bool unbounded>
  void run_deadlines(const TimeMajorEdges& g, std::uint32_t source, ForemostOutput& out);
  // Exact search: the records and their order as the breadth-first search
  // makes them; also used for arrival times where deadlines cannot be used.
  template <typename Node>
  void run_exact(const TimeMajorEdges& g, std::uint32_t source, bool records, ForemostOutput& out,
                 std::vector<Node>& nodes);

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

  // Exact search, per vertex: all a step reads and writes of it, in one
  // small block. The dwell bound is kept in 32 bits (cut to the int range)
  // when no two times are further apart than the largest int: then every
  // comparison of a time with a reach plus the bound comes out the same.
  template <typename Bound>
  struct alignas(sizeof(Bound) == 4 ? 16 : 32) NodeOf {
    std::uint32_t rank;  // order of first reach, none while unreached
    std::int32_t reach;  // latest reach
    // During a step: the edge by which the breadth-first search reaches it
    // from the initial queue (the best so far while the step streams),
    // `stamped` if it is reached otherwise, `not_yet` if not yet. Edge
    // indices (of an int count) stay below both marks.
    std::uint32_t by;
    Bound bound;  // dwell bound
  };
  static constexpr std::uint32_t not_yet = 0xffffffffu, stamped = 0xfffffffeu;
  bool narrow_ = true;
  std::vector<NodeOf<std::int32_t>> narrow_node_;
  std::vector<NodeOf<long long>> wide_node_;
  // A vertex reached from the initial queue: by the edge at `by`, from `from`
  // whose latest reach was then `a`.
  struct Reach {
    std::uint64_t by;  // (queue key << 32) | edge
    std::uint32_t v, from;
    std::int32_t a;
    bool leaves_later;  // leaves at this step, but was not in the initial queue
  };
  std::vector<Reach> reaches_;
  // Of those, the ones whose order matters (new first reaches and vertices
  // that leave later in the step): by, index into reaches_.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> ordered_;
  // Vertex, first head: groups the source's reaches add to the initial queue.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> groups_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> fifo_;    // vertex, first head
  std::vector<std::uint32_t> reached_now_;
};
