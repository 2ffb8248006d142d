// The label-setting step without walk records where no label can run out.
#include "search/label_setting.h"

#include "search/label_steps.h"

using namespace label_detail;

namespace {
// A step's arrival cost and leaving cost of a local vertex lie side by
// side, so that an edge's two reads of its head share one address.
struct Costs {
  int* at;
  int& operator[](std::size_t j) const { return at[2 * j]; }
};
}  // namespace

// The same phases as mod_dijkstra, over the front labels
// and values kept apart (see the header). A vertex's value changes only
// where an arrival is cheaper than its front label, or where it has none:
// with no label that can run out and no waiting charge, the front holds
// the least cost of any arrival so far, reached first at some step t. For
// fastest, a later arrival at no less cost is no earlier departure, so it
// is no faster; for reverse the value depends on the cost alone; and the
// least-cost criteria (also under waiting charges, where the front may be
// dearer than the least cost) keep the least cost, which the front never
// undercuts.
bool LabelSearch::plain_folds(const Workspace& w, const Criterion& c) {
  return c.cost == &min_hop_count_function || c.cost == &cheapest_function ||
         c.cost == &min_waiting_time_function || plain_linear(w, c) ||
         (!c.minwait && (c.cost == &fastest_function || plain_from_front(w, c)));
}

// The linear combination's value of an arrival at time t with cost k is
// K t + k + a constant, K = c_foremost + c_fastest. An arrival that does not
// become the front (k2 > k1 + (t2 - t1) c_waiting at a vertex of the input,
// k2 > k1 at an auxiliary one, against the front (t1, k1), itself folded)
// has the greater value where K >= 0 and c_waiting >= 0: it folds to
// nothing, unless the value is the unreached mark (see plain_every_). Where
// each weight of a time stays below 2^29 in size, no sum of the cost
// function leaves 64 bits (times and costs are below 2^31, time
// differences below 2^32), so no skipped fold would have raised an error.
bool LabelSearch::plain_linear(const Workspace& w, const Criterion& c) {
  if (c.cost != &linear_combination_function) return false;
  const Weights& k = w.weights;
  constexpr long long small = 1LL << 29;
  auto fits = [&](long long v) { return v > -small && v < small; };
  return fits(k.c_foremost) && fits(k.c_fastest) && fits(k.c_reverse) &&
         static_cast<long long>(k.c_foremost) + k.c_fastest >= 0 && k.c_waiting >= 0;
}

// The least cost, and the reverse value, which depends on the cost alone,
// follow from the front; the mark for reverse (-2147483647) is no value of
// a cost from 0 on once the last time is 0 or more, so that no arrival's
// value is taken for the mark.
bool LabelSearch::plain_from_front(const Workspace& w, const Criterion& c) {
  if (c.minwait) return false;
  return c.cost == &min_hop_count_function || c.cost == &cheapest_function ||
         c.cost == &min_waiting_time_function ||
         (c.cost == &reverse_foremost_function && w.graph.t_last >= 0);
}

void LabelSearch::plain_values(Workspace& w, const Criterion& c, int source) {
  std::vector<long long>& values = w.values;
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  if (!plain_from_front(w, c)) {
    for (const std::uint32_t x : settled_) values[x] = opt_[x];
    return;
  }
  const bool reverse = c.cost == &reverse_foremost_function;
  const int t_last = w.graph.t_last;
  for (const std::uint32_t x : settled_) {
    if (x == source_id) continue;  // folded as it went (run() writes it)
    const long long none = c.unreached;
    values[x] = reverse ? reverse_foremost_value(none, front_cost_[x], t_last)
                          : least_cost_value(none, front_cost_[x]);
  }
}

namespace {
// The fronts of a step's first vertices, which the fetches ahead in its
// loop over them do not cover.
template <class T>
void fetch_first(const T* at, const std::uint32_t* vx, std::uint32_t nv) {
  const std::uint32_t n = nv < prefetch_distance ? nv : static_cast<std::uint32_t>(prefetch_distance);
  for (std::uint32_t j = 0; j < n; ++j) __builtin_prefetch(&at[vx[j]]);
}
}  // namespace

template <bool PerEdge, bool Waiting>
LabelSearch::Step LabelSearch::plain_of(const Workspace& w, const Criterion& c) {
  if (c.cost == &min_hop_count_function || c.cost == &cheapest_function ||
      c.cost == &min_waiting_time_function)
    return &LabelSearch::plain_step<PerEdge, Waiting, Fold::least>;
  if (!Waiting && c.cost == &fastest_function)
    return &LabelSearch::plain_step<PerEdge, Waiting, Fold::fastest>;
  if (!Waiting && c.cost == &reverse_foremost_function && plain_from_front(w, c))
    return &LabelSearch::plain_step<PerEdge, Waiting, Fold::reverse>;
  if (Waiting && plain_linear(w, c)) return &LabelSearch::plain_step<PerEdge, Waiting, Fold::linear>;
  return &LabelSearch::plain_step<PerEdge, Waiting, Fold::other>;
}

