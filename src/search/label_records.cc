// The label-setting step with walk records.
#include "search/label_setting.h"

#include "search/label_steps.h"

using namespace label_detail;

// Phase D where no label runs out: the same values, records and fronts as
// the shared settle, with each value beside its front, folded in place, and
// what is read at every arrival held in locals (a record's store would make
// the compiler load each again). A vertex holds a front label from its
// first settle on, so a first reach is one without a front, but for the
// source (reached from the start, without a label).
template <Fold F, class Context>
LINDRAK_INLINE void RecordsStep::settle_lasting(LabelSearch& search, Context& st) {
  // Unless the fold takes every arrival, only an arrival cheaper than the
  // front can change a value (see settle).
  constexpr bool any_arrival = FoldTraits<F>::every_arrival;
  // Values apart from the fronts are folded after the step's fronts are
  // read, their loads started together.
  constexpr bool apart = std::is_same<typename Context::Slot, LabelSearch::Vertex>::value;
  static_assert(!(apart && any_arrival), "the values folded at every arrival lie beside the fronts");
  Deferred* const later = locals_.deferred.data();
  std::uint32_t n_later = 0;
  Workspace& w = st.w;
  const int time = st.time;
  const std::uint32_t* const vx = st.vx;
  const Local* const local = st.local;
  const std::uint32_t* const nodes = st.nodes;
  const std::size_t n_nodes = st.n_nodes;
  auto* const vertex = st.vertex;
  Record* const backtracking_opt = w.backtracking_opt.data();
  long long* const f_time = w.f_time.data();
  RecordStore& store = w.predecessor;
  const std::uint32_t source_id = st.source_id;
  const std::uint32_t preset_source = search.source_steps_.empty() ? ~std::uint32_t{0} : source_id;
  // Waiting is charged at the input's own vertices only.
  const std::uint32_t waiting_below =
      st.c.minwait ? static_cast<std::uint32_t>(st.g.original_V) : 0;
  const long long c_waiting = w.weights.c_waiting;
  for (std::size_t k = 0; k < n_nodes; ++k) {
    fetch_mapped_ahead<true>(vertex, vx, nodes, k, n_nodes);
    if (any_arrival) fetch_mapped_ahead<true>(backtracking_opt, vx, nodes, k, n_nodes);
    st.fetch_ahead();
    const Local& h = local[nodes[k]];
    const std::uint32_t x = vx[nodes[k]];
    const int cst = h.cost;
    const int from = h.from;
    const int from_time = h.from_time;
    auto& v = vertex[x];
    const int front_cost = v.front_cost;
    const int front_time = v.front_time;
    if (apart) {
      if (cst < front_cost) {
        fetch_entry<true>(&st.value(x), 0);
        fetch_entry<true>(backtracking_opt, x);
        later[n_later++] = Deferred{x, cst, from, from_time};
      }
    } else if (any_arrival || cst < front_cost) {
      const long long opt = st.value(x);
      const long long r = st.fold(opt, cst);
      if (r != opt) {
        st.value(x) = r;
        backtracking_opt[x] = Record(time, from, from_time);
      }
    }
    if (front_cost == unreached && x != preset_source) {
      f_time[x] = time;
      search.settled_.push_back(x);
    }
    // store_label without lists: the arrival becomes the front where the
    // front is no cheaper (waiting charged to now).
    if (front_cost == unreached ||
        no_cheaper(front_time, front_cost, time, cst, x < waiting_below, c_waiting)) {
      v.front_time = time;
      v.front_cost = cst;
    }
    store.append(x, Record(time, from, from_time));
  }
  if (n_nodes > 0) search.live_until_ = LLONG_MAX;
  for (std::uint32_t k = 0; k < n_later; ++k) {
    const Deferred& d = later[k];
    long long& opt = st.value(d.x);
    const long long r = st.fold(opt, d.cost);
    if (r != opt) backtracking_opt[d.x] = Record(time, d.from, d.from_time);
    opt = r;
  }
}

