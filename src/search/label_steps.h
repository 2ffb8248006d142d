// What the label-setting steps share: cost keys and sums, the sorts and
// bit sets of a step, and the label store of the general steps. Only the
// label_*.cc files include it.
//
// Phases as functions: a step's phases share its locals (pointers into the
// local arrays, the count of reached vertices, the work list), which the
// compiler keeps in registers through the per-edge loops only within one
// function: a member or a context read through a reference is stored and
// loaded again with every edge. So a step's phases are functions of their
// own only where force-inlined (LINDRAK_INLINE) and where each loads what
// it reads into locals of its own at its top; each such split was checked
// by instruction counts (bench/README.md, "The label steps in classes of
// their own"). What the steps share is here (StepView, for_source_edges,
// waiting_leave_cost, replay_edge_sums, StepContext), in
// label_chain_heap.h and in prefetch.h.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "search/criteria.h"
#include "search/prefetch.h"
#include "util/tuning.h"
#include "util/error.h"
#include "search/label_setting.h"
#include "search/label_step_locals.h"
#include "search/workspace.h"
#include "util/huge_pages.h"
#include "util/radix_sort.h"

// The steps' functions that keep their callers' locals in registers.
#define LINDRAK_INLINE inline __attribute__((always_inline))

namespace label_detail {

constexpr int unreached = infinity;

// A criterion value as a starting cost. Values beyond 32 bits occur only for
// the linear combination when a walk comes back to the source; the source is
// then never cheaper to reach than it already is, so clamping changes nothing.
inline int saturate(long long x) {
  if (x > INT_MAX) return INT_MAX;
  if (x < INT_MIN) return INT_MIN;
  return static_cast<int>(x);
}

// Heap keys: the cost in the high half (shifted so that negative costs order
// below positive ones), the local tail index in the low half. Tails are
// numbered in vertex-id order, so the key orders like (cost, vertex id).
inline std::uint64_t key_of(int d, std::uint32_t local) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(d) ^ 0x80000000u) << 32) | local;
}
inline int cost_of(std::uint64_t key) {
  return static_cast<int>(static_cast<std::uint32_t>(key >> 32) ^ 0x80000000u);
}

// Sorts keys ascending: a comparison sort for a few, else a radix sort by
// bytes that skips the bytes all keys share (mostly the high ones), which
// has none of a comparison sort's mispredicted branches.
inline void sort_keys(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& buffer) {
  const std::size_t n = keys.size();
  if (n < tuning::keys_radix_from) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  std::uint32_t count[8 * 256];
  buffer.resize(n);
  radix_sort(keys.data(), n, buffer.data(), 8, 8, count, [](std::uint64_t k) { return k; });
}

// The smaller of a and b without a branch: whether an arrival is cheaper is
// no pattern a predictor learns, and compilers turn std::min in a loop that
// also counts into a branch.
inline int least_of(int a, int b) {
  return b ^ ((a ^ b) & -static_cast<int>(a < b));
}

// True when one of the n flags is set.
inline bool any_chain(const std::uint8_t* flag, std::uint32_t n) {
  std::uint64_t any = 0;
  std::uint32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, flag + k, 8);
    any |= word;
  }
  for (; k < n; ++k) any |= flag[k];
  return any != 0;
}

[[noreturn]] inline void walk_cost_overflow(const char* criterion, const char* cause) {
  throw input_error("", 0,
                    std::string(criterion) + ": " + cause +
                        " leaves the 32-bit cost range 0 to 2147483646");
}

// d + cost into s; false where the sum leaves the cost range (the top int is
// the unreached mark).
inline bool edge_sum_fits(int d, int cost, int& s) {
  return !__builtin_add_overflow(d, cost, &s) && s != unreached;
}
// d + cost, or the error for a walk whose edge costs overflow.
inline int edge_sum(const char* criterion, int d, int cost) {
  int s = 0;
  if (!edge_sum_fits(d, cost, s)) walk_cost_overflow(criterion, "the sum of a walk's edge costs");
  return s;
}

