#include "search/foremost_search.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <type_traits>

#include "graph/time_major.h"
#include "util/huge_pages.h"

namespace {
constexpr std::uint32_t last_of_group = TimeMajorEdges::last_of_group;

// v = n copies of value; storage is made (in huge pages) only when the size
// changes, so that later runs reuse it.
template <typename T>
void reset(std::vector<T>& v, std::size_t n, const T& value) {
  if (v.size() != n)
    fresh(v, n, value);
  else
    std::fill(v.begin(), v.end(), value);
}
template <typename T>
void size_only(std::vector<T>& v, std::size_t n) {
  if (v.size() != n) fresh(v, n, T{});
}

// The one place the search writes a reach record: v reached at T from
// `from`, whose latest reach was a. The store logs it and files it under v
// later (ForemostSearch::run flushes it).
inline void record(ForemostOutput& out, std::uint32_t v, std::int32_t T, std::uint32_t from,
                   std::int32_t a) {
  out.predecessor.append(v, Record(T, static_cast<int>(from), a));
}

// How the deadline search writes a deadline: as a tick, which orders like
// the time of the last step a vertex may leave at. The narrower the tick,
// the more of the per-vertex array a cache holds: the scan loads it at
// random for every edge's tail and head.
//   TimeTicks: the time itself (any bounds).
//   StepTicks: the step's index + 1 (one bound for all, whose reach from
//     each step is looked up per step rather than added).
//   FlagTicks: 1 once reached (no bound short of the time span, so a
//     reach lasts to the end).
// `never` is before every step's tick and `forever` (the source) after.
struct TimeTicks {
  using D = std::int32_t;
  static constexpr D never = INT32_MIN, forever = INT32_MAX;
  static D at(const TimeMajorEdges& g, std::uint32_t s) { return g.times[s]; }
};
struct StepTicks {
  using D = std::uint16_t;
  static constexpr D never = 0, forever = 0xffff;
  static D at(const TimeMajorEdges&, std::uint32_t s) { return static_cast<D>(s + 1); }
};
struct FlagTicks {
  using D = std::uint8_t;
  static constexpr D never = 0, forever = 2;
  static D at(const TimeMajorEdges&, std::uint32_t) { return 1; }
};
// StepTicks holds steps 0 .. most_tick_steps - 1 below `forever`.
constexpr std::size_t most_tick_steps = StepTicks::forever - 1;
}  // namespace

const ForemostSearch::Group* ForemostSearch::lower_bound_head(const Group* first, const Group* last,
                                                             std::uint32_t h) {
  return std::lower_bound(first, last, h, [](const Group& a, std::uint32_t b) { return a.first_head < b; });
}

void ForemostSearch::prepare(const TimeMajorEdges& g, const std::vector<long long>& dwell, int source,
                             bool records, const WalkModel& model) {
  const std::uint32_t src = static_cast<std::uint32_t>(source);
  const std::size_t n = static_cast<std::size_t>(g.V);
  const std::size_t S = g.steps();
  const StepRange range = window_steps(g.times, model);
  first_step_ = static_cast<std::uint32_t>(range.first);
  end_step_ = static_cast<std::uint32_t>(range.end);
  strict_ = model.strict;
  deadlines_ = !records && S > 0 && g.times.front() != INT32_MIN && !exact;
  for (std::size_t x = 0; x < n && deadlines_; ++x) deadlines_ = dwell[x] >= 0;
  size_only(cursor_, n);
  std::copy(g.vertex_offsets.begin(), g.vertex_offsets.end() - 1, cursor_.begin());
  reset(pending_, n, none);
  size_only(entry_next_, n);
  reset(bucket_, S, none);
  reset(bucket_count_, S, 0u);
  entries_ = 0;
  if (deadlines_) {
    const std::int64_t span = S == 0 ? 0 : std::int64_t{g.times.back()} - g.times.front();
    size_only(bound_, n);
    bool unbounded = true, uniform = true;
    max_bound_ = 0;
    for (std::size_t x = 0; x < n; ++x) {
      bound_[x] = static_cast<std::uint32_t>(std::min<long long>(dwell[x], span));
      max_bound_ = std::max<std::int64_t>(max_bound_, bound_[x]);
      unbounded = unbounded && dwell[x] >= span;
      uniform = uniform && bound_[x] == bound_[0];
    }
    bounds_ = unbounded ? Bounds::none : uniform ? Bounds::uniform : Bounds::per_vertex;
    reset_deadlines(g, src);
    if (strict_) size_raised(g);
  } else {
    size_only(node_, n);
    for (std::size_t x = 0; x < n; ++x) node_[x] = {not_yet, none, 0};
    // One more: the stream writes one entry ahead.
    size_only(reached_now_, n + 1);
    dwell_ = dwell.data();
    uniform_bound_ = n == 0 ? 0 : std::clamp(dwell[0], -bound_cut, bound_cut);
    uniform_ = true;
    for (std::size_t x = 0; x < n && uniform_; ++x)
      uniform_ = std::clamp(dwell[x], -bound_cut, bound_cut) == uniform_bound_;
  }
}

void ForemostSearch::reset_deadlines(const TimeMajorEdges& g, std::uint32_t src) {
  const std::size_t n = static_cast<std::size_t>(g.V);
  auto chunks_pay_from = [&](std::size_t tick_bytes) {
    chunks_may_pay_ = as_if_large || n * tick_bytes > tuning::foremost_chunks_from_bytes;
  };
  if (bounds_ == Bounds::none && narrow_ticks) {
    chunks_pay_from(sizeof(FlagTicks::D));
    ticks_ = TickKind::flags;
    reset(flag_deadline_, n, FlagTicks::never);
    if (src < n) flag_deadline_[src] = FlagTicks::forever;
  } else if (bounds_ == Bounds::uniform && narrow_ticks && g.steps() <= most_tick_steps) {
    ticks_ = TickKind::steps;
    chunks_pay_from(sizeof(StepTicks::D));
    reset(step_deadline_, n, StepTicks::never);
    if (src < n) step_deadline_[src] = StepTicks::forever;
    size_step_reach(g);
  } else {
    ticks_ = TickKind::time;
    chunks_pay_from(sizeof(TimeTicks::D));
    reset(deadline_, n, TimeTicks::never);
    if (src < n) deadline_[src] = TimeTicks::forever;
  }
}