// The same phases and the same values, records and errors as a phase C
// that is a Dijkstra with a (cost, vertex id) heap. That heap is kept for
// the steps that need it (the source's last step, where it relaxes again,
// and steps with both zero and positive edge costs); elsewhere the order
// of phase C is found without a heap:
//  - a step without edges among its tails (the source none of them): each
//    woken tail relaxes its edges at once. No tail's cost changes after its
//    wake, so the heap would have taken the tails in (cost, id) order, and
//    a head keeps the least (arrival cost, tail cost, tail id).
//  - every edge cost of the step's other tails positive (the source spent
//    its edges in phase A): then a turn never puts a key below its own into
//    the heap, its turns come in (cost, id) order, and a head keeps its
//    arrival with the least (cost, tail key) whatever the order in which
//    tails relax. A work list finds the least costs.
//  - every such edge cost zero: an arrival costs what its tail does, so
//    the heads of one arrival cost hear only from tails of that cost, and
//    the heap's order among tails of one cost is all that counts: the tails
//    that had it before phase C by id, a tail that gets it from another one
//    as soon as no tail of a smaller id waits. Taking every tail by id,
//    whatever its cost, and a tail that got cheaper as soon as its id is the
//    least waiting gives that order for every cost at once; a tail taken
//    before its cost is final relaxes again, and its earlier arrivals all
//    cost more than its later ones.
// Phase A's arrivals come first in any order, as they did.
template <bool Expiring, bool PerEdge, Fold F>
void RecordsStep::step(LabelSearch& search, Workspace& w, const Criterion& c, std::size_t step,
                       int source) {
  // A fold of every arrival keeps its values beside the fronts.
  constexpr bool every = FoldTraits<F>::every_arrival;
  if constexpr (Expiring || every) {
    step_as<Expiring, PerEdge, F, every>(search, w, c, step, source);
  } else if (search.wide_values_) {
    step_as<Expiring, PerEdge, F, true>(search, w, c, step, source);
  } else {
    step_as<Expiring, PerEdge, F, false>(search, w, c, step, source);
  }
}

// The arrival of h to tail `from` (its leaving label at from_time) where
// `better`, else kept, in one selected 64-bit store: whether an arrival is
// better is no pattern a predictor learns.
LINDRAK_INLINE void set_arrival(Local& h, bool better, int from, int from_time) {
  static_assert(offsetof(Local, from_time) == offsetof(Local, from) + sizeof(int),
                "from and from_time are stored as one word");
  std::uint64_t was = 0;
  std::memcpy(&was, &h.from, sizeof was);
  const std::uint64_t now = static_cast<std::uint32_t>(from) |
                            static_cast<std::uint64_t>(static_cast<std::uint32_t>(from_time)) << 32;
  const std::uint64_t pick = better ? now : was;
  std::memcpy(&h.from, &pick, sizeof pick);
}

// An arrival at local vertex j from tail `from` (its leaving label at
// from_time) for s, kept if it is the least (cost, tail key) so far;
// phase A's arrivals (gap -1) win on equal costs. A first arrival is
// listed in nodes.
LINDRAK_INLINE void arrive_by_key(Local* local, std::uint32_t* nodes, std::uint32_t& n_nodes,
                                  std::uint32_t j, int s, int from, int from_time,
                                  std::uint64_t key) {
  Local& h = local[j];
  const int before = h.cost;
  // Most arrivals cost more than the head's cheapest: those change nothing.
  if (s > before) return;
  nodes[n_nodes] = j;
  n_nodes += before == unreached ? 1 : 0;
  if (s == before && (h.gap < 0 || key >= h.key)) return;
  h.cost = s;
  set_arrival(h, true, from, from_time);
  h.gap = 0;
  h.key = key;
}

// How phase C takes its turns, as far as the step's layout tells before
// phase B. A step where no stored label is usable and the source is no
// tail relaxes nothing in phases B and C.
template <class Context>
LINDRAK_INLINE RecordsStep::Order RecordsStep::order_of(const Context& st) {
  if (st.strict || (!st.source_is_tail && (!st.live || !any_chain(st.chain, st.nt))))
    return Order::direct;
  if (!st.source_expands && !Context::per_edge) {
    if (st.constant_cost > 0) return Order::by_key;
    if (st.constant_cost == 0) return Order::by_id;
  }
  return Order::heap;
}