// The source's last step as a tail, where it expands again: the queue of
// mod_dijkstra. Every other step goes to plain_ceiling (no waiting
// charges) or plain_waiting_ceiling, which fall back to plain_common.
template <bool PerEdge, bool Waiting, LabelSearch::Fold F>
void LabelSearch::plain_step(Workspace& w, const Criterion& c, std::size_t step, int source) {
  if (step != source_last_ || source_steps_.empty()) {
    if constexpr (!Waiting && (F == Fold::least || F == Fold::fastest || F == Fold::reverse)) {
      plain_ceiling<PerEdge, F>(w, c, step, source);
    } else if constexpr (Waiting && (F == Fold::least || F == Fold::linear)) {
      plain_waiting_ceiling<PerEdge, F>(w, c, step, source);
    } else {
      plain_common<PerEdge, Waiting, F>(w, c, step, source);
    }
    return;
  }
  const Graph& g = w.graph;
  const StepLayout& L = g.steps;
  const int time = g.timestamps[step];
  const std::uint32_t* vx = L.vertex.data() + L.vertex_begin[step];
  const std::uint32_t nv = L.vertex_count(step);
  const std::uint32_t nt = L.tail_count(step);
  const std::uint32_t* edge_begin = L.edge_begin.data() + L.tail_begin[step];
  const std::uint32_t* head = L.head.data();
  const std::int32_t* edge_cost = L.cost.data();
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  const std::uint8_t* chain = L.chain.data() + L.tail_begin[step];
  const Costs arrival{plain_cost_.data()};
  const Costs dist{plain_cost_.data() + 1};
  std::int8_t* mark = plain_mark_.data();
  int* front_cost = front_cost_.data();
  Front* front = front_.data();
  long long* opt = opt_.data();
  auto cost_of_front = [&](std::uint32_t x) -> int& {
    if constexpr (Waiting) {
      return front[x].cost;
    } else {
      return front_cost[x];
    }
  };
  auto hot = [&](std::uint32_t x) -> const void* {
    if constexpr (Waiting) {
      return &front[x];
    } else {
      return &front_cost[x];
    }
  };

  // As in mod_dijkstra: the next step's vertices are fetched alongside.
  const std::uint32_t* ahead = vx + nv;
  const std::uint32_t* const ahead_end =
      step + 2 < L.vertex_begin.size() ? L.vertex.data() + L.vertex_begin[step + 2] : ahead;
  auto fetch_ahead = [&]() {
    for (int k = 0; k < 2 && ahead != ahead_end; ++k, ++ahead) __builtin_prefetch(hot(*ahead));
  };
  touched_.clear();
  auto set_dist = [&](std::uint32_t j, int d) {
    if (dist[j] == unreached) touched_.push_back(j);
    dist[j] = d;
  };
  initial_.clear();
  std::uint32_t* const nodes = nodes_.data();
  std::uint32_t n_nodes = 0;
  const std::greater<std::uint64_t> later;
  bool in_phase_c = false;
  const bool source_expands = step == source_last_;
  // The chain tails with a key but no turn yet (mark 0, 1 after their
  // turn), and the cost of the turn now being taken; keys only where the
  // source expands, the work list needs none.
  std::uint32_t open = 0;
  int level = 0;
  level_.clear();
  auto push = [&](int d, std::uint32_t j) {
    if (j >= nt || chain[j] == 0 || !source_expands) return;
    if (mark[j] < 0) {
      mark[j] = 0;
      ++open;
    }
    if (!in_phase_c) {
      initial_.push_back(key_of(d, j));
    } else if (d == level) {
      level_.push_back(j);
    } else {
      initial_.push_back(key_of(d, j));
      std::push_heap(initial_.begin(), initial_.end(), later);
    }
  };

  const std::uint32_t source_local = source_place(step, nv);
  const bool source_is_tail = source_local != nv;
  if (source_is_tail) set_dist(source_local, saturate(opt[source_id]));

  const unsigned source_charge = label_detail::source_charge(w, time);
  const int constant_cost = L.constant_cost;
  auto cost = [&](bool of_source, std::uint32_t e) -> int {
    const int o = PerEdge ? edge_cost[e] : constant_cost;
    return of_source ? static_cast<int>(static_cast<unsigned>(o) + source_charge) : o;
  };
  auto leave_cost = [&](std::uint32_t x) {
    if constexpr (!Waiting) {
      return front_cost[x];
    } else {
      const Front f = front[x];
      if (x >= static_cast<std::uint32_t>(g.original_V)) return f.cost;
      int charge = 0;
      int total = 0;
      if (__builtin_mul_overflow(static_cast<long long>(time) - f.time, w.weights.c_waiting,
                                 &charge) ||
          __builtin_add_overflow(f.cost, charge, &total) || total == unreached)
        walk_cost_overflow(w.criterion, "a walk's cost plus its waiting charge");
      return total;
    }
  };

  // Phase A: leave the source.
  if (source_is_tail) {
    const std::uint32_t first = edge_begin[source_local];
    const std::uint32_t last = edge_begin[source_local + 1];
    for (std::uint32_t e = first; e < last; ++e) {
      const std::uint32_t j = head[e];
      const int o = cost(true, e);
      if (arrival[j] == unreached) {
        int leave = o;
        if (c.cheapest && cost_of_front(vx[j]) != unreached) {
          const int via_label = leave_cost(vx[j]);
          if (via_label < o) leave = via_label;
        }
        if (j < nt) set_dist(j, leave);
        push(leave, j);
        arrival[j] = o;
        nodes[n_nodes++] = j;
      } else {
        if (o < arrival[j]) arrival[j] = o;
        if (j < nt && o < dist[j]) {
          set_dist(j, o);
          push(o, j);
        }
      }
    }
  }

  // Phase B: wake the step's other tails that hold a label.
  auto wake = [&](std::uint32_t j) {
    const std::uint32_t x = vx[j];
    if (x == source_id || dist[j] != unreached || cost_of_front(x) == unreached) return;
    const int leave = leave_cost(x);
    set_dist(j, leave);
    push(leave, j);
  };
  if (time <= live_until_) {
    for (std::uint32_t j = 0; j < nt; ++j) {
      if (j + prefetch_distance < nt) __builtin_prefetch(hot(vx[j + prefetch_distance]));
      fetch_ahead();
      wake(j);
    }
  }

  // Phase C: the queue of mod_dijkstra.
  in_phase_c = true;
  bool source_improved = false;
  {
    std::make_heap(initial_.begin(), initial_.end(), later);
    while (open > 0) {
      std::uint32_t i = 0;
      if (!level_.empty()) {
        i = level_.back();
        level_.pop_back();
      } else {
        if (initial_.empty()) break;
        std::pop_heap(initial_.begin(), initial_.end(), later);
        const std::uint64_t top = initial_.back();
        initial_.pop_back();
        i = static_cast<std::uint32_t>(top);
        if (cost_of(top) != dist[i] || mark[i] != 0) continue;
        level = dist[i];
      }
      mark[i] = 1;
      --open;
      const bool of_source = vx[i] == source_id;
      const int d = dist[i];
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        const int s = edge_sum(w.criterion, d, cost(of_source, e));
        const std::uint32_t j = head[e];
        if (j < nt && s < dist[j]) {
          set_dist(j, s);
          if (j == source_local) source_improved = true;
          push(s, j);
        }
        if (s < arrival[j]) {
          if (arrival[j] == unreached) nodes[n_nodes++] = j;
          arrival[j] = s;
        }
      }
    }
    for (const std::uint32_t i : touched_) {
      if (chain[i] != 0 || dist[i] == unreached) continue;
      const bool of_source = vx[i] == source_id;
      if (of_source && !source_improved) continue;
      const int d = dist[i];
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        const int s = edge_sum(w.criterion, d, cost(of_source, e));
        const std::uint32_t j = head[e];
        if (s < arrival[j]) {
          if (arrival[j] == unreached) nodes[n_nodes++] = j;
          arrival[j] = s;
        }
      }
    }
  }

  // Phase D.
  settle<Waiting, F>(w, c, step, source, nodes, n_nodes, ahead, ahead_end);
  for (const std::uint32_t j : touched_) {
    dist[j] = unreached;
    mark[j] = -1;
  }
  for (std::uint32_t k = 0; k < n_nodes; ++k) arrival[nodes[k]] = unreached;
}

