// The foremost search over the time-major layout. It computes what the
// breadth-first search of one step at a time computes (arr_time, and with
// records the same predecessor lists, backtracking_opt and early stop) by
// streaming each step's edges instead of waking vertices one by one.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "search/record_store.h"
#include "util/tuning.h"
#include "graph/time_major.h"
#include "search/walk_model.h"

// Where one run's results go; the vectors have one entry per vertex and
// have been reset for the run (arr_time and f_time unreached, no records).
struct ForemostOutput {
  std::vector<long long>& arr_time;
  std::vector<long long>& f_time;
  std::vector<Record>& backtracking_opt;
  RecordStore& predecessor;
  int& nodes_to_reach;
};

// State of the search, reused from one source to the next so that a run
// allocates nothing once the first one has grown the buffers.
class ForemostSearch {
 public:
  // How a step's vertices that may leave are found: from wake-up entries or
  // by scanning the step, step by step whichever costs less (adaptive); the
  // others force one way, or switch at every step, keeping a log of the
  // scan's raises whatever its length or none, for the tests. The exact
  // search switches to scanning once and stays.
  // A scanned step goes in chunks or as one plain loop (see scan_step), step
  // by step whichever mispredicts less; scan_plain and scan_chunked scan
  // every step the one way, for the tests.
  enum class Mode { adaptive, entries, scan, alternate, alternate_without_log, scan_plain, scan_chunked };
  Mode mode = Mode::adaptive;
  // Use the exact search even where the deadline search would do, for the
  // tests and for timing it.
  bool exact = false;
  // Search as where the per-vertex state does not stay in cache (fetching
  // ahead, streaming edge by edge) whatever the graph's size, for the tests.
  bool as_if_large = false;
  // Deadlines in the narrowest form the bounds allow; false writes them as
  // times whatever the bounds, for the tests.
  bool narrow_ticks = true;

  // Resets the state for a run from `source`, with one dwell bound per
  // vertex and the walks that count: once per run, before run().
  void prepare(const TimeMajorEdges& g, const std::vector<long long>& dwell, int source, bool records,
               const WalkModel& model = {});
  // The search from `source`, with the bounds given to prepare(). With
  // `records`, every reach is recorded as the breadth-first search records it.
  void run(const TimeMajorEdges& g, int source, bool records, ForemostOutput out);
  // Forgets what was laid out for the graph, which has been read anew (it
  // may have as many edges at the same address).
  void forget_graph() {
    raised_for_ = nullptr;
    step_reach_for_ = nullptr;
  }
  // The latest reach of x in the last run with records, for the tests.
  std::int32_t latest_reach(std::uint32_t x) const { return node_[x].reach; }

 private:
  using Group = TimeMajorEdges::VertexGroup;
  static constexpr std::uint32_t none = 0xffffffffu;

  // The dwell bounds of a deadline search: none shorter than the time span,
  // the same for every vertex, or one per vertex.
  enum class Bounds { none, uniform, per_vertex };
  // How the deadline search writes its deadlines (see the .cc's Ticks).
  enum class TickKind { time, steps, flags };
  // Deadline search: arrival times only, every dwell bound non-negative and
  // no time equal to the smallest int.
  template <Bounds bounds, bool strict, typename Ticks>
  void run_deadlines(const TimeMajorEdges& g, std::uint32_t source, ForemostOutput& out);
  // Exact search: the records and their order as the breadth-first search
  // makes them; also used for arrival times where deadlines cannot be used.
  // `uniform`: every vertex has the same dwell bound.
  template <bool strict>
  void run_deadlines_as(const TimeMajorEdges& g, std::uint32_t source, ForemostOutput& out);
  template <bool uniform>
  class ExactRun;
  template <bool uniform>
  void run_exact(const TimeMajorEdges& g, std::uint32_t source, bool records, ForemostOutput& out);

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

  // What a scanned step met: its edges, those whose tail may leave, the
  // heads raised and, of those, the ones that became live.
  struct ScanCounts {
    std::uint64_t edges = 0, leaving = 0, raised = 0, became_live = 0;
  };
  // Whether a step like the one that met `c` costs less in chunks.
  static bool scan_chunked(const ScanCounts& c);
  // Deadline search: whether step s scans its edges rather than waking its
  // entries, given (an estimate of) the entries waking would cost.
  bool scan_now(bool scanning, std::uint64_t entries, std::uint64_t edges, std::uint32_t s) const;
  // x's entry at its first group at step `from` or later that it may still
  // leave at.
  template <typename Ticks>
  void enter_deadline(const TimeMajorEdges& g, std::uint32_t x, std::uint32_t from);
  // Scanning from step s on: the log of raises starts empty.
  void start_scanning(std::uint32_t s);
  // Marks where the log of the scanned step at time T starts, and drops or
  // closes the log as it grows.
  void log_scan_step(const TimeMajorEdges& g, std::int32_t T, std::size_t edges);
  // Back from scanning steps [scan_from_, s) to waking entries at step s.
  template <typename Ticks>
  void stop_scanning(const TimeMajorEdges& g, std::uint32_t s);