void ForemostSearch::size_step_reach(const TimeMajorEdges& g) {
  // Per step s: the tick of the last step at most the bound after it, the
  // deadline of a reach at s. Made once per graph and bound.
  if (step_reach_for_ == &g && step_reach_edges_ == g.edges() && step_reach_bound_ == max_bound_) return;
  const std::size_t S = g.steps();
  step_reach_.resize(S);
  std::size_t last = 0;
  for (std::size_t s = 0; s < S; ++s) {
    const std::int64_t until = std::int64_t{g.times[s]} + max_bound_;
    last = std::max(last, s);
    while (last + 1 < S && g.times[last + 1] <= until) ++last;
    step_reach_[s] = StepTicks::at(g, static_cast<std::uint32_t>(last));
  }
  step_reach_for_ = &g;
  step_reach_edges_ = g.edges();
  step_reach_bound_ = max_bound_;
}

void ForemostSearch::size_raised(const TimeMajorEdges& g) {
  // Room for every edge of the largest step: a head may be raised once per
  // edge. Counted once per graph.
  if (raised_for_ == &g && raised_for_edges_ == g.edges()) return;
  std::size_t most = 0;
  for (std::size_t s = 0; s < g.steps(); ++s) most = std::max<std::size_t>(most, g.step_heads[s + 1] - g.step_heads[s]);
  raised_.resize(most);
  raised_for_ = &g;
  raised_for_edges_ = g.edges();
}

void ForemostSearch::run(const TimeMajorEdges& g, int source, bool records, ForemostOutput out) {
  const std::uint32_t src = static_cast<std::uint32_t>(source);
  out.nodes_to_reach = g.V - 1;
  if (first_step_ >= end_step_) return;
  // The source never leaves in the window.
  const Group* first = group_from(g, src, first_step_);
  if (first == g.groups_end(src) || g.step_of(first->first_head) >= end_step_) return;
  if (deadlines_ && strict_)
    run_deadlines_as<true>(g, src, out);
  else if (deadlines_)
    run_deadlines_as<false>(g, src, out);
  else if (uniform_)
    run_exact<true>(g, src, records, out);
  else
    run_exact<false>(g, src, records, out);
  if (records) out.predecessor.flush();
}

template <bool strict>
void ForemostSearch::run_deadlines_as(const TimeMajorEdges& g, std::uint32_t src, ForemostOutput& out) {
  switch (bounds_) {
    case Bounds::none:
      if (ticks_ == TickKind::flags)
        run_deadlines<Bounds::none, strict, FlagTicks>(g, src, out);
      else
        run_deadlines<Bounds::none, strict, TimeTicks>(g, src, out);
      break;
    case Bounds::uniform:
      if (ticks_ == TickKind::steps)
        run_deadlines<Bounds::uniform, strict, StepTicks>(g, src, out);
      else
        run_deadlines<Bounds::uniform, strict, TimeTicks>(g, src, out);
      break;
    case Bounds::per_vertex:
      run_deadlines<Bounds::per_vertex, strict, TimeTicks>(g, src, out);
      break;
  }
}

// ---- Deadline search ------------------------------------------------------
//
// With every bound non-negative, a vertex reached at r may leave at T >= r
// iff T <= r + dwell; the latest reach decides, so one deadline per vertex
// holds all that matters, and the order of a step's edges does not.