// A step where the source does not expand (all but one): no queue.
template <bool PerEdge, bool Waiting, LabelSearch::Fold F>
void LabelSearch::plain_common(Workspace& w, const Criterion& c, std::size_t step, int source) {
  const Graph& g = w.graph;
  const StepLayout& L = g.steps;
  const int time = g.timestamps[step];
  const std::uint32_t* const vx = L.vertex.data() + L.vertex_begin[step];
  const std::uint32_t nv = L.vertex_count(step);
  const std::uint32_t nt = L.tail_count(step);
  const std::uint32_t* const edge_begin = L.edge_begin.data() + L.tail_begin[step];
  const std::uint32_t* const head = L.head.data();
  const std::int32_t* const edge_cost = L.cost.data();
  const std::uint8_t* const chain = L.chain.data() + L.tail_begin[step];
  const Costs arrival{plain_cost_.data()};
  const Costs dist{plain_cost_.data() + 1};
  std::int8_t* const mark = plain_mark_.data();
  std::uint32_t* const touched = plain_touched_.data();
  std::uint32_t* const queue = plain_queue_.data();
  std::uint32_t* const nodes = nodes_.data();
  int* const front_cost = front_cost_.data();
  Front* const front = front_.data();
  const int constant_cost = L.constant_cost;
  const std::uint32_t original_V = static_cast<std::uint32_t>(g.original_V);
  const int c_waiting = w.weights.c_waiting;
  std::uint32_t n_nodes = 0;
  std::uint32_t n_touched = 0;

  auto hot = [=](std::uint32_t x) -> const void* {
    if constexpr (Waiting) {
      return &front[x];
    } else {
      return &front_cost[x];
    }
  };
  // Fetching ahead only pays where the fronts do not stay in cache.
  const bool fetch = plain_fetch_;
  const std::uint32_t* ahead = vx + nv;
  const std::uint32_t* const ahead_end =
      fetch && step + 2 < L.vertex_begin.size() ? L.vertex.data() + L.vertex_begin[step + 2] : ahead;
  // Relaxes tail i's edges from cost d into the arrivals; false where a sum
  // leaves the cost range (that edge is skipped).
  auto relax_arrivals = [&](std::uint32_t i, int d) {
    return relax_edges<PerEdge>(edge_begin[i], edge_begin[i + 1], d, head, edge_cost, constant_cost,
                                [&](std::uint32_t k, int s) {
                                  const int before = arrival[k];
                                  arrival[k] = least_of(before, s);
                                  nodes[n_nodes] = k;
                                  n_nodes += before == unreached ? 1 : 0;
                                });
  };

  // Phase A: leave the source, as in plain_step.
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  const std::uint32_t source_local = source_place(step, nv);
  const bool source_is_tail = source_local != nv;
  if (source_is_tail) {
    dist[source_local] = saturate(opt_[source_id]);
    touched[n_touched++] = source_local;
    const unsigned source_charge = label_detail::source_charge(w, time);
    const std::uint32_t last = edge_begin[source_local + 1];
    for (std::uint32_t e = edge_begin[source_local]; e < last; ++e) {
      const std::uint32_t j = head[e];
      const int o = static_cast<int>(
          static_cast<unsigned>(PerEdge ? edge_cost[e] : constant_cost) + source_charge);
      if (arrival[j] == unreached) {
        int leave = o;
        if (c.cheapest) {
          const std::uint32_t x = vx[j];
          int via_label = Waiting ? front[x].cost : front_cost[x];
          if (via_label != unreached) {
            if constexpr (Waiting) {
              if (x < original_V) {
                const Front f = front[x];
                int charge = 0;
                if (__builtin_mul_overflow(static_cast<long long>(time) - f.time, c_waiting,
                                           &charge) ||
                    __builtin_add_overflow(f.cost, charge, &via_label) || via_label == unreached)
                  walk_cost_overflow(w.criterion, "a walk's cost plus its waiting charge");
              }
            }
            if (via_label < o) leave = via_label;
          }
        }
        if (j < nt) {
          if (dist[j] == unreached) touched[n_touched++] = j;
          dist[j] = leave;
        }
        arrival[j] = o;
        nodes[n_nodes++] = j;
      } else {
        if (o < arrival[j]) arrival[j] = o;
        if (j < nt && o < dist[j]) {
          if (dist[j] == unreached) touched[n_touched++] = j;
          dist[j] = o;
        }
      }
    }
  }

  // Phase B: wake the tails that hold a label; where no tail has an edge
  // to a tail (and the source is none), each relaxes its edges at once.
  const bool direct = !source_is_tail && !any_chain(chain, nt);
  bool overflow = false;
  if (time <= live_until_) {
    for (std::uint32_t j = 0; j < nt; ++j) {
      if (fetch && j + prefetch_distance < nt) __builtin_prefetch(hot(vx[j + prefetch_distance]));
      for (int k = 0; k < 2 && ahead != ahead_end; ++k, ++ahead) __builtin_prefetch(hot(*ahead));
      if (source_is_tail && (j == source_local || dist[j] != unreached)) continue;
      const std::uint32_t x = vx[j];
      int leave = 0;
      if constexpr (!Waiting) {
        leave = front_cost[x];
        if (leave == unreached) continue;
      } else {
        const Front f = front[x];
        if (f.cost == unreached) continue;
        leave = f.cost;
        if (x < original_V) {
          int charge = 0;
          if (__builtin_mul_overflow(static_cast<long long>(time) - f.time, c_waiting, &charge) ||
              __builtin_add_overflow(f.cost, charge, &leave) || leave == unreached)
            walk_cost_overflow(w.criterion, "a walk's cost plus its waiting charge");
        }
      }
      if (direct) {
        if (!relax_arrivals(j, leave)) overflow = true;
      } else {
        dist[j] = leave;
        touched[n_touched++] = j;
      }
    }
  }
  if (overflow) walk_cost_overflow(w.criterion, "the sum of a walk's edge costs");

  // Phase C: the work list of mod_dijkstra (a queue of tails whose cost
  // fell since their last relaxation, each at most once in it).
  if (!direct && n_touched > 0) {
    // The heads that are no tails take no leaving cost: the lowest cost in
    // their entries saves a check per edge (they are cleared again below).
    for (std::uint32_t j = nt; j < nv; ++j) dist[j] = INT_MIN;
    WorkRing work(queue, nt);
    for (std::uint32_t k = 0; k < n_touched; ++k) {
      // The source relaxes nothing here: it spent its edges in phase A.
      if (touched[k] == source_local) continue;
      work.push(touched[k]);
      mark[touched[k]] = 0;
    }
    bool overflowed = false;
    while (!work.empty()) {
      const std::uint32_t i = work.pop();
      mark[i] = -1;
      auto arrive = [&](std::uint32_t j, int s) {
        int* const both = &arrival[j];  // arrival[j], then dist[j]
        const int a = both[0];
        both[0] = s < a ? s : a;
        // Rare once most tails hold their least cost: kept off the loop's
        // straight path.
        if (__builtin_expect(s < both[1], 0)) {  // never for a head that is no tail (see below)
          if (dist[j] == unreached) touched[n_touched++] = j;
          dist[j] = s;
          if (mark[j] < 0 && j != source_local) {
            mark[j] = 0;
            work.push(j);
          }
        }
      };
      if (!relax_edges<PerEdge>(edge_begin[i], edge_begin[i + 1], dist[i], head, edge_cost,
                                constant_cost, arrive))
        overflowed = true;
    }
    for (std::uint32_t j = nt; j < nv; ++j) dist[j] = unreached;
    // The vertices reached: a scan of the step's few vertices is cheaper
    // than listing them edge by edge.
    n_nodes = 0;
    for (std::uint32_t j = 0; j < nv; ++j) {
      nodes[n_nodes] = j;
      n_nodes += arrival[j] != unreached ? 1 : 0;
    }
    if (overflowed) {
      for (std::uint32_t k = 0; k < n_touched; ++k) {
        const std::uint32_t i = touched[k];
        if (i == source_local) continue;
        const std::uint32_t last = edge_begin[i + 1];
        for (std::uint32_t e = edge_begin[i]; e < last; ++e)
          edge_sum(w.criterion, dist[i], PerEdge ? edge_cost[e] : constant_cost);
      }
    }
  }

  // Phase D: the source may be a head of the step.
  settle<Waiting, F>(w, c, step, source, nodes, n_nodes, ahead, ahead_end);
  for (std::uint32_t k = 0; k < n_touched; ++k) {
    dist[touched[k]] = unreached;
    mark[touched[k]] = -1;
  }
  for (std::uint32_t k = 0; k < n_nodes; ++k) arrival[nodes[k]] = unreached;
}