// Relaxes the edges [first, last) of a tail that leaves at cost d: calls
// arrive(head, d + edge cost) for each. A sum that leaves the cost range
// skips its edge and makes the result false: the caller raises the error
// after its phase, in the order the old search met it.
template <bool PerEdge, class Arrive>
inline __attribute__((always_inline)) bool relax_edges(std::uint32_t first, std::uint32_t last, int d,
                                                       const std::uint32_t* head,
                                                       const std::int32_t* edge_cost,
                                                       int constant_cost, Arrive&& arrive) {
  int same = 0;
  if (!PerEdge && !edge_sum_fits(d, constant_cost, same)) return first == last;
  bool fits = true;
  for (std::uint32_t e = first; e < last; ++e) {
    int s = same;
    if (PerEdge && !edge_sum_fits(d, edge_cost[e], s)) {
      fits = false;
      continue;
    }
    arrive(head[e], s);
  }
  return fits;
}

// One step of the layout as every step reads it: its time, vertices (the
// tails first), each tail's edges with their heads and costs, and where the
// next step's vertices end (for fetching them ahead).
struct StepView {
  int time;
  const std::uint32_t* vx;  // local index -> vertex id
  std::uint32_t nv;         // vertices
  std::uint32_t nt;         // of them tails
  const std::uint32_t* edge_begin;  // tail j's edges: edge_begin[j] .. edge_begin[j + 1]
  const std::uint32_t* head;        // per edge, the head's local index
  const std::int32_t* edge_cost;    // per edge, unless all cost constant_cost
  const std::uint8_t* chain;        // per tail: 1 with an edge to a tail
  int constant_cost;
  const std::uint32_t* next_end;

  StepView(const Graph& g, std::size_t step)
      : time(g.timestamps[step]), vx(g.steps.vertices(step)), nv(g.steps.vertex_count(step)),
        nt(g.steps.tail_count(step)), edge_begin(g.steps.edge_begin.data() + g.steps.tail_begin[step]),
        head(g.steps.head.data()), edge_cost(g.steps.cost.data()),
        chain(g.steps.chain.data() + g.steps.tail_begin[step]), constant_cost(g.steps.constant_cost),
        next_end(g.steps.next_vertices_end(step)) {}
  // Edge e's cost as an edge of any vertex but the source.
  template <bool PerEdge>
  int cost(std::uint32_t e) const {
    return PerEdge ? edge_cost[e] : constant_cost;
  }
  // The next step's vertices, to fetch while this one runs (none where
  // `fetch` is false).
  NextStepFetch next_fetch(bool fetch = true) const { return {vx + nv, fetch ? next_end : vx + nv}; }
};

// Leaving from a label of cost `cost` that arrived at `arrived`, at `time`,
// with waiting charged c_waiting per time unit; the error where the sum
// leaves the cost range.
inline int waiting_leave_cost(const char* criterion, int cost, int arrived, int time, int c_waiting) {
  int charge = 0;
  int total = 0;
  if (__builtin_mul_overflow(static_cast<long long>(time) - arrived, c_waiting, &charge) ||
      __builtin_add_overflow(cost, charge, &total) || total == unreached)
    walk_cost_overflow(criterion, "a walk's cost plus its waiting charge");
  return total;
}

// Phase A's edges: arrive(head, cost) for each edge of the source (local
// index source_local) at the step, in file order, each costing `charge`
// more (the span term; modulo 2^32, as the costs wrap).
template <bool PerEdge, class Arrive>
inline __attribute__((always_inline)) void for_source_edges(const StepView& s,
                                                            std::uint32_t source_local,
                                                            unsigned charge, Arrive&& arrive) {
  const std::uint32_t last = s.edge_begin[source_local + 1];
  for (std::uint32_t e = s.edge_begin[source_local]; e < last; ++e)
    arrive(s.head[e], static_cast<int>(static_cast<unsigned>(s.cost<PerEdge>(e)) + charge));
}

// After a phase that skipped the edges whose sum left the cost range: the
// sums of tail i's edges leaving at cost d again, which raises the error
// at the first such edge, in the order the old search met it.
template <bool PerEdge>
inline void replay_edge_sums(const char* criterion, const StepView& s, std::uint32_t i, int d) {
  const std::uint32_t last = s.edge_begin[i + 1];
  for (std::uint32_t e = s.edge_begin[i]; e < last; ++e) edge_sum(criterion, d, s.cost<PerEdge>(e));
}