template <ForemostSearch::Bounds bounds, bool strict, typename Ticks>
void ForemostSearch::run_deadlines(const TimeMajorEdges& g, std::uint32_t src, ForemostOutput& out) {
  using D = typename Ticks::D;
  static_assert(std::is_same_v<Ticks, TimeTicks> || (bounds == Bounds::none) == std::is_same_v<Ticks, FlagTicks>);
  static_assert(bounds == Bounds::uniform || !std::is_same_v<Ticks, StepTicks>);
  const std::uint32_t S = end_step_;  // the window's end
  const std::int64_t t_max = g.times.back();
  const D last = Ticks::at(g, static_cast<std::uint32_t>(g.steps() - 1));  // the tick of the last step

  const std::uint32_t* tail = g.tail.data();
  const std::uint32_t* head = g.head.data();
  D* deadline = deadline_array<D>();
  const std::uint32_t* bound = bound_.data();
  const std::int64_t common_bound = max_bound_;
  long long* arr_time = out.arr_time.data();
  long long* f_time = out.f_time.data();
  const std::uint32_t first_step = g.step_of(g.vertex_groups[cursor_[src]].first_head);
  const std::uint32_t last_source_step = g.step_of((g.groups_end(src) - 1)->first_head);
  int target = g.with_in_edges - g.has_in_edge[src];
  int reached = 0;
  D max_deadline = Ticks::never;  // over the vertices other than the source
  push_entry(src, first_step);

  std::uint32_t s = first_step;
  std::int32_t T = 0;
  D now = Ticks::never;         // the tick of step s
  D step_raise = Ticks::never;  // the deadline of a reach at s, but per vertex
  auto start_step = [&]() {
    T = g.times[s];
    now = Ticks::at(g, s);
    if constexpr (bounds == Bounds::none)
      step_raise = last;
    else if constexpr (std::is_same_v<Ticks, StepTicks>)
      step_raise = step_reach_[s];
    else
      step_raise = static_cast<D>(std::min<std::int64_t>(std::int64_t{T} + common_bound, t_max));
  };
  auto raise_of = [&](std::uint32_t v) {
    if constexpr (bounds == Bounds::per_vertex)
      return static_cast<D>(std::min<std::int64_t>(std::int64_t{T} + bound[v], t_max));
    else
      return step_raise;
  };
  bool scanning = false;
  std::uint32_t* log = nullptr;  // while scanning with a log: its buffer
  std::size_t logged = 0;        // and its length
  const std::uint32_t vertex_mask = g.vertex_mask;
  // v (in w) can leave again from a reach at T, its deadline having been
  // `old`: its first reach, or its group at this step to stream if it lies
  // before `streamed_to` (heads before it have been streamed at this step),
  // from the chain list. Out of line: the scan loop keeps its registers.
  auto became_live = [&](std::uint32_t w, D old, std::uint32_t streamed_to) __attribute__((noinline)) {
    const std::uint32_t v = w & vertex_mask;
    if (old == Ticks::never) {
      arr_time[v] = T;
      f_time[v] = T;
      ++reached;
    }
    if (g.is_tail_now(w)) {
      const Group* c = group_from(g, v, s);
      if (c != g.groups_end(v) && g.at_step(c, s) && c->first_head < streamed_to) chain_.push_back(c->first_head);
    }
  };
  // Strict: the step's raises, kept aside while its edges stream so that
  // no vertex leaves at the step it was reached at, then made: as relax()
  // makes them, without streaming anything at this step.
  std::uint32_t* const raised = strict ? raised_.data() : nullptr;
  std::size_t n_raised = 0;
  auto apply_raised = [&]() {
    for (std::size_t k = 0; k < n_raised; ++k) {
      const std::uint32_t v = raised[k];
      const D old = deadline[v];
      const D d = raise_of(v);
      if (d <= old) continue;  // raised before at this step
      deadline[v] = d;
      max_deadline = std::max(max_deadline, d);
      if (old == Ticks::never) {
        arr_time[v] = T;
        f_time[v] = T;
        ++reached;
      }
      if (scanning) {
        if (log != nullptr) log[logged++] = v;
      } else if (pending_[v] == none) {
        pending_[v] = s;
        touched_.push_back(v);
      }
    }
    n_raised = 0;
  };
  // Raises v's deadline for a reach at T. At a woken step a vertex without
  // an entry is noted in touched_ (its pending_ the step) to get one at the
  // end of the step; while scanning, raises are logged for stop_scanning
  // while the log is shorter than a pass over the vertices.
  auto relax = [&](std::uint32_t w, std::uint32_t streamed_to) {
    const std::uint32_t v = w & vertex_mask;
    const D old = deadline[v];
    if (old >= last) return;  // may leave until the end already
    const D d = raise_of(v);
    if (d <= old) return;
    if constexpr (strict) {
      raised[n_raised++] = v;
      return;
    }
    deadline[v] = d;
    max_deadline = std::max(max_deadline, d);
    if (old < now) became_live(w, old, streamed_to);
    if (scanning) {
      if (log != nullptr) log[logged++] = v;
    } else if (pending_[v] == none) {
      pending_[v] = s;
      touched_.push_back(v);
    }
  };
  auto stream_group = [&](std::uint32_t h) {
    std::uint32_t w;
    do {
      w = head[h++];
      relax(w, UINT32_MAX);
    } while ((w & last_of_group) == 0);
  };
  auto stream_chain = [&]() {
    while (!chain_.empty()) {
      const std::uint32_t h0 = chain_.back();
      chain_.pop_back();
      stream_group(h0);
    }
  };
  // Once the search has spread, whether an edge's tail may leave, and then
  // whether its head is raised or becomes live, can be as often one way as
  // the other: a branch on them mispredicts at every other edge (groups
  // hold about one edge each on graphs with hubs). So such a step goes in
  // chunks, each in three passes whose loops do not branch on that: the
  // heads of tails that may leave are listed; each is raised (a branch
  // taken but for the heads already raised) and the heads that become live
  // listed; those are taken. A head made live in the chunk has its own
  // group at this step chained if it lies before the chunk's end, as if the
  // chunk had been streamed first. Where the branches are predictable (few
  // raises, as without a bound once most is reached) the plain loop over
  // the edges costs less; each step takes the way that the counts of the
  // step scanned before say mispredicts less (see scan_chunked), where the
  // deadlines do not stay in the nearest cache (there the plain loop's
  // mispredictions cost less than the passes: measured on SFHH). Storing
  // every head's deadline back, without a branch, measured slower: it
  // dirties every line. Returns the groups whose tail may leave: the
  // entries that waking would have cost.
  ScanCounts counts;
  auto scan_step = [&](auto counting, auto chunked) {
    // relax() in line, on local copies that stay in registers (a store of a
    // byte-wide deadline might alias anything else).
    const std::uint32_t* const heads = head;
    const std::uint32_t* const tails = tail;
    const std::uint32_t end = g.step_heads[s + 1];
    const D now_tick = now;
    const D raise_now = step_raise;
    const std::uint32_t mask = vertex_mask;
    D* const dl = deadline;
    D step_max = max_deadline;
    // Without a log, raises go to a sink that is never read.
    const bool logging = log != nullptr;
    std::uint32_t sink = 0;
    std::uint32_t* const log_to = logging ? log : &sink;
    std::size_t n_logged = logging ? logged : 0;
    std::uint32_t live_groups = 0;
    std::uint32_t group_starts = last_of_group;  // the flag of the head before
    std::uint64_t n_leaving = 0, n_raises = 0, n_became_live = 0;
    // Raises v, the head of an edge whose tail may leave, to d.
    auto raise = [&](std::uint32_t v, D d) {
      ++n_raises;
      if constexpr (strict) {
        raised[n_raised++] = v;
      } else {
        dl[v] = d;
        step_max = std::max(step_max, d);
        log_to[n_logged] = v;
        n_logged += logging;
      }
    };
    // No deadline reaches past the last step's: d > old implies old < last.
    auto raise_for = [&](std::uint32_t v) { return bounds == Bounds::per_vertex ? raise_of(v) : raise_now; };
    if constexpr (chunked) {
      constexpr std::uint32_t chunk = tuning::foremost_scan_chunk;
      std::uint32_t leaving[chunk];  // heads (flagged) whose tail may leave
      struct Live {
        std::uint32_t w;
        D old;
      };
      Live live[chunk];  // heads that became live, with their deadline before
      for (std::uint32_t from = g.step_heads[s]; from != end;) {
        const std::uint32_t to = end - from > chunk ? from + chunk : end;
        std::uint32_t n_listed = 0;
        for (std::uint32_t h = from; h != to; ++h) {
          const std::uint32_t w = heads[h];
          const bool leaves = dl[tails[h]] >= now_tick;
          if constexpr (counting) {
            live_groups += leaves & (group_starts >> 31);
            group_starts = w;
          }
          leaving[n_listed] = w;
          n_listed += leaves;
        }
        n_leaving += n_listed;
        std::uint32_t n_live = 0;
        for (std::uint32_t k = 0; k != n_listed; ++k) {
          const std::uint32_t w = leaving[k];
          const std::uint32_t v = w & mask;
          const D old = dl[v];
          const D d = raise_for(v);
          if (d <= old) continue;
          raise(v, d);
          if constexpr (!strict) {
            live[n_live] = Live{w, old};
            n_live += old < now_tick;
          }
        }
        n_became_live += n_live;
        for (std::uint32_t k = 0; k != n_live; ++k) became_live(live[k].w, live[k].old, to);
        from = to;
      }
    } else {
      const std::uint32_t* t = tails + g.step_heads[s];
      const std::uint32_t* const stop = heads + end;
      for (const std::uint32_t* h = heads + g.step_heads[s]; h != stop; ++h, ++t) {
        const std::uint32_t w = *h;
        const bool leaves = dl[*t] >= now_tick;
        if constexpr (counting) {
          live_groups += leaves & (group_starts >> 31);
          group_starts = w;
        }
        n_leaving += leaves;
        const std::uint32_t v = w & mask;
        const D old = dl[v];
        const D d = raise_for(v);
        if (leaves & (d > old)) {
          raise(v, d);
          if (!strict && old < now_tick) {
            ++n_became_live;
            became_live(w, old, static_cast<std::uint32_t>(h - heads));
          }
        }
      }
    }
    counts = ScanCounts{end - g.step_heads[s], n_leaving, n_raises, n_became_live};
    max_deadline = step_max;
    if (logging) logged = n_logged;
    if constexpr (strict)
      apply_raised();
    else
      stream_chain();
    return live_groups;
  };
  // Out of line: in line, the chunks' code and room slowed the plain loop
  // (measured on SFHH, where it never runs).
  auto scan_in_chunks = [&](auto counting) __attribute__((noinline)) { return scan_step(counting, std::true_type{}); };
  // Wakes the step's entries, streams their groups, and gives every vertex
  // woken or touched its next entry. Returns the vertices touched.
  auto wake_step = [&]() {
    const std::uint32_t first_entry = bucket_[s];
    bucket_[s] = none;
    bucket_count_[s] = 0;
    for (std::uint32_t x = first_entry; x != none; x = entry_next_[x]) {
      --entries_;
      stream_group(g.vertex_groups[cursor_[x]].first_head);
    }
    if constexpr (strict)
      apply_raised();
    else
      stream_chain();
    for (std::uint32_t x = first_entry; x != none;) {
      const std::uint32_t next = entry_next_[x];
      pending_[x] = none;
      enter_deadline<Ticks>(g, x, s + 1);
      x = next;
    }
    for (std::uint32_t x : touched_) {
      if (pending_[x] != s) continue;  // entered again above
      pending_[x] = none;
      enter_deadline<Ticks>(g, x, s + 1);
    }
    const std::size_t touched = touched_.size();
    touched_.clear();
    return touched;
  };

  // Each step either wakes its entries or scans all its edges, whichever
  // the entries it would wake (and the vertices it would touch) cost against
  // its edges; the entries of a step are known while waking, and estimated
  // from the step before while scanning.
  std::uint64_t expected = 0;     // entries the last step woke, or would have
  std::uint64_t scanned_edges = 0;  // since the scan started
  std::uint64_t scanned_steps = 0;
  std::uint64_t live = 0;  // groups whose tail may leave, at the last step counted
  for (; s < S && reached < target; ++s) {
    start_step();
    if (s > last_source_step && max_deadline < now) break;  // nothing can leave any more
    const std::uint64_t edges = g.step_heads[s + 1] - g.step_heads[s];
    // Leaving a scan without a log passes over every vertex once: not
    // before the scan has paid for it.
    const bool scan = scan_now(scanning, scanning ? expected : bucket_count_[s] + expected, edges, s) ||
                      (mode == Mode::adaptive && scanning && !log_open_ &&
                       scanned_edges * tuning::foremost_scan_edges_per_vertex < static_cast<std::uint64_t>(g.V));
    if (scanning && !scan) stop_scanning<Ticks>(g, s);
    if (!scanning && scan) {
      start_scanning(s);
      scanned_edges = 0;
      scanned_steps = 0;
    }
    scanning = scan;
    if (scanning) {
      scanned_edges += edges;
      log_scan_step(g, T, edges);
      log = log_open_ ? scan_log_.data() : nullptr;
      logged = log_size_;
      // The groups whose tail may leave are counted at every few steps
      // only (costing a fifth of an in-cache scan at every step); the
      // estimate holds in between.
      const bool count_now = scanned_steps++ % tuning::foremost_count_every == 0;
      const bool chunked = mode == Mode::scan_plain     ? false
                           : mode == Mode::scan_chunked ? true
                                                        : chunks_may_pay_ && scan_chunked(counts);
      if (count_now)
        live = chunked ? scan_in_chunks(std::true_type{}) : scan_step(std::true_type{}, std::false_type{});
      else if (chunked)
        scan_in_chunks(std::false_type{});
      else
        scan_step(std::false_type{}, std::false_type{});
      expected = live + (logged - log_size_);
      log_size_ = logged;
    } else {
      expected = wake_step();
    }
  }
  touched_.clear();  // prepare() clears the entries for the next source

  out.arr_time[src] = g.times[first_step];
  out.nodes_to_reach = g.V - 1 - reached;
}