// A step where the source does not expand, without waiting charges: an
// arrival no cheaper than the head's front changes nothing. The front
// keeps the least cost of every arrival so far, and its value came with
// it: a later arrival at no less cost is no better for fastest, reverse or
// the least costs, also at the source, whose value is folded from each
// arrival that lowers its front. So
// each of the step's vertices starts at its front's cost (a tail's leaving
// cost once woken), an edge acts only where it undercuts that, and only
// the vertices it undercut are settled. A head of the source's edges would
// leave at the edge's cost even with a cheaper label (without `cheapest`),
// but no label is cheaper then: the hop count is 1, and fastest and
// reverse charge the span since an earlier departure.
template <bool PerEdge, LabelSearch::Fold F>
void LabelSearch::plain_ceiling(Workspace& w, const Criterion&, std::size_t step, int source) {
  const Graph& g = w.graph;
  const StepLayout& L = g.steps;
  const int time = g.timestamps[step];
  const std::uint32_t* const vx = L.vertex.data() + L.vertex_begin[step];
  const std::uint32_t nv = L.vertex_count(step);
  const std::uint32_t nt = L.tail_count(step);
  const std::uint32_t* const edge_begin = L.edge_begin.data() + L.tail_begin[step];
  const std::uint32_t* const head = L.head.data();
  const std::int32_t* const edge_cost = L.cost.data();
  int* const least = plain_least_.data();      // cheapest cost so far, front included
  int* const ceiling = plain_ceiling_.data();  // the front's cost
  std::int8_t* const mark = plain_mark_.data();
  std::uint32_t* const queue = plain_queue_.data();
  std::uint32_t* const nodes = nodes_.data();
  int* const front_cost = front_cost_.data();
  const int constant_cost = L.constant_cost;
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  std::uint32_t n_nodes = 0;

  // Phase B for every vertex of the step: its front's cost, fetched ahead
  // where the fronts leave the cache; the next step's fronts with them only
  // where most come from memory (see plain_fetch_next_).
  const bool fetch = plain_fetch_;
  if (time <= live_until_) {
    const std::uint32_t* ahead = vx + nv;
    const std::uint32_t* const ahead_end =
        plain_fetch_next_ && step + 2 < L.vertex_begin.size()
            ? L.vertex.data() + L.vertex_begin[step + 2]
            : ahead;
    if (fetch && !plain_fetch_next_) fetch_first(front_cost, vx, nv);
    for (std::uint32_t j = 0; j < nv; ++j) {
      if (fetch && j + prefetch_distance < nv) __builtin_prefetch(&front_cost[vx[j + prefetch_distance]]);
      for (int k = 0; k < 2 && ahead != ahead_end; ++k, ++ahead) __builtin_prefetch(&front_cost[*ahead]);
      const int f = front_cost[vx[j]];
      least[j] = f;
      ceiling[j] = f;
    }
  } else {
    // No label yet anywhere.
    for (std::uint32_t j = 0; j < nv; ++j) {
      least[j] = unreached;
      ceiling[j] = unreached;
    }
  }
  // The vertices whose least cost fell, each listed at its first fall.
  auto lower = [&](std::uint32_t j, int s) {
    nodes[n_nodes] = j;
    n_nodes += least[j] == ceiling[j] ? 1 : 0;
    least[j] = s;
  };

  // Phase A: leave the source over its edges.
  const std::uint32_t source_local = source_place(step, nv);
  const bool source_is_tail = source_local != nv;
  if (source_is_tail) {
    const unsigned source_charge = label_detail::source_charge(w, time);
    const std::uint32_t last = edge_begin[source_local + 1];
    for (std::uint32_t e = edge_begin[source_local]; e < last; ++e) {
      const std::uint32_t j = head[e];
      const int o = static_cast<int>(
          static_cast<unsigned>(PerEdge ? edge_cost[e] : constant_cost) + source_charge);
      if (o < least[j]) lower(j, o);
    }
  }

  // Phase C: every tail with a cost relaxes its edges in index order (the
  // source spent its edges in phase A); a tail whose cost falls after its
  // turn goes to a work list, each at most once in it, so that its last
  // relaxation is from its final cost.
  WorkRing work(queue, nt);
  std::uint32_t turn = 0;  // the tails below have had their first turn
  bool overflowed = false;
  for (std::uint32_t next = 0;;) {
    std::uint32_t i = 0;
    if (next < nt) {
      i = next++;
      turn = next;
      if (i == source_local || least[i] == unreached) continue;
    } else {
      if (work.empty()) break;
      i = work.pop();
      mark[i] = -1;
    }
    auto arrive = [&](std::uint32_t j, int s) {
      // Rare once the fronts hold their least costs.
      if (__builtin_expect(s < least[j], 0)) {
        lower(j, s);
        if (j < turn && mark[j] < 0 && j != source_local) {
          mark[j] = 0;
          work.push(j);
        }
      }
    };
    if (!relax_edges<PerEdge>(edge_begin[i], edge_begin[i + 1], least[i], head, edge_cost,
                              constant_cost, arrive))
      overflowed = true;
  }
  if (overflowed) {
    for (std::uint32_t i = 0; i < nt; ++i) {
      if (i == source_local || least[i] == unreached) continue;
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e)
        edge_sum(w.criterion, least[i], PerEdge ? edge_cost[e] : constant_cost);
    }
  }

  // Phase D: each vertex whose cost fell takes it as its front; the first
  // settle is the first reach.
  const int t_last = g.t_last;
  long long* const opt = opt_.data();
  long long* const f_time = w.f_time.data();
  const bool source_preset = !source_steps_.empty();
  std::uint32_t* const settled = settled_.data();
  std::size_t n_settled = n_settled_;
  std::uint32_t* const fold_vertex = fold_vertex_.data();
  int* const fold_cost = fold_cost_.data();
  std::uint32_t n_folds = 0;
  auto fold_into = [&](long long& value, int cst) {
    if constexpr (F == Fold::fastest) {
      value = fastest_value(value, cst, time, t_last);
    } else if constexpr (F == Fold::reverse) {
      value = reverse_foremost_value(value, cst, t_last);
    } else {
      value = least_cost_value(value, cst);
    }
  };
  for (std::uint32_t k = 0; k < n_nodes; ++k) {
    const std::uint32_t j = nodes[k];
    const std::uint32_t x = vx[j];
    const int cst = least[j];
    const bool fresh_arrival = ceiling[j] == unreached;
    if (x == source_id) {
      fold_into(opt[x], cst);
    } else if constexpr (F == Fold::fastest) {
      // Other values follow from the fronts after the run (plain_values).
      __builtin_prefetch(&opt[x]);
      fold_vertex[n_folds] = x;
      fold_cost[n_folds] = cst;
      ++n_folds;
    }
    if (fresh_arrival && !(source_preset && x == source_id)) {
      f_time[x] = time;
      settled[n_settled++] = x;
    }
    front_cost[x] = cst;
  }
  n_settled_ = n_settled;
  for (std::uint32_t k = 0; k < n_folds; ++k) fold_into(opt[fold_vertex[k]], fold_cost[k]);
  if (n_nodes > 0) live_until_ = LLONG_MAX;  // labels never run out
}