// Edge costs of their own, looked at after phase B and only when many
// tails have a cost: a step that wakes few keeps the heap (its keys are
// kept until then), and costs no pass over all its edges.
template <class Context>
LINDRAK_INLINE RecordsStep::Order RecordsStep::order_by_edge_costs(const Context& st) const {
  if (locals_.touched.size() * 8 < st.nt) return Order::heap;
  // The edge costs of the tails that relax in phase C (in locals, so that
  // the loop is vectorized).
  int lo = INT_MAX;
  int hi = INT_MIN;
  auto scan = [&](std::uint32_t from, std::uint32_t to) {
    const std::int32_t* e = st.edge_cost + st.edge_begin[from];
    const std::int32_t* const end = st.edge_cost + st.edge_begin[to];
    int l = lo;
    int h = hi;
    for (; e != end; ++e) {
      l = std::min(l, *e);
      h = std::max(h, *e);
    }
    lo = l;
    hi = h;
  };
  if (st.source_is_tail) {
    scan(0, st.source_local);
    scan(st.source_local + 1, st.nt);
  } else {
    scan(0, st.nt);
  }
  if (lo > 0) return Order::by_key;
  if (hi == 0) return Order::by_id;
  return Order::heap;
}

// One step, phases A to D in order, phase C in the orders the comment
// above names, each a function of its own, inlined, loading the step's
// fields into its own locals. Split so, the step takes 0.4-1.5 % more
// instructions than written out whole (with -p on one SFHH source: linear
// 144.2 -> 146.4 M, hopcount 120.9 -> 121.9 M), in times within the noise
// (bench/README.md, "The label steps in classes of their own").
template <bool Expiring, bool PerEdge, Fold F, bool Wide>
void RecordsStep::step_as(LabelSearch& search, Workspace& w, const Criterion& c, std::size_t step,
                          int source) {
  LabelSearch::StepContext<Expiring, PerEdge, F, Wide> st(search, locals_, w, c, step, source);
  const std::uint32_t nt = st.nt;
  const std::uint8_t* const chain = st.chain;
  Local* const local = st.local;
  std::uint32_t* const nodes = st.nodes;
  initial_.clear();
  heap_.clear();

  Order order = order_of(st);
  const bool costs_later = PerEdge && order == Order::heap && !st.source_expands;
  // Only the heap order needs keys; phases A and B push none but the
  // initial ones.
  auto push = [&](int d, std::uint32_t j) {
    if (order != Order::heap || j >= nt || chain[j] == 0) return;
    initial_.push_back(key_of(d, j));
  };
  // The vertices reached so far, in a local: a member of st would be
  // stored and loaded again with every edge.
  std::uint32_t n_nodes = 0;

  st.template relax_source<true>(push);
  n_nodes = st.n_nodes;

  // Phase B: wake the step's other tails that hold a usable label (inlined:
  // it runs for every tail of a step).
  auto relax_direct = [&](std::uint32_t j, std::uint32_t x, int leave) {
    const int from_time = st.vertex[x].front_time;
    if constexpr (!Expiring && !PerEdge) {
      // Tails wake in index order here, and an arrival costs its tail's
      // leaving cost plus the one edge cost: of equal arrivals the first
      // has the least tail key.
      st.relax_edges(j, leave, [&](std::uint32_t y, int s) {
        Local& h = local[y];
        const int before = h.cost;
        if (s >= before) return;
        nodes[n_nodes] = y;
        n_nodes += before == unreached ? 1 : 0;
        h.cost = s;
        set_arrival(h, true, static_cast<int>(x), from_time);
      });
    } else {
      const std::uint64_t key = key_of(leave, j);
      st.relax_edges(j, leave, [&](std::uint32_t y, int s) {
        arrive_by_key(local, nodes, n_nodes, y, s, static_cast<int>(x), from_time, key);
      });
    }
  };
  const bool direct = order == Order::direct;
  st.wake_tails([&](std::uint32_t j) __attribute__((always_inline)) {
    st.template wake<true>(j, direct, push, relax_direct);
  });
  if (costs_later) order = order_by_edge_costs(st);

  // Phase C.
  if (order == Order::by_key) {
    by_key(st, n_nodes);
  } else if (order == Order::by_id) {
    by_id(st, n_nodes);
  } else if (order == Order::heap) {
    by_heap(st, n_nodes);
    after_turns(st, n_nodes);
  }

  st.n_nodes = n_nodes;
  if constexpr (Expiring) {
    st.template settle<true>();
  } else {
    settle_lasting<F>(search, st);
  }
  st.finish_step();
}