// What leaving the source at `time` adds to each of its edges' costs (the
// span term of the criteria that count one; modulo 2^32, as the costs wrap).
inline unsigned source_charge(const Workspace& w, int time) {
  return static_cast<unsigned>(w.span) *
         static_cast<unsigned>(static_cast<long long>(w.graph.t_last) - time);
}

// v = n copies of value, in storage advised for huge pages when it must grow.
template <typename T>
void assign_huge(std::vector<T>& v, std::size_t n, const T& value) {
  if (v.capacity() < n) {
    fresh(v, n, value);
  } else {
    v.assign(n, value);
  }
}


// A set of local indices below n, taken smallest first: a bit per index.
// Up to tuning::id_set_flat_up_to indices the lowest word that may hold a bit is kept (a step's
// turns mostly come in id order); above, a bit per nonzero word one level
// up, on three levels (the top one scanned). Every bit is clear again once
// the set is empty.
class IdSet {
 public:
  // Words for indices below n.
  static std::size_t words(std::size_t n) { return count(n, 6) + count(n, 12) + count(n, 18); }
  IdSet(std::uint64_t* bits, std::size_t capacity, std::size_t n)
      : w0_(bits), w1_(bits + count(capacity, 6)), w2_(w1_ + count(capacity, 12)),
        n0_(count(n, 6)), n2_(count(n, 18)), flat_(n <= tuning::id_set_flat_up_to) {}
  void insert(std::uint32_t j) {
    w0_[j >> 6] |= std::uint64_t{1} << (j & 63);
    if (flat_) {
      low_ = std::min<std::size_t>(low_, j >> 6);
      return;
    }
    w1_[j >> 12] |= std::uint64_t{1} << ((j >> 6) & 63);
    w2_[j >> 18] |= std::uint64_t{1} << ((j >> 12) & 63);
  }
  bool pop_min(std::uint32_t& j) {
    if (flat_) {
      while (low_ < n0_ && w0_[low_] == 0) ++low_;
      if (low_ == n0_) return false;
      std::uint64_t& word = w0_[low_];
      j = static_cast<std::uint32_t>((low_ << 6) | static_cast<std::size_t>(__builtin_ctzll(word)));
      word &= word - 1;
      return true;
    }
    std::size_t a = 0;
    while (a < n2_ && w2_[a] == 0) ++a;
    if (a == n2_) return false;
    const std::size_t b = (a << 6) | static_cast<std::size_t>(__builtin_ctzll(w2_[a]));
    const std::size_t c = (b << 6) | static_cast<std::size_t>(__builtin_ctzll(w1_[b]));
    j = static_cast<std::uint32_t>((c << 6) | static_cast<std::size_t>(__builtin_ctzll(w0_[c])));
    // The lowest bit of each level is the one just found.
    w0_[c] &= w0_[c] - 1;
    if (w0_[c] == 0) {
      w1_[b] &= w1_[b] - 1;
      if (w1_[b] == 0) w2_[a] &= w2_[a] - 1;
    }
    return true;
  }

 private:
  static std::size_t count(std::size_t n, unsigned shift) {
    return (n + (std::size_t{1} << shift) - 1) >> shift;
  }
  std::uint64_t* w0_;
  std::uint64_t* w1_;
  std::uint64_t* w2_;
  std::size_t n0_;
  std::size_t n2_;
  bool flat_;
  std::size_t low_ = 0;
};

// A step's work list of local tails, first in first out, each at most
// once in it (the caller keeps the marks), in a ring of one slot more
// than the step has tails.
struct WorkRing {
  std::uint32_t* slot;
  std::uint32_t ring;
  std::uint32_t head = 0;
  std::uint32_t size = 0;