// plain_ceiling under waiting charges (minwait, and the linear combination
// where plain_linear holds): a front is replaced by any arrival no dearer
// than leaving from it now, and only then does a value change (see
// plain_linear); other arrivals change nothing. So each vertex starts at its
// front's leaving cost, and the arrivals that tie with it count too: keys
// of twice the cost, plus one for the front's own, order an arrival at the
// same cost below it. A step where some leaving cost leaves the cost range,
// or where every arrival is folded (see plain_every_), runs in
// plain_common, which raises the errors as the phases meet them.
template <bool PerEdge, LabelSearch::Fold F>
void LabelSearch::plain_waiting_ceiling(Workspace& w, const Criterion& c, std::size_t step,
                                        int source) {
  if (F == Fold::linear && plain_every_) {
    plain_common<PerEdge, true, F>(w, c, step, source);
    return;
  }
  const Graph& g = w.graph;
  const StepLayout& L = g.steps;
  const int time = g.timestamps[step];
  const std::uint32_t* const vx = L.vertex.data() + L.vertex_begin[step];
  const std::uint32_t nv = L.vertex_count(step);
  const std::uint32_t nt = L.tail_count(step);
  const std::uint32_t* const edge_begin = L.edge_begin.data() + L.tail_begin[step];
  const std::uint32_t* const head = L.head.data();
  const std::int32_t* const edge_cost = L.cost.data();
  std::uint32_t* const key = plain_key_.data();
  std::int8_t* const mark = plain_mark_.data();
  std::uint32_t* const queue = plain_queue_.data();
  std::uint32_t* const nodes = nodes_.data();
  Front* const front = front_.data();
  const int constant_cost = L.constant_cost;
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  const std::uint32_t original_V = static_cast<std::uint32_t>(g.original_V);
  const long long c_waiting = w.weights.c_waiting;
  constexpr std::uint32_t none = 0xffffffffu;  // 2 unreached + 1: no label
  std::uint32_t n_nodes = 0;

  // The fronts fetched ahead as in plain_ceiling.
  const bool fetch = plain_fetch_;
  if (time <= live_until_) {
    const std::uint32_t* ahead = vx + nv;
    const std::uint32_t* const ahead_end =
        plain_fetch_next_ && step + 2 < L.vertex_begin.size()
            ? L.vertex.data() + L.vertex_begin[step + 2]
            : ahead;
    if (fetch && !plain_fetch_next_) fetch_first(front, vx, nv);
    bool beyond = false;
    for (std::uint32_t j = 0; j < nv; ++j) {
      if (fetch && j + prefetch_distance < nv) __builtin_prefetch(&front[vx[j + prefetch_distance]]);
      for (int k = 0; k < 2 && ahead != ahead_end; ++k, ++ahead) __builtin_prefetch(&front[*ahead]);
      const std::uint32_t x = vx[j];
      const Front f = front[x];
      // Below 2^63: a time difference below 2^32 times a weight below 2^31.
      long long leave = f.cost;
      if (x < original_V) leave += (static_cast<long long>(time) - f.time) * c_waiting;
      const bool fits = f.cost == unreached || leave < unreached;
      beyond = beyond || !fits;
      key[j] = f.cost == unreached ? none : 2 * static_cast<std::uint32_t>(leave) + 1;
    }
    if (beyond) {
      plain_common<PerEdge, true, F>(w, c, step, source);
      return;
    }
  } else {
    for (std::uint32_t j = 0; j < nv; ++j) key[j] = none;
  }
  // An arrival's key; the vertices with one below their front's, listed at
  // the first. Only a lower cost sends a tail to the work list again.
  auto lower = [&](std::uint32_t j, std::uint32_t k) {
    const std::uint32_t before = key[j];
    nodes[n_nodes] = j;
    n_nodes += before & 1;
    key[j] = k;
    return (k >> 1) < (before >> 1);
  };

  // Phase A: leave the source. Without `cheapest` a head of it leaves at
  // the edge's cost whatever its label: minwait's edges cost 0, no less
  // than any label.
  const std::uint32_t source_local = source_place(step, nv);
  const bool source_is_tail = source_local != nv;
  if (source_is_tail) {
    const unsigned source_charge = label_detail::source_charge(w, time);
    const std::uint32_t last = edge_begin[source_local + 1];
    for (std::uint32_t e = edge_begin[source_local]; e < last; ++e) {
      const std::uint32_t j = head[e];
      const std::uint32_t o = static_cast<unsigned>(PerEdge ? edge_cost[e] : constant_cost) + source_charge;
      if (2 * o < key[j]) lower(j, 2 * o);
    }
  }

  // Phase C, as in plain_ceiling.
  const bool branchless = plain_branchless_;
  WorkRing work(queue, nt);
  bool overflowed = false;
  // Where few tails have an edge to a tail (as in most steps of a sparse
  // graph), the turn test per edge rarely fires, and the loop below costs
  // less than the passes of the other branch over the step's tails and
  // vertices (measured).
  const std::uint8_t* const chain = L.chain.data() + L.tail_begin[step];
  std::uint32_t chain_tails = 0;
  for (std::uint32_t i = 0; i < nt; ++i) chain_tails += chain[i];
  if (8 * chain_tails <= nt) {
    std::uint32_t turn = 0;
    for (std::uint32_t next = 0;;) {
      std::uint32_t i = 0;
      if (next < nt) {
        i = next++;
        turn = next;
        if (i == source_local || key[i] == none) continue;
      } else {
        if (work.empty()) break;
        i = work.pop();
        mark[i] = -1;
      }
      const int d = static_cast<int>(key[i] >> 1);
      const std::uint32_t first = edge_begin[i];
      const std::uint32_t last = edge_begin[i + 1];
      int same = 0;
      if (!PerEdge && !edge_sum_fits(d, constant_cost, same)) {
        overflowed = overflowed || first < last;
        continue;
      }
      // Written out, not through relax_edges: with its branch-free path the
      // compiler keeps the loop tighter so.
      for (std::uint32_t e = first; e < last; ++e) {
        int s = same;
        if (PerEdge && !edge_sum_fits(d, edge_cost[e], s)) {
          overflowed = true;
          continue;
        }
        const std::uint32_t j = head[e];
        const std::uint32_t k = 2 * static_cast<std::uint32_t>(s);
        const std::uint32_t before = key[j];
        bool fell = false;
        if (branchless) {
          const bool below = k < before;
          nodes[n_nodes] = j;
          n_nodes += below & before;
          key[j] = below ? k : before;
          fell = j < turn && (k >> 1) < (before >> 1);
        } else if (__builtin_expect(k < before, 0)) {
          fell = lower(j, k) && j < turn;
        }
        if (fell && mark[j] < 0 && j != source_local) {
          mark[j] = 0;
          work.push(j);
        }
      }
    }
  } else {
    // Some edge ends at a tail of the step. Every tail with a key relaxes
    // its edges in index order first, keeping the least key of each
    // vertex (the least costs come out the same in any order of
    // relaxations), with no test per edge whether the head had its turn:
    // the tails whose cost fell after it (the key each had then is kept)
    // are found after the pass, and relax again from a work list, each at
    // most once in it, until no cost falls.
    std::uint32_t* const turn_key = plain_turn_key_.data();
    // Relaxes tail i's edges from its key; false where a sum left the range.
    auto relax = [&](std::uint32_t i, auto&& arrive) {
      return relax_edges<PerEdge>(edge_begin[i], edge_begin[i + 1], static_cast<int>(key[i] >> 1), head,
                                  edge_cost, constant_cost, [&](std::uint32_t j, int s) {
                                    arrive(j, 2 * static_cast<std::uint32_t>(s));
                                  });
    };
    for (std::uint32_t i = 0; i < nt; ++i) {
      const std::uint32_t at_turn = key[i];
      turn_key[i] = at_turn;
      if (i == source_local || at_turn == none) continue;
      bool fits = true;
      if (branchless) {
        fits = relax(i, [&](std::uint32_t j, std::uint32_t k) { key[j] = std::min(key[j], k); });
      } else {
        fits = relax(i, [&](std::uint32_t j, std::uint32_t k) {
          if (__builtin_expect(k < key[j], 0)) key[j] = k;
        });
      }
      overflowed = overflowed || !fits;
    }
    for (std::uint32_t i = 0; i < nt; ++i) {
      if (i == source_local || (key[i] >> 1) >= (turn_key[i] >> 1)) continue;
      mark[i] = 0;
      work.push(i);
    }
    while (!work.empty()) {
      const std::uint32_t i = work.pop();
      mark[i] = -1;
      const bool fits = relax(i, [&](std::uint32_t j, std::uint32_t k) {
        const std::uint32_t before = key[j];
        if (k >= before) return;
        key[j] = k;
        if (j < nt && (k >> 1) < (before >> 1) && mark[j] < 0 && j != source_local) {
          mark[j] = 0;
          work.push(j);
        }
      });
      overflowed = overflowed || !fits;
    }
    // The vertices listed: those with an arrival below their front's key,
    // whose key is even (a front's is odd, and so is `none`).
    n_nodes = 0;
    for (std::uint32_t j = 0; j < nv; ++j) {
      nodes[n_nodes] = j;
      n_nodes += ~key[j] & 1;
    }
  }
  // Without a branch where many arrivals count (as under long waits, where
  // most are as cheap as leaving from the front): whether one does is no
  // pattern a predictor learns. With a branch where few do.
  plain_branchless_ = 4 * n_nodes > edge_begin[nt] - edge_begin[0];
  if (overflowed) {
    for (std::uint32_t i = 0; i < nt; ++i) {
      if (i == source_local || key[i] == none) continue;
      const int d = static_cast<int>(key[i] >> 1);
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e)
        edge_sum(w.criterion, d, PerEdge ? edge_cost[e] : constant_cost);
    }
  }

  // Phase D: each listed vertex takes its cheapest arrival as its front.
  const int t_last = g.t_last;
  long long* const opt = opt_.data();
  long long* const f_time = w.f_time.data();
  const bool source_preset = !source_steps_.empty();
  std::uint32_t* const settled = settled_.data();
  std::size_t n_settled = n_settled_;
  std::uint32_t* const fold_vertex = fold_vertex_.data();
  int* const fold_cost = fold_cost_.data();
  std::uint32_t n_folds = 0;
  const long long linear_slope =
      static_cast<long long>(w.weights.c_foremost) + w.weights.c_fastest;
  const long long linear_base =
      -(static_cast<long long>(w.weights.c_fastest) + w.weights.c_reverse) * t_last;
  for (std::uint32_t k = 0; k < n_nodes; ++k) {
    const std::uint32_t j = nodes[k];
    const std::uint32_t x = vx[j];
    const int cst = static_cast<int>(key[j] >> 1);
    Front& f = front[x];
    const bool fresh_arrival = f.cost == unreached;
    if (F == Fold::linear || (x != source_id && (fresh_arrival || cst < f.cost))) {
      __builtin_prefetch(&opt[x]);
      fold_vertex[n_folds] = x;
      fold_cost[n_folds] = cst;
      ++n_folds;
    } else if (x == source_id) {
      opt[x] = least_cost_value(opt[x], cst);
    }
    if (fresh_arrival && !(source_preset && x == source_id)) {
      f_time[x] = time;
      settled[n_settled++] = x;
    }
    f.cost = cst;
    f.time = time;
  }
  n_settled_ = n_settled;
  for (std::uint32_t k = 0; k < n_folds; ++k) {
    long long& value = opt[fold_vertex[k]];
    const int cst = fold_cost[k];
    if constexpr (F == Fold::linear) {
      // linear_combination_function, whose sums cannot overflow here.
      const long long v = linear_base + linear_slope * time + cst;
      value = value == infinity || v < value ? v : value;
      if (value == infinity) plain_every_ = true;
    } else {
      value = least_cost_value(value, cst);
    }
  }
  if (n_nodes > 0) live_until_ = LLONG_MAX;  // labels never run out
}