// What the phase functions read of the step, copied into locals of their
// own by a structured binding (see "Phases as functions" in label_steps.h).
struct PhaseArrays {
  Local* local;
  std::uint32_t* nodes;
  const std::uint32_t* edge_begin;
  const std::uint32_t* head;
  const std::int32_t* edge_cost;
  const std::uint8_t* chain;
  const std::uint32_t* vx;
  int* leave_time;
  std::uint32_t nv;
  std::uint32_t nt;
  std::uint32_t source_local;
  std::uint32_t source_id;
  int time;
  int constant_cost;
  bool source_expands;
  const char* criterion;
};
template <class Context>
LINDRAK_INLINE PhaseArrays arrays_of(const Context& st, int* leave_time) {
  return {st.local,        st.nodes,     st.edge_begin, st.head,          st.edge_cost,
          st.chain,        st.vx,        leave_time,    st.nv,            st.nt,
          st.source_local, st.source_id, st.time,       st.constant_cost, st.source_expands,
          st.w.criterion};
}

// An arrival at s lowers tail j's leaving cost: it relaxes again.
template <class Context>
LINDRAK_INLINE void RecordsStep::lower_tail(Context& st, const TailsOfStep& t, std::uint32_t j,
                                            Local& h, int s) {
  if (j < t.nt && s < h.dist) {
    t.leave_time[j] = t.time;
    st.set_dist(j, s);
    if (j != t.source_local && h.improved < 0) {
      h.improved = 0;
      waiting_.push_back(j);
    }
  }
}

// Phase C by a work list: each tail relaxes with a cost, and again whenever
// its cost falls, so its last relaxation is from its final cost. Only sums
// of final costs may raise an overflow.
template <class Context>
LINDRAK_INLINE void RecordsStep::by_key(Context& st, std::uint32_t& n_nodes) {
  Local* const local = st.local;
  waiting_.clear();
  for (const std::uint32_t i : locals_.touched) {
    if (i == st.source_local) continue;
    local[i].improved = 0;
    waiting_.push_back(i);
  }
  // Its scans go over every vertex of the step: worth it where the step
  // has more edges than vertices.
  const bool overflowed = !Context::per_edge && st.edge_begin[st.nt] - st.edge_begin[0] >= st.nv
                              ? by_key_of_same_cost(st, n_nodes)
                              : by_key_per_edge(st, n_nodes);
  if (overflowed) st.replay_overflow();
}

// by_key where every edge costs the same c > 0: an arrival from a tail with
// key (d, i) costs s = d + c, and the least (cost, tail key) is the least
// (s, i): a head keeps that alone, as one key, its cost and tail taken from
// it after the loop. A head without an arrival has the key of all ones. A
// source arrival at cost o (phase A's, the only ones so far) takes the key
// just below (o, 0), which wins every tie and loses to a cheaper arrival;
// its cost and tail stay as phase A set them. True where a sum left the
// cost range.
template <class Context>
LINDRAK_INLINE bool RecordsStep::by_key_of_same_cost(Context& st, std::uint32_t& n_nodes) {
  const auto [local, nodes, edge_begin, head, edge_cost, chain, vx, leave_time, nv, nt, source_local,
              source_id, time, constant_cost, source_expands, criterion] =
      arrays_of(st, locals_.leave_time.data());
  const TailsOfStep tails{nt, time, source_local, leave_time};
  bool overflowed = false;
  constexpr std::uint32_t of_source = ~std::uint32_t{0};
  for (std::uint32_t j = 0; j < nv; ++j) local[j].key = ~std::uint64_t{0};
  for (std::uint32_t k = 0; k < n_nodes; ++k) {
    Local& h = local[nodes[k]];
    h.key = key_of(h.cost, 0) - 1;
  }
  for (std::size_t next = 0; next < waiting_.size(); ++next) {
    const std::uint32_t i = waiting_[next];
    local[i].improved = -1;
    const int d = local[i].dist;
    const std::uint32_t last = edge_begin[i + 1];
    int s = 0;
    if (!edge_sum_fits(d, constant_cost, s)) {
      overflowed = overflowed || edge_begin[i] != last;
      continue;
    }
    const std::uint64_t key = key_of(s, i);
    for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
      const std::uint32_t j = head[e];
      Local& h = local[j];
      const std::uint64_t was = h.key;
      h.key = key < was ? key : was;
      lower_tail(st, tails, j, h, s);
    }
  }
  // The vertices reached: a scan of the step's few vertices is cheaper
  // than listing them edge by edge. A tail's last relaxation is from its
  // final cost, with its final leaving label, and has its least key.
  n_nodes = 0;
  for (std::uint32_t j = 0; j < nv; ++j) {
    Local& h = local[j];
    const std::uint64_t key = h.key;
    if (key == ~std::uint64_t{0}) continue;
    nodes[n_nodes++] = j;
    const std::uint32_t i = static_cast<std::uint32_t>(key);
    if (i == of_source) continue;
    h.cost = cost_of(key);
    h.from = static_cast<int>(vx[i]);
    h.from_time = leave_time[i];
  }
  return overflowed;
}