  WorkRing(std::uint32_t* slots, std::uint32_t tails) : slot(slots), ring(tails + 1) {}
  bool empty() const { return size == 0; }
  std::uint32_t pop() {
    const std::uint32_t i = slot[head];
    head = head + 1 == ring ? 0 : head + 1;
    --size;
    return i;
  }
  void push(std::uint32_t j) {
    std::uint32_t at = head + size;
    if (at >= ring) at -= ring;
    slot[at] = j;
    ++size;
  }
};

// Whether a vertex's label (a, k), reached at a with cost k, leaves no
// cheaper than a new label of `cost` at `time`, with waiting charged to
// now where `waiting`. In 64 bits: (2^32 - 1) steps of at most 2^31 - 1
// each, plus a label cost, stay below 2^63.
inline __attribute__((always_inline)) bool no_cheaper(int a, int k, int time, int cost, bool waiting,
                                                  long long c_waiting) {
  if (waiting) return k + (static_cast<long long>(time) - a) * c_waiting >= cost;
  return k >= cost;
}

}  // namespace label_detail

// Keeps only labels that may still be the cheapest way to leave x, then adds
// (time, cost). Labels are removed from the back while they are no cheaper
// (with waiting charged to now, under minwait at input vertices); the
// key by which they are compared (the cost, or cost - arrival * c_waiting)
// is strictly increasing from front to back, so the front is removed exactly
// when it is no cheaper, and only then the new label becomes the front.
template <bool Expiring, class Slot>
inline __attribute__((always_inline)) void LabelSearch::store_label(const Workspace& w,
                                                                    const Criterion& c, Slot& v,
                                                                    std::uint32_t x, int time,
                                                                    int cost) {
  const Graph& g = w.graph;
  const int c_waiting = w.weights.c_waiting;
  const bool waiting = c.minwait && x < static_cast<std::uint32_t>(g.original_V);
  auto no_cheaper = [&](int a, int k) {
    return label_detail::no_cheaper(a, k, time, cost, waiting, c_waiting);
  };
  if (!Expiring) {
    if (v.front_cost == label_detail::unreached || no_cheaper(v.front_time, v.front_cost)) {
      v.front_time = time;
      v.front_cost = cost;
    }
    live_until_ = LLONG_MAX;
    return;
  }
  const long long last = store_.store(x, time, cost, no_cheaper, v);
  live_until_ = std::max(live_until_, last);
}


template <class Kind, bool Expiring, bool PerEdge>
LabelSearch::Step LabelSearch::instance_of(const Criterion& c) {
  return with_fold(c, [](auto fold) {
    return Kind::template of<Expiring, PerEdge, decltype(fold)::value>();
  });
}

template <class Kind>
LabelSearch::Step LabelSearch::instance_for(const Criterion& c, bool expiring, bool per_edge) {
  if (expiring) return per_edge ? instance_of<Kind, true, true>(c) : instance_of<Kind, true, false>(c);
  return per_edge ? instance_of<Kind, false, true>(c) : instance_of<Kind, false, false>(c);
}


// A general step's state (with or without walk records) and the phases of
// the step both kinds run alike: leaving the source (phase A), waking the
// tails (phase B), settling the arrivals (phase D) and clearing the local
// arrays. Every function is inlined into the step, so that the state lives
// in registers as the locals of one function would.
template <bool Expiring, bool PerEdge, Fold F, bool Wide>
struct LabelSearch::StepContext {
  using Slot = std::conditional_t<Wide, WideVertex, Vertex>;
  static constexpr bool per_edge = PerEdge;
  LabelSearch& search;
  label_detail::StepLocals& locals;
  Workspace& w;
  const Criterion& c;
  const Graph& g;
  const StepLayout& L;
  const label_detail::StepView view;
  const std::size_t step;
  const int time;
  const int source;
  const std::uint32_t source_id;
  const std::uint32_t* const vx;
  const std::uint32_t nv;
  const std::uint32_t nt;
  const std::uint32_t* const edge_begin;
  const std::uint32_t* const head;
  const std::int32_t* const edge_cost;
  const std::vector<long long>& dwell_time;
  label_detail::Local* const local;
  Slot* const vertex;
  const std::uint8_t* const chain;
  // The next step's vertices, fetched while this one runs.
  NextStepFetch next;
  // Vertices reached at this step, each once: at most nv, and one slot
  // more for an unconditional write.
  std::uint32_t* const nodes;
  std::uint32_t n_nodes = 0;
  // The source, when it comes up again in phase C, has already spent its
  // edges in phase A unless this is its last step with edges.
  const bool source_expands;
  // The source's place among the step's tails, if it is one (nv if not:
  // as a head only it is settled like any vertex); it starts from its value
  // so far.
  const bool source_is_tail;
  const std::uint32_t source_local;
  // Whether a stored label may still be usable.
  const bool live;
  // Strict walks: the step's arrivals get no leaving cost at it.
  const bool strict;
  // Edge costs: an edge of the source costs span * (t_last - time) more,
  // taken modulo 2^32 as the costs are kept: exact wherever it is used,
  // since the cost check passed for every edge.
  const unsigned source_charge;
  const int constant_cost;
  bool overflow = false;  // of a direct relaxation in phase B, raised after it