bool ForemostSearch::scan_chunked(const ScanCounts& c) {
  // The branches each way would take on the step's edges, mispredicted
  // about as often as the rarer outcome: the plain loop branches on every
  // edge's raise and on every raise's new reach, the chunks on every
  // leaving head's raise, at the cost of listing the edges.
  auto rarer = [](std::uint64_t of, std::uint64_t all) { return std::min(of, all - of); };
  const std::uint64_t plain = rarer(c.raised, c.edges) + rarer(c.became_live, c.raised);
  const std::uint64_t in_chunks = rarer(c.raised, c.leaving);
  return plain > in_chunks && (plain - in_chunks) * tuning::foremost_mispredict_in_edges > c.edges;
}

bool ForemostSearch::scan_now(bool scanning, std::uint64_t entries, std::uint64_t edges, std::uint32_t s) const {
  switch (mode) {
    case Mode::entries:
      return false;
    case Mode::scan:
    case Mode::scan_plain:
    case Mode::scan_chunked:
      return true;
    case Mode::alternate:
    case Mode::alternate_without_log:
      return (s & 1) != 0;
    case Mode::adaptive:
      break;
  }
  const std::uint64_t entries_cost = entries * tuning::foremost_entry_in_edges;
  // Leaving a scan gives every vertex raised during it its entry: stay
  // until the entries are clearly cheaper.
  return scanning ? entries_cost * tuning::foremost_scan_hysteresis > edges : entries_cost > edges;
}