// by_key edge by edge; true where a sum left the cost range.
template <class Context>
LINDRAK_INLINE bool RecordsStep::by_key_per_edge(Context& st, std::uint32_t& n_nodes) {
  const auto [local, nodes, edge_begin, head, edge_cost, chain, vx, leave_time, nv, nt, source_local,
              source_id, time, constant_cost, source_expands, criterion] =
      arrays_of(st, locals_.leave_time.data());
  constexpr bool PerEdge = Context::per_edge;
  const TailsOfStep tails{nt, time, source_local, leave_time};
  bool overflowed = false;
  for (std::size_t next = 0; next < waiting_.size(); ++next) {
    const std::uint32_t i = waiting_[next];
    local[i].improved = -1;
    const int d = local[i].dist;
    const std::uint64_t key = key_of(d, i);
    const int from = static_cast<int>(vx[i]);
    const int from_time = leave_time[i];
    // Named again: C++17 lambdas cannot capture structured bindings.
    const auto heads_local = local;
    const auto reached = nodes;
    const bool fits = relax_edges<PerEdge>(
        edge_begin[i], edge_begin[i + 1], d, head, edge_cost, constant_cost,
        [&](std::uint32_t j, int s) {
          Local& h = heads_local[j];
          // A tail's leaving cost is never above its cheapest arrival.
          if (s > h.cost) return;
          lower_tail(st, tails, j, h, s);
          arrive_by_key(heads_local, reached, n_nodes, j, s, from, from_time, key);
        });
    overflowed = overflowed || !fits;
  }
  return overflowed;
}

// Phase C where every edge cost is zero: the tails with a cost, taken
// smallest id first; a tail that gets cheaper is put back, also one
// already taken.
template <class Context>
LINDRAK_INLINE void RecordsStep::by_id(Context& st, std::uint32_t& n_nodes) {
  const auto [local, nodes, edge_begin, head, edge_cost, chain, vx, leave_time, nv, nt, source_local,
              source_id, time, constant_cost, source_expands, criterion] =
      arrays_of(st, locals_.leave_time.data());
  IdSet ready(ready_.data(), ready_size_, nt);
  for (const std::uint32_t i : locals_.touched) ready.insert(i);
  std::uint32_t i = 0;
  while (ready.pop_min(i)) {
    if (i == source_local) continue;
    const int d = local[i].dist;
    const int from = static_cast<int>(vx[i]);
    const int from_time = leave_time[i];
    const std::uint32_t last = edge_begin[i + 1];
    for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
      const std::uint32_t j = head[e];
      Local& h = local[j];
      // A tail's leaving cost is never above its cheapest arrival (both
      // fall together), so only a cheaper arrival can lower it.
      if (d >= h.cost) continue;
      nodes[n_nodes] = j;
      n_nodes += h.cost == unreached ? 1 : 0;
      h.cost = d;
      set_arrival(h, true, from, from_time);
      if (j < nt && d < h.dist) {
        leave_time[j] = time;
        st.set_dist(j, d);
        ready.insert(j);
      }
    }
  }
}