  LINDRAK_INLINE StepContext(LabelSearch& s, label_detail::StepLocals& room, Workspace& work,
                             const Criterion& criterion, std::size_t at, int from)
      : search(s), locals(room), w(work), c(criterion), g(work.graph), L(g.steps), view(g, at), step(at),
        time(g.timestamps[at]), source(from), source_id(static_cast<std::uint32_t>(from)),
        vx(L.vertex.data() + L.vertex_begin[at]), nv(L.vertex_count(at)), nt(L.tail_count(at)),
        edge_begin(L.edge_begin.data() + L.tail_begin[at]), head(L.head.data()),
        edge_cost(L.cost.data()), dwell_time(g.dwell_time), local(room.local.data()),
        vertex(slots(s)), chain(L.chain.data() + L.tail_begin[at]),
        next{vx + nv, L.next_vertices_end(at)},
        nodes(s.nodes_.data()), source_expands(at == s.source_last_),
        source_is_tail(s.source_place(at, nv) != nv), source_local(s.source_place(at, nv)),
        live(time <= s.live_until_),
        strict(s.strict_),
        source_charge(label_detail::source_charge(work, time)),
        constant_cost(L.constant_cost) {
    // Every local entry is clear at the start of a step (finish_step clears
    // what it set): a step costs what it touches, not the number of its
    // vertices. Only tails keep a leaving cost: a head that is no tail
    // leaves nothing at this step.
    room.touched.clear();
    if (source_is_tail) set_dist(source_local, label_detail::saturate(value(source_id)));
  }

  static LINDRAK_INLINE Slot* slots(LabelSearch& s) {
    if constexpr (Wide) {
      return s.wide_.data();
    } else {
      return s.vertex_.data();
    }
  }
  LINDRAK_INLINE long long& value(std::uint32_t x) const {
    if constexpr (Wide) {
      return vertex[x].opt;
    } else {
      return search.opt_[x];
    }
  }

  LINDRAK_INLINE void fetch_ahead() { next.some(vertex); }
  LINDRAK_INLINE void set_dist(std::uint32_t j, int d) {
    if (local[j].dist == label_detail::unreached) locals.touched.push_back(j);
    local[j].dist = d;
  }
  LINDRAK_INLINE int cost(bool of_source, std::uint32_t e) const {
    const int o = PerEdge ? edge_cost[e] : constant_cost;
    return of_source ? static_cast<int>(static_cast<unsigned>(o) + source_charge) : o;
  }

  // True when x holds a usable label (then its front); labels whose dwell
  // time has run out are dropped on the way.
  LINDRAK_INLINE bool usable_front(std::uint32_t x) {
    Slot& v = vertex[x];
    if (v.front_cost == label_detail::unreached) return false;
    if (!Expiring || search.store_.front_lasts(x, time, v)) return true;
    if (search.store_.renew_front(x, time, v)) return true;
    v.front_cost = label_detail::unreached;
    return false;
  }
  // Cost of leaving x now from its front label: waiting is charged per
  // stored-time unit at the input's own vertices.
  LINDRAK_INLINE int leave_cost(std::uint32_t x) const {
    const Slot& v = vertex[x];
    if (!c.minwait || x >= static_cast<std::uint32_t>(g.original_V)) return v.front_cost;
    return label_detail::waiting_leave_cost(w.criterion, v.front_cost, v.front_time, time,
                                            w.weights.c_waiting);
  }