template <typename Ticks>
void ForemostSearch::enter_deadline(const TimeMajorEdges& g, std::uint32_t x, std::uint32_t from) {
  const typename Ticks::D d = deadline_array<typename Ticks::D>()[x];
  if (from >= g.steps() || d < Ticks::at(g, from)) return;  // cannot leave any more
  const Group* c = group_from(g, x, from);
  if (c == g.groups_end(x)) return;
  const std::uint32_t at = g.step_of(c->first_head);
  if (d >= Ticks::at(g, at)) push_entry(x, at);
}

template <typename Ticks>
void ForemostSearch::stop_scanning(const TimeMajorEdges& g, std::uint32_t s) {
  // Every vertex that may still leave and has no entry gets one.
  const std::int32_t T = g.times[s];
  const typename Ticks::D* const deadline = deadline_array<typename Ticks::D>();
  const typename Ticks::D now = Ticks::at(g, s);
  auto renew = [&](std::uint32_t x) {
    if (deadline[x] >= now && pending_[x] == none) enter_deadline<Ticks>(g, x, s);
  };
  // Entries of the scanned steps are stale: their vertices start again
  // from s (their pending_ are reset first, as renewing one may push).
  for (std::uint32_t k = scan_from_; k < s; ++k) {
    std::uint32_t x = bucket_[k];
    bucket_[k] = none;
    entries_ -= bucket_count_[k];
    bucket_count_[k] = 0;
    while (x != none) {
      const std::uint32_t next = entry_next_[x];
      pending_[x] = none;
      renew(x);
      x = next;
    }
  }
  // The others were raised during the scan, no longer than the longest
  // bound ago: from the log while there is one, else from one pass over the
  // vertices.
  if (log_open_) {
    const std::int64_t oldest = std::int64_t{T} - max_bound_;
    std::size_t m = first_mark_;
    while (m < scan_marks_.size() && scan_marks_[m].first < oldest) ++m;
    const std::size_t from = m < scan_marks_.size() ? scan_marks_[m].second : log_size_;
    for (std::size_t i = from; i < log_size_; ++i) renew(scan_log_[i]);
  } else {
    for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(g.V); ++x) renew(x);
  }
}
void ForemostSearch::start_scanning(std::uint32_t s) {
  scan_from_ = s;
  log_size_ = 0;
  scan_marks_.clear();
  first_mark_ = 0;
  log_open_ = true;
}

void ForemostSearch::log_scan_step(const TimeMajorEdges& g, std::int32_t T, std::size_t edges) {
  if (!log_open_) return;
  // Raises longer ago than the longest bound are of no use any more: drop
  // them once they are most of the log (amortised over the appends).
  const std::int64_t oldest = std::int64_t{T} - max_bound_;
  while (first_mark_ < scan_marks_.size() && scan_marks_[first_mark_].first < oldest) ++first_mark_;
  if (first_mark_ < scan_marks_.size()) {
    const std::size_t drop = scan_marks_[first_mark_].second;
    if (drop > tuning::foremost_log_drop_from && drop * 2 > log_size_) {
      std::copy(scan_log_.begin() + static_cast<std::ptrdiff_t>(drop),
                scan_log_.begin() + static_cast<std::ptrdiff_t>(log_size_), scan_log_.begin());
      log_size_ -= drop;
      scan_marks_.erase(scan_marks_.begin(), scan_marks_.begin() + static_cast<std::ptrdiff_t>(first_mark_));
      first_mark_ = 0;
      for (auto& mark : scan_marks_) mark.second -= drop;
    }
  }
  // A log longer than the vertices costs more than one pass over them.
  const std::size_t in_window = log_size_ - (first_mark_ < scan_marks_.size() ? scan_marks_[first_mark_].second : 0);
  if (mode == Mode::alternate_without_log || (mode != Mode::alternate && in_window > static_cast<std::size_t>(g.V))) {
    log_open_ = false;
    scan_marks_.clear();
    return;
  }
  // Room for the step: a head is raised at most once per step.
  if (scan_log_.size() < log_size_ + edges) scan_log_.resize(2 * (log_size_ + edges));
  scan_marks_.emplace_back(T, log_size_);
}

// ---- Exact search ---------------------------------------------------------
//
// The breadth-first search of a step starts from a queue holding the
// source's new first reaches, then the woken vertices in order of first
// reach; each head is recorded from the first tail in queue order that
// reaches it, with that tail's latest reach at the moment the edge is taken.
// So each vertex of that initial queue gets a key (its first-reach rank,
// the woken ones after the source's new reaches), and the position of an
// edge in the search is (key of its tail, edge index). Streaming the queued
// tails' edges in any order, each head keeps the edge of smallest position:
// the one that reaches it. A tail's latest reach when its edge is taken is
// the step's time iff the tail itself was reached before that edge. Only the
// vertices whose order matters are sorted (new first reaches take ranks in
// it, and vertices that leave later in the step enter the FIFO in it); from
// there on a plain FIFO is exact. Records of one vertex at one step are
// identical, so only the first reach of a vertex at a step is recorded by
// the queue, and every reach from the source is.