// Phase C by the heap: the chain tails' turns in (cost, id) order, the
// keys of phases A and B sorted, those of phase C in a heap; each turn is
// kept in turns_ for after_turns.
template <class Context>
LINDRAK_INLINE void RecordsStep::by_heap(Context& st, std::uint32_t& n_nodes) {
  const auto [local, nodes, edge_begin, head, edge_cost, chain, vx, leave_time, nv, nt, source_local,
              source_id, time, constant_cost, source_expands, criterion] =
      arrays_of(st, locals_.leave_time.data());
  const std::greater<std::uint64_t> later;
  turns_.clear();
  sort_keys(initial_, sort_buffer_);
  std::size_t next_initial = 0;
  for (;;) {
    std::uint64_t top;
    if (!heap_.empty() &&
        (next_initial == initial_.size() || heap_.front() < initial_[next_initial])) {
      std::pop_heap(heap_.begin(), heap_.end(), later);
      top = heap_.back();
      heap_.pop_back();
    } else if (next_initial < initial_.size()) {
      top = initial_[next_initial++];
    } else {
      break;
    }
    const std::uint32_t i = static_cast<std::uint32_t>(top);
    if (cost_of(top) != local[i].dist) continue;
    const bool of_source = vx[i] == source_id;
    if (of_source && !source_expands) continue;
    const int turn = static_cast<int>(turns_.size());
    turns_.push_back(top);
    const std::uint32_t first = edge_begin[i];
    const std::uint32_t last = edge_begin[i + 1];
    for (std::uint32_t e = first; e < last; ++e) {
      const int s = edge_sum(criterion, local[i].dist, st.cost(of_source, e));
      const std::uint32_t j = head[e];
      Local& h = local[j];
      if (j < nt && s < h.dist) {
        leave_time[j] = time;
        st.set_dist(j, s);
        h.improved = turn;
        if (chain[j] != 0) {
          heap_.push_back(key_of(s, j));
          std::push_heap(heap_.begin(), heap_.end(), later);
        }
      }
      if (s < h.cost) {
        if (h.cost == unreached) nodes[n_nodes++] = j;
        h.cost = s;
        h.from = static_cast<int>(vx[i]);
        h.from_time = leave_time[i];
        h.gap = turn;
        h.key = ~std::uint64_t{0};
      }
    }
  }
}

// After the heap's turns, the other tails with a cost. In the heap, such a
// tail would have come up just before the first chain turn after the one
// that gave it its cost whose key is larger (the turns' costs never
// decrease, so that turn is found by a binary search and a scan over turns
// of equal cost), and among tails before the same turn in key order. Their
// edges only reach heads that are no tails, whose arrival then goes to the
// cheapest edge, the earliest turn on equal costs.
template <class Context>
LINDRAK_INLINE void RecordsStep::after_turns(Context& st, std::uint32_t& n_nodes) {
  const auto [local, nodes, edge_begin, head, edge_cost, chain, vx, leave_time, nv, nt, source_local,
              source_id, time, constant_cost, source_expands, criterion] =
      arrays_of(st, locals_.leave_time.data());
  const std::size_t n_turns = turns_.size();
  for (const std::uint32_t i : locals_.touched) {
    if (chain[i] != 0 || local[i].dist == unreached) continue;
    // The source starts from its value without a turn of its own; it has one
    // only once a chain turn made it cheaper.
    const bool of_source = vx[i] == source_id;
    if (of_source && (!source_expands || local[i].improved < 0)) continue;
    const std::uint64_t key = key_of(local[i].dist, i);
    std::size_t q = static_cast<std::size_t>(local[i].improved + 1);
    if (q < n_turns) {
      q = static_cast<std::size_t>(
          std::lower_bound(
              turns_.begin() + static_cast<std::ptrdiff_t>(q), turns_.end(), key,
              [](std::uint64_t t, std::uint64_t k) { return (t >> 32) < (k >> 32); }) -
          turns_.begin());
      while (q < n_turns && (turns_[q] >> 32) == (key >> 32) && turns_[q] < key) ++q;
    }
    const int gap = static_cast<int>(q);
    const std::uint32_t first = edge_begin[i];
    const std::uint32_t last = edge_begin[i + 1];
    for (std::uint32_t e = first; e < last; ++e) {
      const int s = edge_sum(criterion, local[i].dist, st.cost(of_source, e));
      const std::uint32_t j = head[e];
      Local& h = local[j];
      if (h.cost == unreached) {
        nodes[n_nodes++] = j;
      } else if (s > h.cost || (s == h.cost && (gap > h.gap || (gap == h.gap && key > h.key)))) {
        continue;
      }
      h.cost = s;
      h.from = static_cast<int>(vx[i]);
      h.from_time = leave_time[i];
      h.gap = gap;
      h.key = key;
    }
  }
}

struct RecordsStep::Kind {
  template <bool Expiring, bool PerEdge, Fold F>
  static Step of() {
    return [](LabelSearch& s, Workspace& w, const Criterion& c, std::size_t step, int source) {
      s.records_.step<Expiring, PerEdge, F>(s, w, c, step, source);
    };
  }
};

RecordsStep::Step RecordsStep::step_for(const Criterion& c, bool expiring, bool per_edge) {
  return LabelSearch::instance_for<Kind>(c, expiring, per_edge);
}

void RecordsStep::size_for(std::size_t max_vertices) {
  locals_.size_for(max_vertices, unreached);
  ready_size_ = std::max(ready_size_, max_vertices);
  ready_.assign(IdSet::words(ready_size_), 0);
}