  // Phase A: leave the source. Of several edges to one vertex at this step
  // the cheapest decides, together with a usable label when `cheapest`.
  // With records a first arrival is the source's (gap -1: it wins on equal
  // costs), and leave_time holds the arrival step of each tail's leaving label.
  template <bool Records, class Push>
  LINDRAK_INLINE void relax_source(Push& push) {
    if (!source_is_tail) return;
    int* const leave_time = locals.leave_time.data();
    label_detail::for_source_edges<PerEdge>(view, source_local, source_charge, [&](std::uint32_t j,
                                                                                 int o) {
      label_detail::Local& h = local[j];
      if (h.cost == label_detail::unreached) {
        int leave = o;
        int arrived = time;
        if (c.cheapest && usable_front(vx[j])) {
          const int via_label = leave_cost(vx[j]);
          if (via_label < o) {
            leave = via_label;
            if (Records) arrived = vertex[vx[j]].front_time;
          }
        }
        if (!strict) {
          if (j < nt) set_dist(j, leave);
          push(leave, j);
        }
        h.cost = o;
        if (Records) {
          h.from = source;
          h.from_time = time;
          h.gap = -1;
          h.key = 0;
        }
        nodes[n_nodes++] = j;
        if (Records) leave_time[j] = arrived;
      } else {
        if (o < h.cost) h.cost = o;
        if (!strict && j < nt && o < h.dist) {
          set_dist(j, o);
          push(o, j);
          if (Records) leave_time[j] = time;
        }
      }
    });
  }

  // Wakes tail j if it holds a usable label: with `direct` it relaxes its
  // edges at once (relax_direct(j, x, leave)), else it gets its leaving
  // cost and its key.
  template <bool Records, class Push, class Direct>
  LINDRAK_INLINE void wake(std::uint32_t j, bool direct, Push& push, Direct& relax_direct) {
    const std::uint32_t x = vx[j];
    if (x == source_id || local[j].dist != label_detail::unreached || !usable_front(x)) return;
    const int leave = leave_cost(x);
    if (direct) {
      relax_direct(j, x, leave);
      return;
    }
    set_dist(j, leave);
    push(leave, j);
    if (Records) locals.leave_time[j] = vertex[x].front_time;
  }
  // The edges of woken tail j leaving for `leave`, arrive(head, sum) for
  // each; a sum out of range is raised after phase B.
  template <class Arrive>
  LINDRAK_INLINE void relax_edges(std::uint32_t j, int leave, Arrive&& arrive) {
    const std::uint32_t last = edge_begin[j + 1];
    for (std::uint32_t e = edge_begin[j]; e < last; ++e) {
      int s = 0;
      if (!label_detail::edge_sum_fits(leave, cost(false, e), s)) {
        overflow = true;
        continue;
      }
      arrive(head[e], s);
    }
  }

  // Phase B: wake(j) for the step's other tails that hold a usable label.
  // Their state lies anywhere in memory; fetching ahead keeps several of
  // those loads in flight. When every stored label has run out there is
  // nothing to wake, and a step touches no vertex's state but the source's
  // heads. As in the queue's order, a waiting charge's overflow here comes
  // before any edge sum's.
  template <class Wake>
  LINDRAK_INLINE void wake_tails(Wake&& wake_one) {
    LabelStore& store = search.store_;
    if (Expiring && live && store.live_count() * tuning::live_lookup_ratio < nt) {
      // Few vertices hold labels that may still be usable: look each up
      // among the step's tails (sorted by id) instead of reading every
      // tail's state. The order of the wakes does not matter; their keys
      // are sorted after.
      store.for_each_live(time, [&](std::uint32_t x) {
        const std::uint32_t* at = std::lower_bound(vx, vx + nt, x);
        if (at != vx + nt && *at == x) wake_one(static_cast<std::uint32_t>(at - vx));
      });
    } else if (live) {
      for (std::uint32_t j = 0; j < nt; ++j) {
        fetch_listed_ahead(vertex, vx, j, nt);
        fetch_ahead();
        wake_one(j);
      }
    }
    if (overflow) label_detail::walk_cost_overflow(w.criterion, "the sum of a walk's edge costs");
  }