// One run of the exact search from a source: the run's own state, and the
// parts of a step as functions of their own.
template <bool uniform>
class ForemostSearch::ExactRun {
 public:
  ExactRun(ForemostSearch& f, const TimeMajorEdges& g, std::uint32_t src, bool records, ForemostOutput& out)
      : f_(f),
        g_(g),
        tail_(g.tail.data()),
        head_(g.head.data()),
        vertex_mask_(g.vertex_mask),
        node_(f.node_.data()),
        src_(src),
        records_(records),
        out_(out),
        to_reach_(out.nodes_to_reach),
        source_group_(g.groups_begin(src)),
        source_end_(g.groups_end(src)),
        first_step_(g.step_of(g.vertex_groups[f.cursor_[src]].first_head)),
        last_source_step_(g.step_of((source_end_ - 1)->first_head)),
        fetch_end_(f.as_if_large || f.node_.size() * sizeof(Node) > (std::size_t{1} << 20)
                       ? static_cast<std::uint32_t>(g.edges())
                       : 0),
        now_begin_(f.reached_now_.data()),
        now_end_(now_begin_),
        dwell_(f.dwell_),
        common_bound_(f.uniform_bound_),
        strict_(f.strict_) {}

  void run() {
    node_[src_].rank = 0;
    out_.arr_time[src_] = g_.times[first_step_];
    // Before its first departure the source counts as reached then.
    node_[src_].reach = g_.times[first_step_];
    const std::size_t S = f_.end_step_;
    for (s_ = first_step_; s_ < S; ++s_) {
      T_ = g_.times[s_];
      if (s_ > last_source_step_ && max_deadline_ < T_) break;  // nothing can leave any more
      begin_step();
      if (!leave_source()) return;
      from_queue_ = now_end_;
      stream_initial_queue();
      if (!take_reaches()) return;
      queue_in_order();
      if (!breadth_first()) return;
      end_step();
      if (!scanning_) wake_next();
      if (to_reach_ == 0) return;
    }
  }

 private:
  // While scanning, the state of the tails and heads a few edges ahead
  // (tuning::exact_fetch_distance) is fetched early, across the ends of
  // steps, so that the scattered loads overlap with each other and with a
  // step's other work; not when it all stays in cache.

  // Reached at T, x may leave at t iff t - T <= bound, i.e. t <= T + bound.
  long long deadline_at(std::uint32_t x, std::int32_t T) const {
    const long long b = uniform ? common_bound_ : std::clamp(dwell_[x], -bound_cut, bound_cut);
    return static_cast<long long>(T) + b;
  }
  // Of a reached vertex other than the source.
  long long deadline(std::uint32_t x) const { return deadline_at(x, node_[x].reach); }
  void reached_at(std::uint32_t x, std::int32_t T) {
    node_[x].reach = T;
    if (x != src_) max_deadline_ = std::max(max_deadline_, deadline_at(x, T));
  }
  // A first reach at T from `from`, whose latest reach was `a`; false when it
  // was the last vertex to reach, which ends the search.
  bool first_reach(std::uint32_t v, std::int32_t T, std::uint32_t from, std::int32_t a) {
    node_[v].rank = next_rank_++;
    out_.arr_time[v] = T;
    out_.f_time[v] = T;
    if (records_) out_.backtracking_opt[v] = Record(T, static_cast<int>(from), a);
    return --to_reach_ != 0;
  }
  void enter(std::uint32_t x, std::uint32_t from) {
    const Group* c = f_.group_from(g_, x, from);
    if (c == g_.groups_end(x)) return;
    const std::uint32_t at = g_.step_of(c->first_head);
    if (g_.times[at] <= deadline(x)) f_.push_entry(x, at);
  }
  // The first head of x's group at this step, or none.
  std::uint32_t group_now(std::uint32_t x) {
    const Group* c = f_.group_from(g_, x, s_);
    return c != g_.groups_end(x) && g_.at_step(c, s_) ? c->first_head : none;
  }
  void add_group_now(std::vector<std::pair<std::uint32_t, std::uint32_t>>& to, std::uint32_t x) {
    const std::uint32_t first = group_now(x);
    if (first != none) to.emplace_back(x, first);
  }

  void begin_step() {
    if (!scanning_ && f_.use_scan(g_, s_)) scanning_ = true;
    first_rank_now_ = next_rank_;
    now_end_ = now_begin_;
    first_entry_ = none;
    f_.groups_.clear();
    f_.fifo_.clear();
    if (s_ == first_step_) {
      node_[src_].by = stamped;
      *now_end_++ = src_;
    }
  }

  // Leaves the source: every edge is a record. False when the search ends.
  bool leave_source() {
    while (source_group_ != source_end_ && source_group_->first_head < g_.step_heads[s_]) ++source_group_;
    if (source_group_ == source_end_ || !g_.at_step(source_group_, s_)) return true;
    std::uint32_t h = source_group_->first_head;
    std::uint32_t w;
    do {
      w = head_[h++];
      const std::uint32_t v = w & vertex_mask_;
      if (records_) record(out_, v, T_, src_, T_);
      const bool again = node_[v].by == stamped;
      if (!again) {
        *now_end_++ = v;
        node_[v].by = stamped;
      }
      // Strict: reached now, it leaves from the next step on (end_step()
      // makes the reach its latest).
      if (!strict_) reached_at(v, T_);
      const std::uint32_t rank = node_[v].rank;
      if (rank == none) {
        if (!first_reach(v, T_, src_, T_)) return false;
        // It may leave now whatever its bound.
        if (!strict_ && !scanning_ && g_.is_tail_now(w)) add_group_now(f_.groups_, v);
      } else if (!strict_ && rank < first_rank_now_ && !again && !scanning_ && v != src_ && f_.pending_[v] != s_ &&
                 g_.is_tail_now(w) && T_ <= deadline(v)) {
        // Reached again now: it may leave now although no entry woke it.
        add_group_now(f_.groups_, v);
      }
    } while ((w & last_of_group) == 0);
    return true;
  }