// Phase D: settle the cheapest arrival of every vertex reached at the step
// (nodes[0 .. n_nodes)); the first settle is the first reach (the source's
// counts from prepare() when it has edges).
template <bool Waiting, LabelSearch::Fold F>
void LabelSearch::settle(Workspace& w, const Criterion& c, std::size_t step, int source,
                         const std::uint32_t* nodes, std::uint32_t n_nodes,
                         const std::uint32_t*& ahead, const std::uint32_t* ahead_end) {
  const Graph& g = w.graph;
  const int time = g.timestamps[step];
  const int t_last = g.t_last;
  const std::uint32_t* const vx = g.steps.vertex.data() + g.steps.vertex_begin[step];
  const Costs arrival{plain_cost_.data()};
  int* const front_cost = front_cost_.data();
  Front* const front = front_.data();
  long long* const opt = opt_.data();
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  long long* const f_time = w.f_time.data();
  auto hot = [=](std::uint32_t x) -> const void* {
    if constexpr (Waiting) {
      return &front[x];
    } else {
      return &front_cost[x];
    }
  };
  const bool source_preset = !source_steps_.empty();
  const int c_waiting = w.weights.c_waiting;
  const long long linear_slope =
      static_cast<long long>(w.weights.c_foremost) + w.weights.c_fastest;
  const long long linear_base =
      -(static_cast<long long>(w.weights.c_fastest) + w.weights.c_reverse) * t_last;
  auto fold_into = [&](long long& value, int cst) {
    if constexpr (F == Fold::fastest) {
      value = fastest_value(value, cst, time, t_last);
    } else if constexpr (F == Fold::reverse) {
      value = reverse_foremost_value(value, cst, t_last);
    } else if constexpr (F == Fold::least) {
      value = least_cost_value(value, cst);
    } else if constexpr (F == Fold::linear) {
      // linear_combination_function, whose sums cannot overflow here.
      const long long v = linear_base + linear_slope * time + cst;
      value = value == infinity || v < value ? v : value;
      if (value == infinity) plain_every_ = true;
    } else {
      value = c.cost(w, value, cst, time);
    }
  };
  // Values whose front alone decides them are taken from it after the run
  // (plain_values); the source's is folded here, it starts from 0. Other
  // values are folded after the step's fronts are read, their loads started
  // at once.
  constexpr bool from_front = !Waiting && (F == Fold::least || F == Fold::reverse);
  std::uint32_t n_folds = 0;
  std::uint32_t* const fold_vertex = fold_vertex_.data();
  int* const fold_cost = fold_cost_.data();
  // Kept in registers: the loop's stores could alias the members.
  const std::uint32_t* next = ahead;
  std::uint32_t* const settled = settled_.data();
  std::size_t n_settled = n_settled_;
  for (std::size_t k = 0; k < n_nodes; ++k) {
    if (plain_fetch_ && k + prefetch_distance < n_nodes) {
      const std::uint32_t y = vx[nodes[k + prefetch_distance]];
      __builtin_prefetch(hot(y));
      if (F == Fold::other) __builtin_prefetch(&opt[y]);
    }
    for (int a = 0; a < 2 && next != ahead_end; ++a, ++next) __builtin_prefetch(hot(*next));
    const std::uint32_t j = nodes[k];
    const std::uint32_t x = vx[j];
    const int cst = arrival[j];
    int& fc = Waiting ? front[x].cost : front_cost[x];
    const int before = fc;
    const bool fresh_arrival = before == unreached;
    if constexpr (F == Fold::other) {
      fold_into(opt[x], cst);
    } else if constexpr (F == Fold::linear) {
      // Folded below, with the front's replacement.
    } else if (x == source_id) {
      fold_into(opt[x], cst);
    } else if (!from_front && (fresh_arrival || cst < before)) {
      __builtin_prefetch(&opt[x]);
      fold_vertex[n_folds] = x;
      fold_cost[n_folds] = cst;
      ++n_folds;
    }
    if (fresh_arrival && !(source_preset && x == source_id)) {
      f_time[x] = time;
      settled[n_settled++] = x;
    }
    // store_label without expiry.
    if constexpr (!Waiting) {
      if (fresh_arrival || before >= cst) {
        fc = cst;
      }
    } else {
      Front& f = front[x];
      const bool replace =
          fresh_arrival ||
          no_cheaper(f.time, before, time, cst, x < static_cast<std::uint32_t>(g.original_V), c_waiting);
      if (replace) {
        f.cost = cst;
        f.time = time;
      }
      if (F == Fold::linear && (replace || plain_every_)) {
        __builtin_prefetch(&opt[x]);
        fold_vertex[n_folds] = x;
        fold_cost[n_folds] = cst;
        ++n_folds;
      }
    }
  }
  ahead = next;
  n_settled_ = n_settled;
  for (std::uint32_t k = 0; k < n_folds; ++k) fold_into(opt[fold_vertex[k]], fold_cost[k]);
  if (n_nodes > 0) live_until_ = LLONG_MAX;  // labels never run out
}

LabelSearch::Step LabelSearch::plain_step_for(const Workspace& w, const Criterion& c,
                                              bool per_edge) {
  if (c.minwait) return per_edge ? plain_of<true, true>(w, c) : plain_of<false, true>(w, c);
  return per_edge ? plain_of<true, false>(w, c) : plain_of<false, false>(w, c);
}