  // Phase D: settle the cheapest arrival of every vertex reached now; with
  // records each arrival is recorded, and the one that sets the value is
  // kept for backtracking.
  // The fold, inlined.
  LINDRAK_INLINE long long fold(long long opt, int cst) const {
    return FoldTraits<F>::value(opt, cst, time, g.t_last, w.weights);
  }

  template <bool Records>
  LINDRAK_INLINE void settle() {
    // Where a value only gets better with a cheaper arrival at a later step
    // (all but the linear combination), it is at least as good as that of
    // every label the vertex ever held, each an earlier arrival: it can
    // change only by an arrival cheaper than the front (even one that ran
    // out since, or is stale). Only those arrivals read the value, after the
    // step's fronts, their loads started together. A fold of every arrival
    // (the linear combination's) folds in place, its value beside the front.
    constexpr bool deferred = !FoldTraits<F>::every_arrival;
    static_assert(deferred != Wide, "the values folded in place are kept beside the fronts");
    std::vector<Record>& backtracking_opt = w.backtracking_opt;
    std::vector<long long>& f_time = w.f_time;
    std::uint64_t* reached = search.reached_.data();
    label_detail::Deferred* const later = locals.deferred.data();
    std::uint32_t n_later = 0;
    for (std::size_t k = 0; k < n_nodes; ++k) {
      fetch_mapped_ahead(vertex, vx, nodes, k, n_nodes);
      if (Records && !deferred) fetch_mapped_ahead<true>(backtracking_opt.data(), vx, nodes, k, n_nodes);
      if (Expiring) search.store_.fetch_ahead(vx, nodes, k, n_nodes);
      fetch_ahead();
      const label_detail::Local& h = local[nodes[k]];
      const std::uint32_t x = vx[nodes[k]];
      const int cst = h.cost;
      if (deferred) {
        if (cst < vertex[x].front_cost) {
          fetch_entry<true>(&value(x), 0);
          if (Records) fetch_entry<true>(backtracking_opt.data(), x);
          later[n_later++] = label_detail::Deferred{x, cst, h.from, h.from_time};
        }
      } else if (Records) {
        long long& opt = value(x);
        const long long r = fold(opt, cst);
        if (r != opt) {
          opt = r;
          backtracking_opt[x] = Record(time, h.from, h.from_time);
        }
      } else {
        long long& opt = value(x);
        opt = fold(opt, cst);
      }
      if (Records) w.predecessor.append(x, Record(time, h.from, h.from_time));
      const std::uint64_t bit = std::uint64_t{1} << (x % 64);
      if ((reached[x / 64] & bit) == 0) {
        reached[x / 64] |= bit;
        f_time[x] = time;
        search.settled_.push_back(x);
      }
      search.template store_label<Expiring>(w, c, vertex[x], x, time, cst);
    }
    for (std::uint32_t k = 0; k < n_later; ++k) {
      const label_detail::Deferred& d = later[k];
      long long& opt = value(d.x);
      const long long r = fold(opt, d.cost);
      if (Records && r != opt) backtracking_opt[d.x] = Record(time, d.from, d.from_time);
      opt = r;
    }
  }

  // After a phase C that skipped the sums out of range: every woken tail's
  // sums again but the source's (see replay_edge_sums).
  LINDRAK_INLINE void replay_overflow() const {
    for (const std::uint32_t i : locals.touched)
      if (i != source_local) label_detail::replay_edge_sums<PerEdge>(w.criterion, view, i, local[i].dist);
  }

  // Clears what the step set in the local arrays.
  LINDRAK_INLINE void finish_step() {
    for (const std::uint32_t j : locals.touched) {
      local[j].dist = label_detail::unreached;
      local[j].improved = -1;
    }
    for (std::uint32_t k = 0; k < n_nodes; ++k) local[nodes[k]].cost = label_detail::unreached;
  }
};