  // Whether x is in the initial queue, while its state is that of the
  // queue: with a group at this step, scanned or woken (or added by
  // leave_source, but then stamped).
  bool queued(std::uint32_t x) const {
    if (x == src_) return false;
    const std::uint32_t r = node_[x].rank;
    // Strict: only a reach before the step lets it leave now.
    if (scanning_ && strict_) return r < first_rank_now_ && T_ <= deadline(x);
    if (scanning_)
      // New first reaches from the source may leave now whatever their
      // bound; at the smallest int no vertex was reached before.
      return r != none && (r >= first_rank_now_ || T_ == INT32_MIN || T_ <= deadline(x));
    return f_.pending_[x] == s_ && T_ <= deadline(x);
  }
  std::uint64_t key_of(std::uint32_t x) const {
    const std::uint32_t r = node_[x].rank;
    return std::uint64_t{r >= first_rank_now_ ? r : (r | 0x80000000u)} << 32;
  }

  // The initial queue: each head keeps the edge of smallest position.
  // Without branches on the head's state, which is as often one way as the
  // other where heads repeat within a step. Returns the edge after x's group.
  std::uint32_t stream(std::uint32_t x, std::uint32_t h) {
    const std::uint64_t key = key_of(x);
    std::uint32_t* to = now_end_;
    std::uint32_t w;
    do {
      const std::uint64_t p = key | h;
      w = head_[h];
      const std::uint32_t v = w & vertex_mask_;
      const std::uint64_t old = node_[v].by;
      node_[v].by = p < old ? p : old;
      *to = v;
      to += old == not_yet;
      ++h;
    } while ((w & last_of_group) == 0);
    now_end_ = to;
    return h;
  }
  void fetch_ahead(std::uint32_t h) {
    for (const std::uint32_t to = std::min(h + tuning::exact_fetch_distance, fetch_end_); fetched_ < to; ++fetched_) {
      __builtin_prefetch(&node_[tail_[fetched_]], 1);
      __builtin_prefetch(&node_[head_[fetched_] & vertex_mask_], 1);
    }
  }

  void stream_initial_queue() {
    if (scanning_ && uniform && fetch_end_ != 0)
      scan_edge_by_edge();
    else if (scanning_)
      scan_group_by_group();
    else
      stream_woken();
  }
  // Edge by edge, without branches on the state, where that state is
  // scattered far: whether the tail is queued is as often one way as the
  // other while the search spreads. The tail's state does not change while
  // the step streams, so each edge of a group finds the same answer, in the
  // line the first loaded. (Where it all stays in cache, the group by group
  // loop is faster.)
  void scan_edge_by_edge() {
    const std::uint32_t end = g_.step_heads[s_ + 1];
    fetched_ = std::max(fetched_, g_.step_heads[s_]);
    const std::int64_t any_bound = T_ == INT32_MIN ? bound_cut : common_bound_;
    std::uint32_t* to = now_end_;
    for (std::uint32_t h = g_.step_heads[s_]; h < end; ++h) {
      fetch_ahead(h);
      const std::uint32_t x = tail_[h];
      const std::uint32_t r = node_[x].rank;
      const bool old_reach = r < first_rank_now_;
      const bool in_time = T_ <= std::int64_t{node_[x].reach} + any_bound;
      const bool in_queue = (x != src_) & (r != none) & (strict_ ? old_reach & in_time : !old_reach | in_time);
      const std::uint64_t key = std::uint64_t{r | (std::uint32_t{old_reach} << 31)} << 32;
      const std::uint64_t p = in_queue ? key | h : not_yet;
      const std::uint32_t v = head_[h] & vertex_mask_;
      const std::uint64_t old = node_[v].by;
      node_[v].by = p < old ? p : old;
      *to = v;
      to += (old == not_yet) & in_queue;
    }
    now_end_ = to;
  }
  void scan_group_by_group() {
    const std::uint32_t end = g_.step_heads[s_ + 1];
    fetched_ = std::max(fetched_, g_.step_heads[s_]);
    for (std::uint32_t h = g_.step_heads[s_]; h < end;) {
      fetch_ahead(h);
      const std::uint32_t x = tail_[h];
      if (queued(x)) {
        h = stream(x, h);
      } else {
        while ((head_[h++] & last_of_group) == 0) {
        }
      }
    }
  }
  void stream_woken() {
    for (const auto& [x, h] : f_.groups_) stream(x, h);
    first_entry_ = f_.bucket_[s_];
    f_.bucket_[s_] = none;
    f_.bucket_count_[s_] = 0;
    for (std::uint32_t x = first_entry_; x != none; x = f_.entry_next_[x]) {
      --f_.entries_;
      if (T_ <= deadline(x)) stream(x, g_.vertex_groups[f_.cursor_[x]].first_head);
    }
  }

  // Who reached v, from its position alone. A tail's reach before the step
  // is read here, so the latest reaches of these heads are written with the
  // end of the step.
  Reach reach_of(std::uint32_t v) const {
    const std::uint64_t p = node_[v].by;
    const std::uint32_t e = static_cast<std::uint32_t>(p);
    const std::uint32_t x = tail_[e];
    // Strict: every tail left from a reach before the step, and no head
    // leaves at it.
    if (strict_) return Reach{p, v, x, node_[x].reach, false};
    const std::int32_t a = node_[x].by < p ? T_ : node_[x].reach;
    return Reach{p, v, x, a, g_.is_tail_now(head_[e]) && v != src_ && !queued(v)};
  }
  // Whether the order of q matters: a first reach, or it leaves later.
  bool matters(const Reach& q) const { return q.leaves_later || node_[q.v].rank == none; }
  void record_reach(const Reach& q) {
    if (records_) record(out_, q.v, T_, q.from, q.a);
  }

