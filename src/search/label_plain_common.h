// The plain step with a work list: the ceiling steps fall back to it where
// a leaving cost leaves the cost range, so that the errors come in the
// phases' order.
// Part of the plain steps (label_plain.cc includes it, and only it).
#pragma once

#include "search/label_plain_costs.h"

// plain_common's phase C: the work list of the general step (a queue of
// tails whose cost fell since their last relaxation, each at most once in
// it), from the tails touched[0 .. n_touched) with a leaving cost; more
// are listed there as they get one. Lists the vertices reached in nodes
// and returns their count.
template <bool PerEdge>
LINDRAK_INLINE std::uint32_t PlainSteps::common_work_list(const char* criterion,
                                                          const StepView& view,
                                                          std::uint32_t source_local,
                                                          std::uint32_t* touched,
                                                          std::uint32_t& n_touched,
                                                          std::uint32_t* nodes) {
  const std::uint32_t nv = view.nv;
  const std::uint32_t nt = view.nt;
  const std::uint32_t* const edge_begin = view.edge_begin;
  const std::uint32_t* const head = view.head;
  const std::int32_t* const edge_cost = view.edge_cost;
  const int constant_cost = view.constant_cost;
  const Costs arrival{cost_.data()};
  const Costs dist{cost_.data() + 1};
  std::int8_t* const mark = mark_.data();
  std::uint32_t* const queue = queue_.data();
  std::uint32_t n_nodes = 0;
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
    for (std::uint32_t k = 0; k < n_touched; ++k)
      if (touched[k] != source_local)
        replay_edge_sums<PerEdge>(criterion, view, touched[k], dist[touched[k]]);
  }
  return n_nodes;
}

// A step where the source does not expand (all but one): no queue.
// Phases A to D in order: phase C in common_work_list, phase D the shared
// settle; A and B write the step's arrays through its locals (see "Phases
// as functions" in label_steps.h).
template <bool PerEdge, bool Waiting, Fold F>
void PlainSteps::plain_common(LabelSearch& search, Workspace& w, const Criterion& c, std::size_t step, int source) {
  const Graph& g = w.graph;
  const StepView view(g, step);
  const int time = view.time;
  const std::uint32_t* const vx = view.vx;
  const std::uint32_t nv = view.nv;
  const std::uint32_t nt = view.nt;
  const std::uint32_t* const edge_begin = view.edge_begin;
  const std::uint32_t* const head = view.head;
  const std::int32_t* const edge_cost = view.edge_cost;
  const std::uint8_t* const chain = view.chain;
  const Costs arrival{cost_.data()};
  const Costs dist{cost_.data() + 1};
  std::int8_t* const mark = mark_.data();
  std::uint32_t* const touched = touched_.data();
  std::uint32_t* const nodes = search.nodes_.data();
  int* const front_cost = front_cost_.data();
  Front* const front = front_.data();
  const int constant_cost = view.constant_cost;
  const std::uint32_t original_V = static_cast<std::uint32_t>(g.original_V);
  const int c_waiting = w.weights.c_waiting;
  std::uint32_t n_nodes = 0;
  std::uint32_t n_touched = 0;

  const auto* const hot = hot_fronts<Waiting>(front_cost, front);
  // Fetching ahead only pays where the fronts do not stay in cache.
  const bool fetch = fetch_;
  NextStepFetch next = view.next_fetch(fetch);
  // Leaving from x's front f now (waiting charged at the input's vertices).
  auto leave_from = [&](std::uint32_t x, const Front& f) {
    if (!Waiting || x >= original_V) return f.cost;
    return waiting_leave_cost(w.criterion, f.cost, f.time, time, c_waiting);
  };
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

  // Phase A: leave the source, as in plain_step; strict, its heads get no
  // leaving cost at this step.
  const bool strict = search.strict_;
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  const std::uint32_t source_local = search.source_place(step, nv);
  const bool source_is_tail = source_local != nv;
  if (source_is_tail) {
    dist[source_local] = saturate(search.opt_[source_id]);
    touched[n_touched++] = source_local;
    const unsigned source_charge = label_detail::source_charge(w, time);
    for_source_edges<PerEdge>(view, source_local, source_charge, [&](std::uint32_t j, int o) {
      if (arrival[j] == unreached) {
        int leave = o;
        if (c.cheapest) {
          const std::uint32_t x = vx[j];
          const Front f = Waiting ? front[x] : Front{front_cost[x], 0};
          if (f.cost != unreached) {
            const int via_label = leave_from(x, f);
            if (via_label < o) leave = via_label;
          }
        }
        if (j < nt && !strict) {
          if (dist[j] == unreached) touched[n_touched++] = j;
          dist[j] = leave;
        }
        arrival[j] = o;
        nodes[n_nodes++] = j;
      } else {
        if (o < arrival[j]) arrival[j] = o;
        if (!strict && j < nt && o < dist[j]) {
          if (dist[j] == unreached) touched[n_touched++] = j;
          dist[j] = o;
        }
      }
    });
  }

  // Phase B: wake the tails that hold a label; where no tail has an edge
  // to a tail (and the source is none), each relaxes its edges at once.
  // So does every strict step.
  const bool direct = strict || (!source_is_tail && !any_chain(chain, nt));
  bool overflow = false;
  if (time <= search.live_until_) {
    for (std::uint32_t j = 0; j < nt; ++j) {
      if (fetch) fetch_listed_ahead(hot, vx, j, nt);
      next.some(hot);
      if (source_is_tail && (j == source_local || dist[j] != unreached)) continue;
      const std::uint32_t x = vx[j];
      int leave = 0;
      if constexpr (!Waiting) {
        leave = front_cost[x];
        if (leave == unreached) continue;
      } else {
        const Front f = front[x];
        if (f.cost == unreached) continue;
        leave = leave_from(x, f);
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

  // Phase C.
  if (!direct && n_touched > 0)
    n_nodes = common_work_list<PerEdge>(w.criterion, view, source_local, touched, n_touched, nodes);

  // Phase D: the source may be a head of the step.
  settle<Waiting, F>(search, w, step, source, nodes, n_nodes, next);
  for (std::uint32_t k = 0; k < n_touched; ++k) {
    dist[touched[k]] = unreached;
    mark[touched[k]] = -1;
  }
  for (std::uint32_t k = 0; k < n_nodes; ++k) arrival[nodes[k]] = unreached;
}
