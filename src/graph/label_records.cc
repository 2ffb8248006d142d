// The label-setting step with walk records.
#include "graph/label_setting.h"

#include "graph/label_steps.h"

using namespace label_detail;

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
template <bool Expiring, bool PerEdge, long long (*Value)(const Workspace&, long long, int, int)>
void LabelSearch::records_step(Workspace& w, const Criterion& c, std::size_t step, int source) {
  const Graph& g = w.graph;
  const StepLayout& L = g.steps;
  const int time = g.timestamps[step];
  const std::uint32_t* vx = L.vertex.data() + L.vertex_begin[step];
  const std::uint32_t nv = L.vertex_count(step);
  const std::uint32_t nt = L.tail_count(step);
  const std::uint32_t* edge_begin = L.edge_begin.data() + L.tail_begin[step];
  const std::uint32_t* head = L.head.data();
  const std::int32_t* edge_cost = L.cost.data();
  const std::vector<long long>& dwell_time = g.dwell_time;
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  Local* local = local_.data();
  int* tmp = tmp_.data();
  Vertex* vertex = vertex_.data();

  const std::uint8_t* chain = L.chain.data() + L.tail_begin[step];
  const std::uint32_t* ahead = vx + nv;
  const std::uint32_t* const ahead_end =
      step + 2 < L.vertex_begin.size() ? L.vertex.data() + L.vertex_begin[step + 2] : ahead;
  auto fetch_ahead = [&]() {
    for (int k = 0; k < 2 && ahead != ahead_end; ++k, ++ahead) __builtin_prefetch(&vertex[*ahead]);
  };
  touched_.clear();
  auto set_dist = [&](std::uint32_t j, int d) {
    if (local[j].dist == unreached) touched_.push_back(j);
    local[j].dist = d;
  };
  initial_.clear();
  heap_.clear();
  std::uint32_t* const nodes = nodes_.data();
  std::uint32_t n_nodes = 0;
  const std::greater<std::uint64_t> later;
  bool in_phase_c = false;
  const bool source_expands = step == source_last_;
  const bool source_is_tail =
      source_at_ < source_steps_.size() && source_steps_[source_at_] == step;
  const std::uint32_t source_local = source_is_tail ? source_local_[source_at_] : nv;
  if (source_is_tail) set_dist(source_local, saturate(vertex[source_id].opt));

  // How phase C takes its turns.
  // A step where no stored label is usable and the source is no tail
  // relaxes nothing in phases B and C.
  enum class Order { direct, by_key, by_id, heap };
  Order order = Order::heap;
  const bool live = time <= live_until_;
  if (!source_is_tail && (!live || !any_chain(chain, nt))) {
    order = Order::direct;
  } else if (!source_expands && !PerEdge) {
    if (L.constant_cost > 0) {
      order = Order::by_key;
    } else if (L.constant_cost == 0) {
      order = Order::by_id;
    }
  }
  // Edge costs of their own are looked at after phase B, and only when many
  // tails have a cost: a step that wakes few keeps the heap (its keys are
  // kept until then), and costs no pass over all its edges.
  const bool costs_later = PerEdge && order == Order::heap && !source_expands;
  bool overflow = false;  // of a direct relaxation, raised after phase B

  // Only the heap order needs keys.
  auto push = [&](int d, std::uint32_t j) {
    if (order != Order::heap || j >= nt || chain[j] == 0) return;
    if (!in_phase_c) {
      initial_.push_back(key_of(d, j));
      return;
    }
    heap_.push_back(key_of(d, j));
    std::push_heap(heap_.begin(), heap_.end(), later);
  };

  const unsigned source_charge =
      static_cast<unsigned>(w.span) * static_cast<unsigned>(static_cast<long long>(g.t_last) - time);
  const int constant_cost = L.constant_cost;
  auto cost = [&](bool of_source, std::uint32_t e) -> int {
    const int o = PerEdge ? edge_cost[e] : constant_cost;
    return of_source ? static_cast<int>(static_cast<unsigned>(o) + source_charge) : o;
  };

  auto usable_front = [&](std::uint32_t x) {
    Vertex& v = vertex[x];
    if (v.front_cost == unreached) return false;
    if (!Expiring || time <= deadline_[x]) return true;
    LabelList& labels = lists_[x];
    while (!labels.empty()) {
      if (static_cast<long long>(time) - labels.front().first <= dwell_time[x]) break;
      labels.pop_front();
    }
    if (labels.empty()) {
      v.front_cost = unreached;
      return false;
    }
    v.front_time = labels.front().first;
    v.front_cost = labels.front().second;
    deadline_[x] = add_saturated(v.front_time, dwell_time[x]);
    return true;
  };
  auto leave_cost = [&](std::uint32_t x) {
    const Vertex& v = vertex[x];
    if (!c.minwait || x >= static_cast<std::uint32_t>(g.original_V)) return v.front_cost;
    int charge = 0;
    int total = 0;
    if (__builtin_mul_overflow(static_cast<long long>(time) - v.front_time, w.weights.c_waiting,
                               &charge) ||
        __builtin_add_overflow(v.front_cost, charge, &total) || total == unreached)
      walk_cost_overflow(w.criterion, "a walk's cost plus its waiting charge");
    return total;
  };
  // An arrival at local vertex j from tail `from` (its leaving label at
  // from_time) for s, kept if it is the least (cost, tail key) so far;
  // phase A's arrivals (gap -1) win on equal costs. Without branches:
  // whether an arrival is better is no pattern a predictor learns.
  // (from, from_time) of h to the given ones where `better`, else kept, in
  // one selected 64-bit store.
  static_assert(offsetof(Local, from_time) == offsetof(Local, from) + sizeof(int),
                "from and from_time are stored as one word");
  auto set_arrival = [](Local& h, bool better, int from, int from_time) {
    std::uint64_t was = 0;
    std::memcpy(&was, &h.from, sizeof was);
    const std::uint64_t now = static_cast<std::uint32_t>(from) |
                              static_cast<std::uint64_t>(static_cast<std::uint32_t>(from_time)) << 32;
    const std::uint64_t pick = better ? now : was;
    std::memcpy(&h.from, &pick, sizeof pick);
  };
  auto arrive_by_key = [&](std::uint32_t j, int s, int from, int from_time, std::uint64_t key) {
    Local& h = local[j];
    const int before = h.cost;
    nodes[n_nodes] = j;
    n_nodes += before == unreached ? 1 : 0;
    const bool better = (s < before) | ((s == before) & (h.gap >= 0) & (key < h.key));
    h.cost = better ? s : before;
    set_arrival(h, better, from, from_time);
    h.gap = better ? 0 : h.gap;
    h.key = better ? key : h.key;
  };

  // Phase A: leave the source, as in mod_dijkstra.
  if (source_is_tail) {
    const std::uint32_t first = edge_begin[source_local];
    const std::uint32_t last = edge_begin[source_local + 1];
    for (std::uint32_t e = first; e < last; ++e) {
      const std::uint32_t j = head[e];
      const int o = cost(true, e);
      Local& h = local[j];
      if (h.cost == unreached) {
        int leave = o;
        int arrived = time;
        if (c.cheapest && usable_front(vx[j])) {
          const int via_label = leave_cost(vx[j]);
          if (via_label < o) {
            leave = via_label;
            arrived = vertex[vx[j]].front_time;
          }
        }
        if (j < nt) set_dist(j, leave);
        push(leave, j);
        h.cost = o;
        h.from = source;
        h.from_time = time;
        h.gap = -1;
        h.key = 0;
        nodes[n_nodes++] = j;
        tmp[j] = arrived;
      } else {
        if (o < h.cost) h.cost = o;
        if (j < nt && o < h.dist) {
          set_dist(j, o);
          push(o, j);
          tmp[j] = time;
        }
      }
    }
  }

  // Phase B: wake the step's other tails that hold a usable label (inlined:
  // it runs for every tail of a step).
  auto wake = [&](std::uint32_t j) __attribute__((always_inline)) {
    const std::uint32_t x = vx[j];
    if (x == source_id || local[j].dist != unreached || !usable_front(x)) return;
    const int leave = leave_cost(x);
    if (order == Order::direct) {
      const std::uint64_t key = key_of(leave, j);
      const int from_time = vertex[x].front_time;
      const std::uint32_t last = edge_begin[j + 1];
      for (std::uint32_t e = edge_begin[j]; e < last; ++e) {
        int s = 0;
        if (!edge_sum_fits(leave, cost(false, e), s)) {
          overflow = true;
          continue;
        }
        arrive_by_key(head[e], s, static_cast<int>(x), from_time, key);
      }
      return;
    }
    set_dist(j, leave);
    push(leave, j);
    tmp[j] = vertex[x].front_time;
  };
  const bool sparse = Expiring && live && live_.size() * 16 < nt;
  if (sparse) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < live_.size(); ++k) {
      const std::uint32_t x = live_[k];
      if (time > last_deadline_[x]) {
        last_deadline_[x] = LLONG_MIN;
        continue;
      }
      live_[kept++] = x;
      const std::uint32_t* at = std::lower_bound(vx, vx + nt, x);
      if (at != vx + nt && *at == x) wake(static_cast<std::uint32_t>(at - vx));
    }
    live_.resize(kept);
  } else if (live) {
    for (std::uint32_t j = 0; j < nt; ++j) {
      if (j + prefetch_distance < nt) __builtin_prefetch(&vertex[vx[j + prefetch_distance]]);
      fetch_ahead();
      wake(j);
    }
  }
  if (overflow) walk_cost_overflow(w.criterion, "the sum of a walk's edge costs");

  if (costs_later && touched_.size() * 8 >= nt) {
    // The edge costs of the tails that relax in phase C (in locals, so that
    // the loop is vectorized).
    int lo = INT_MAX;
    int hi = INT_MIN;
    auto scan = [&](std::uint32_t from, std::uint32_t to) {
      const std::int32_t* e = edge_cost + edge_begin[from];
      const std::int32_t* const end = edge_cost + edge_begin[to];
      int l = lo;
      int h = hi;
      for (; e != end; ++e) {
        l = std::min(l, *e);
        h = std::max(h, *e);
      }
      lo = l;
      hi = h;
    };
    if (source_is_tail) {
      scan(0, source_local);
      scan(source_local + 1, nt);
    } else {
      scan(0, nt);
    }
    if (lo > 0) {
      order = Order::by_key;
    } else if (hi == 0) {
      order = Order::by_id;
    }
  }

  // Phase C.
  in_phase_c = true;
  if (order == Order::by_key) {
    // A work list: each tail relaxes with a cost, and again whenever its
    // cost falls, so its last relaxation is from its final cost. Only sums
    // of final costs may raise an overflow.
    waiting_.clear();
    for (const std::uint32_t i : touched_) {
      if (i == source_local) continue;
      local[i].improved = 0;
      waiting_.push_back(i);
    }
    bool overflowed = false;
    for (std::size_t next = 0; next < waiting_.size(); ++next) {
      const std::uint32_t i = waiting_[next];
      local[i].improved = -1;
      const int d = local[i].dist;
      const std::uint64_t key = key_of(d, i);
      const int from = static_cast<int>(vx[i]);
      const int from_time = tmp[i];
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        int s = 0;
        if (!edge_sum_fits(d, cost(false, e), s)) {
          overflowed = true;
          continue;
        }
        const std::uint32_t j = head[e];
        Local& h = local[j];
        if (j < nt && s < h.dist) {
          tmp[j] = time;
          set_dist(j, s);
          if (j != source_local && h.improved < 0) {
            h.improved = 0;
            waiting_.push_back(j);
          }
        }
        arrive_by_key(j, s, from, from_time, key);
      }
    }
    if (overflowed) {
      for (const std::uint32_t i : touched_) {
        if (i == source_local) continue;
        const std::uint32_t last = edge_begin[i + 1];
        for (std::uint32_t e = edge_begin[i]; e < last; ++e)
          edge_sum(w.criterion, local[i].dist, cost(false, e));
      }
    }
  } else if (order == Order::by_id) {
    // The tails with a cost, taken smallest id first; a tail that gets
    // cheaper is put back, also one already taken.
    IdSet ready(ready_.data(), ready_size_, nt);
    for (const std::uint32_t i : touched_) ready.insert(i);
    std::uint32_t i = 0;
    while (ready.pop_min(i)) {
      if (i == source_local) continue;
      const int d = local[i].dist;
      const int from = static_cast<int>(vx[i]);
      const int from_time = tmp[i];
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        const std::uint32_t j = head[e];
        Local& h = local[j];
        if (j < nt && d < h.dist) {
          tmp[j] = time;
          set_dist(j, d);
          ready.insert(j);
        }
        const int before = h.cost;
        nodes[n_nodes] = j;
        n_nodes += before == unreached ? 1 : 0;
        const bool better = d < before;
        h.cost = better ? d : before;
        set_arrival(h, better, from, from_time);
      }
    }
  } else if (order == Order::heap) {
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
        const int s = edge_sum(w.criterion, local[i].dist, cost(of_source, e));
        const std::uint32_t j = head[e];
        Local& h = local[j];
        if (j < nt && s < h.dist) {
          tmp[j] = time;
          set_dist(j, s);
          h.improved = turn;
          push(s, j);
        }
        if (s < h.cost) {
          if (h.cost == unreached) nodes[n_nodes++] = j;
          h.cost = s;
          h.from = static_cast<int>(vx[i]);
          h.from_time = tmp[i];
          h.gap = turn;
          h.key = ~std::uint64_t{0};
        }
      }
    }

    // The other tails with a cost. In the heap, such a tail would have come
    // up just before the first chain turn after the one that gave it its cost
    // whose key is larger (the turns' costs never decrease, so that turn is
    // found by a binary search and a scan over turns of equal cost), and
    // among tails before the same turn in key order. Their edges only reach
    // heads that are no tails, whose arrival then goes to the cheapest edge,
    // the earliest turn on equal costs.
    const std::size_t n_turns = turns_.size();
    for (const std::uint32_t i : touched_) {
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
        const int s = edge_sum(w.criterion, local[i].dist, cost(of_source, e));
        const std::uint32_t j = head[e];
        Local& h = local[j];
        if (h.cost == unreached) {
          nodes[n_nodes++] = j;
        } else if (s > h.cost || (s == h.cost && (gap > h.gap || (gap == h.gap && key > h.key)))) {
          continue;
        }
        h.cost = s;
        h.from = static_cast<int>(vx[i]);
        h.from_time = tmp[i];
        h.gap = gap;
        h.key = key;
      }
    }
  }

  // Phase D: settle the cheapest arrival of every vertex reached now.
  std::vector<Record>& backtracking_opt = w.backtracking_opt;
  std::vector<long long>& f_time = w.f_time;
  std::uint64_t* reached = reached_.data();
  for (std::size_t k = 0; k < n_nodes; ++k) {
    if (k + prefetch_distance < n_nodes) {
      const std::uint32_t y = vx[nodes[k + prefetch_distance]];
      __builtin_prefetch(&vertex[y]);
      __builtin_prefetch(&backtracking_opt[y], 1);
    }
    fetch_ahead();
    const Local& h = local[nodes[k]];
    const std::uint32_t x = vx[nodes[k]];
    Vertex& v = vertex[x];
    const int cst = h.cost;
    long long& opt = v.opt;
    const long long r = Value(w, opt, cst, time);
    const Record record(time, h.from, h.from_time);
    if (r != opt) {
      opt = r;
      backtracking_opt[x] = record;
    }
    w.predecessor.append(x, record);
    const std::uint64_t bit = std::uint64_t{1} << (x % 64);
    if ((reached[x / 64] & bit) == 0) {
      reached[x / 64] |= bit;
      f_time[x] = time;
      settled_.push_back(x);
    }
    store_label<Expiring>(w, c, x, time, cst);
  }
  for (const std::uint32_t j : touched_) {
    local[j].dist = unreached;
    local[j].improved = -1;
  }
  for (std::uint32_t k = 0; k < n_nodes; ++k) local[nodes[k]].cost = unreached;
}


template <bool Expiring, bool PerEdge>
LabelSearch::Step LabelSearch::records_step_of(const Criterion& c) {
  if (c.cost == &fastest_function)
    return &LabelSearch::records_step<Expiring, PerEdge, &fastest_function>;
  if (c.cost == &reverse_foremost_function)
    return &LabelSearch::records_step<Expiring, PerEdge, &reverse_foremost_function>;
  if (c.cost == &min_hop_count_function)
    return &LabelSearch::records_step<Expiring, PerEdge, &min_hop_count_function>;
  if (c.cost == &cheapest_function)
    return &LabelSearch::records_step<Expiring, PerEdge, &cheapest_function>;
  if (c.cost == &min_waiting_time_function)
    return &LabelSearch::records_step<Expiring, PerEdge, &min_waiting_time_function>;
  return &LabelSearch::records_step<Expiring, PerEdge, &linear_combination_function>;
}

LabelSearch::Step LabelSearch::records_step_for(const Criterion& c, bool expiring, bool per_edge) {
  if (expiring) return per_edge ? records_step_of<true, true>(c) : records_step_of<true, false>(c);
  return per_edge ? records_step_of<false, true>(c) : records_step_of<false, false>(c);
}