  // The reaches of the initial queue, recorded (at once, unless the search
  // may end in this queue), and those whose order matters noted. False when
  // the search ends.
  bool take_reaches() {
    f_.ordered_.clear();
    const std::size_t n_reaches = static_cast<std::size_t>(now_end_ - from_queue_);
    if (f_.reaches_.size() < n_reaches) f_.reaches_.resize(n_reaches);  // written in place: it only grows
    Reach* const reach_begin = f_.reaches_.data();
    if (n_reaches < static_cast<std::size_t>(to_reach_)) {
      Reach* r = reach_begin;
      for (const std::uint32_t* i = from_queue_; i != now_end_; ++i) {
        const Reach q = reach_of(*i);
        record_reach(q);
        if (matters(q)) {
          *r = q;
          f_.ordered_.emplace_back(q.by, static_cast<std::uint32_t>(r - reach_begin));
          ++r;
        }
      }
      return true;
    }
    Reach* const reach_end = reach_begin + n_reaches;
    std::size_t new_firsts = 0;
    Reach* r = reach_begin;
    for (const std::uint32_t* i = from_queue_; i != now_end_; ++i, ++r) {
      new_firsts += node_[*i].rank == none;
      *r = reach_of(*i);
      if (matters(*r)) f_.ordered_.emplace_back(r->by, static_cast<std::uint32_t>(r - reach_begin));
    }
    if (new_firsts >= static_cast<std::size_t>(to_reach_)) {
      // The search ends in this queue: take the edges in order up to the
      // last first reach.
      std::sort(reach_begin, reach_end, [](const Reach& l, const Reach& q) { return l.by < q.by; });
      for (const Reach* q = reach_begin; q != reach_end; ++q) {
        record_reach(*q);
        reached_at(q->v, T_);
        if (node_[q->v].rank == none && !first_reach(q->v, T_, q->from, q->a)) return false;
      }
    }
    for (const Reach* q = reach_begin; q != reach_end; ++q) record_reach(*q);
    return true;
  }

  // In queue order: first reaches take their ranks, and the vertices that
  // leave later in the step enter the FIFO.
  void queue_in_order() {
    std::sort(f_.ordered_.begin(), f_.ordered_.end());
    const Reach* const reach_begin = f_.reaches_.data();
    for (const auto& [p, i] : f_.ordered_) {
      const Reach& q = reach_begin[i];
      if (node_[q.v].rank == none) first_reach(q.v, T_, q.from, q.a);
      if (q.leaves_later) add_group_now(f_.fifo_, q.v);
    }
  }

  // Breadth first over the FIFO: its tails were reached at T. False when
  // the search ends.
  bool breadth_first() {
    auto& fifo = f_.fifo_;
    for (std::size_t i = 0; i < fifo.size(); ++i) {
      const auto [x, h0] = fifo[i];
      std::uint32_t h = h0;
      std::uint32_t w;
      do {
        w = head_[h++];
        const std::uint32_t v = w & vertex_mask_;
        if (node_[v].by != not_yet) continue;
        node_[v].by = stamped;
        if (records_) record(out_, v, T_, x, T_);
        *now_end_++ = v;
        const bool leaves_later = g_.is_tail_now(w) && v != src_ && !queued(v);
        reached_at(v, T_);
        if (node_[v].rank == none && !first_reach(v, T_, x, T_)) return false;
        if (leaves_later) add_group_now(fifo, v);
      } while ((w & last_of_group) == 0);
    }
    return true;
  }

  // The step's reaches become the latest.
  void end_step() {
    if (uniform) {
      // The same deadline for all: the source, at most once here, aside.
      for (const std::uint32_t* i = now_begin_; i != now_end_; ++i) {
        node_[*i].by = not_yet;
        node_[*i].reach = T_;
      }
      const std::ptrdiff_t n = now_end_ - now_begin_;
      if (n > 1 || (n == 1 && *now_begin_ != src_)) max_deadline_ = std::max(max_deadline_, deadline_at(src_, T_));
    } else {
      for (const std::uint32_t* i = now_begin_; i != now_end_; ++i) {
        node_[*i].by = not_yet;
        reached_at(*i, T_);
      }
    }
  }

  // The woken and the reached vertices get their next entries.
  void wake_next() {
    for (std::uint32_t x = first_entry_; x != none;) {
      const std::uint32_t next = f_.entry_next_[x];
      f_.pending_[x] = none;
      enter(x, s_ + 1);
      x = next;
    }
    for (const std::uint32_t* i = now_begin_; i != now_end_; ++i)
      if (const std::uint32_t x = *i; x != src_ && f_.pending_[x] == none) enter(x, s_ + 1);
  }

  ForemostSearch& f_;
  const TimeMajorEdges& g_;
  const std::uint32_t* const tail_;
  const std::uint32_t* const head_;
  const std::uint32_t vertex_mask_;
  Node* const node_;
  const std::uint32_t src_;
  const bool records_;
  ForemostOutput& out_;
  int& to_reach_;
  const Group* source_group_;
  const Group* const source_end_;
  const std::uint32_t first_step_;
  const std::uint32_t last_source_step_;
  const std::uint32_t fetch_end_;
  std::uint32_t fetched_ = 0;  // edges before it have been fetched
  // The vertices reached at a step, each once: [now_begin_, now_end_); those
  // from from_queue_ on were reached from the initial queue.
  std::uint32_t* const now_begin_;
  std::uint32_t* now_end_;
  std::uint32_t* from_queue_ = nullptr;
  const long long* const dwell_;
  const long long common_bound_;
  const bool strict_;
  std::uint32_t next_rank_ = 1;
  long long max_deadline_ = LLONG_MIN;  // latest time some vertex other than the source may leave
  bool scanning_ = false;
  // The step.
  std::uint32_t s_ = 0;
  std::int32_t T_ = 0;
  std::uint32_t first_rank_now_ = 0;
  std::uint32_t first_entry_ = none;  // its woken entries
};

template <bool uniform>
void ForemostSearch::run_exact(const TimeMajorEdges& g, std::uint32_t src, bool records, ForemostOutput& out) {
  ExactRun<uniform>(*this, g, src, records, out).run();
}