  // Wake-up entries: at most one per vertex, in a list per step.
  void push_entry(std::uint32_t x, std::uint32_t s) {
    entry_next_[x] = bucket_[s];
    bucket_[s] = x;
    pending_[x] = s;
    ++bucket_count_[s];
    ++entries_;
  }
  bool use_scan(const TimeMajorEdges& g, std::uint32_t s) const {
    if (mode == Mode::alternate || mode == Mode::alternate_without_log) return (s & 1) != 0;
    if (mode != Mode::adaptive) return mode == Mode::scan || mode == Mode::scan_plain || mode == Mode::scan_chunked;
    // An entry costs a few scattered loads, a streamed edge about one load
    // that overlaps with its neighbours': scan once the entries stop being
    // few against the vertices or against the edges left.
    return entries_ * tuning::exact_scan_vertices_per_entry > static_cast<std::uint64_t>(g.V) ||
           entries_ * tuning::exact_scan_edges_left_per_entry > g.edges() - g.step_heads[s];
  }

  // Deadlines, one array per kind of tick (ticks_ says which is in use):
  // x may be left at step s iff the tick of s <= its deadline.
  std::vector<std::int32_t> deadline_;  // times
  std::vector<std::uint16_t> step_deadline_;  // step indices + 1
  std::vector<std::uint8_t> flag_deadline_;   // reached or not
  TickKind ticks_ = TickKind::time;
  bool chunks_may_pay_ = false;  // the deadlines are beyond the nearest cache
  template <typename D>
  D* deadline_array() {
    if constexpr (std::is_same_v<D, std::int32_t>)
      return deadline_.data();
    else if constexpr (std::is_same_v<D, std::uint16_t>)
      return step_deadline_.data();
    else
      return flag_deadline_.data();
  }
  void reset_deadlines(const TimeMajorEdges& g, std::uint32_t src);
  // Uniform bound in step ticks: per step, the deadline of a reach there,
  // kept while the graph and bound stay.
  std::vector<std::uint16_t> step_reach_;
  const TimeMajorEdges* step_reach_for_ = nullptr;
  std::size_t step_reach_edges_ = 0;
  std::int64_t step_reach_bound_ = -1;
  void size_step_reach(const TimeMajorEdges& g);
  std::vector<std::uint32_t> bound_;    // dwell bound, cut at the time span
  std::vector<std::uint32_t> cursor_;      // per vertex: index into vertex_groups
  std::vector<std::uint32_t> pending_;     // per vertex: step of its entry, or none
  std::vector<std::uint32_t> entry_next_;  // per vertex: next entry of the same step
  std::vector<std::uint32_t> bucket_;      // per step: first entry, or none
  std::vector<std::uint32_t> bucket_count_;  // per step: its entries
  std::uint64_t entries_ = 0;
  std::vector<std::uint32_t> chain_;       // first heads of groups still to stream
  std::vector<std::uint32_t> touched_;
  // While scanning: the first step scanned; while log_open_, every vertex
  // raised, and per scanned step its time and where its raises start in the
  // log (marks before first_mark_ are older than the longest bound).
  std::uint32_t scan_from_ = 0;
  std::vector<std::uint32_t> scan_log_;  // a buffer: log_size_ entries used
  std::size_t log_size_ = 0;
  std::vector<std::pair<std::int32_t, std::size_t>> scan_marks_;
  std::size_t first_mark_ = 0;
  bool log_open_ = false;
  // The steps of the window, [first_step_, end_step_), and strictness.
  std::uint32_t first_step_ = 0;
  std::uint32_t end_step_ = 0;
  bool strict_ = false;
  // Strict deadline search: the vertices raised at the step, whose new
  // deadlines hold from the next step on (a buffer: raised_size_ used).
  std::vector<std::uint32_t> raised_;
  const TimeMajorEdges* raised_for_ = nullptr;  // the graph raised_ is sized for
  std::size_t raised_for_edges_ = 0;
  void size_raised(const TimeMajorEdges& g);
  std::int64_t max_bound_ = 0;   // the longest bound, cut at the time span
  bool deadlines_ = false;  // the run uses the deadline search
  Bounds bounds_ = Bounds::none;  // and its bounds

  // Exact search, per vertex: all a step reads and writes of it but the
  // dwell bound, in one small block (the bound is the same for all in most
  // runs, and otherwise read from the graph's list).
  struct alignas(16) Node {
    // During a step: the position (see key_of in run_exact) of the edge by
    // which the breadth-first search reaches it from the initial queue (the
    // best so far while the step streams), `stamped` if it is reached
    // otherwise, `not_yet` if not yet. Positions lie strictly between both.
    std::uint64_t by;
    std::uint32_t rank;  // order of first reach, none while unreached
    std::int32_t reach;  // latest reach
  };
  static constexpr std::uint64_t not_yet = ~std::uint64_t{0}, stamped = 0;
  std::vector<Node> node_;
  // Dwell bounds, cut to +-2^33: no two times are further apart than 2^32, so
  // every comparison of a time with a reach plus the bound comes out the same.
  static constexpr long long bound_cut = 1LL << 33;
  const long long* dwell_ = nullptr;  // the graph's bounds (uncut)
  long long uniform_bound_ = 0;       // the common bound, cut, when uniform_
  bool uniform_ = true;
  // A vertex reached from the initial queue: by the edge at `by`, from `from`
  // whose latest reach was then `a`.
  struct Reach {
    std::uint64_t by;  // position of the edge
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
  std::vector<std::uint32_t> reached_now_;  // room for every vertex
};
