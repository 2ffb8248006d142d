// The plain step at the source's last step as a tail, where it expands
// again: the chain heap (label_chain_heap.h) over the fronts.
// Part of the plain steps (label_plain.cc includes it, and only it).
#pragma once

#include "search/label_chain_heap.h"
#include "search/label_plain_costs.h"

// Phases A to D in order, phase C the chain heap's (label_chain_heap.h),
// phase D the shared settle; phases A and B are a few lines each over the
// step's locals (see "Phases as functions" in label_steps.h).
template <bool PerEdge, bool Waiting, Fold F>
void PlainSteps::plain_heap_step(LabelSearch& search, Workspace& w, const Criterion& c,
                                 std::size_t step, int source) {
  const Graph& g = w.graph;
  const StepView view(g, step);
  const int time = view.time;
  const std::uint32_t* const vx = view.vx;
  const std::uint32_t nv = view.nv;
  const std::uint32_t nt = view.nt;
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  const Costs arrival{cost_.data()};
  const Costs dist{cost_.data() + 1};
  int* front_cost = front_cost_.data();
  Front* front = front_.data();
  long long* opt = search.opt_.data();
  auto cost_of_front = [&](std::uint32_t x) -> int& {
    if constexpr (Waiting) {
      return front[x].cost;
    } else {
      return front_cost[x];
    }
  };
  const auto* const hot = hot_fronts<Waiting>(front_cost, front);

  // As in the general step: the next step's vertices are fetched alongside.
  NextStepFetch next = view.next_fetch();
  std::vector<std::uint32_t>& touched = heap_touched_;
  touched.clear();
  auto give_dist = [&](std::uint32_t j, int d) {
    if (dist[j] == unreached) touched.push_back(j);
    dist[j] = d;
  };
  std::uint32_t* const nodes = search.nodes_.data();
  std::uint32_t n_nodes = 0;
  // Phase C is the chain heap's; keys only where the source expands (here
  // always: see plain_step).
  struct HeapAccess {
    Costs dist_at;
    Costs arrival_at;
    std::int8_t* marks;
    decltype(give_dist)* set;
    int& dist(std::uint32_t j) const { return dist_at[j]; }
    int& arrival(std::uint32_t j) const { return arrival_at[j]; }
    std::int8_t& mark(std::uint32_t j) const { return marks[j]; }
    void set_dist(std::uint32_t j, int d) const { (*set)(j, d); }
  };
  ChainHeap<HeapAccess> heap(heap_, HeapAccess{dist, arrival, mark_.data(), &give_dist}, view,
                             step == search.source_last_);
  auto push = [&](int d, std::uint32_t j) { heap.push(d, j); };

  const std::uint32_t source_local = search.source_place(step, nv);
  const bool source_is_tail = source_local != nv;
  if (source_is_tail) give_dist(source_local, saturate(opt[source_id]));

  const unsigned source_charge = label_detail::source_charge(w, time);
  auto cost = [&](bool of_source, std::uint32_t e) -> int {
    const int o = view.cost<PerEdge>(e);
    return of_source ? static_cast<int>(static_cast<unsigned>(o) + source_charge) : o;
  };
  auto leave_cost = [&](std::uint32_t x) {
    if constexpr (!Waiting) {
      return front_cost[x];
    } else {
      const Front f = front[x];
      if (x >= static_cast<std::uint32_t>(g.original_V)) return f.cost;
      return waiting_leave_cost(w.criterion, f.cost, f.time, time, w.weights.c_waiting);
    }
  };

  // Phase A: leave the source.
  if (source_is_tail) {
    for_source_edges<PerEdge>(view, source_local, source_charge, [&](std::uint32_t j, int o) {
      if (arrival[j] == unreached) {
        int leave = o;
        if (c.cheapest && cost_of_front(vx[j]) != unreached) {
          const int via_label = leave_cost(vx[j]);
          if (via_label < o) leave = via_label;
        }
        if (j < nt) give_dist(j, leave);
        push(leave, j);
        arrival[j] = o;
        nodes[n_nodes++] = j;
      } else {
        if (o < arrival[j]) arrival[j] = o;
        if (j < nt && o < dist[j]) {
          give_dist(j, o);
          push(o, j);
        }
      }
    });
  }

  // Phase B: wake the step's other tails that hold a label.
  auto wake = [&](std::uint32_t j) {
    const std::uint32_t x = vx[j];
    if (x == source_id || dist[j] != unreached || cost_of_front(x) == unreached) return;
    const int leave = leave_cost(x);
    give_dist(j, leave);
    push(leave, j);
  };
  if (time <= search.live_until_) {
    for (std::uint32_t j = 0; j < nt; ++j) {
      fetch_listed_ahead(hot, vx, j, nt);
      next.some(hot);
      wake(j);
    }
  }

  // Phase C: the chain heap, as in the general step.
  heap.run(w.criterion, source_id, source_local, touched, cost, nodes, n_nodes);

  // Phase D.
  settle<Waiting, F>(search, w, step, source, nodes, n_nodes, next);
  std::int8_t* const mark = mark_.data();
  for (const std::uint32_t j : touched) {
    dist[j] = unreached;
    mark[j] = -1;
  }
  for (std::uint32_t k = 0; k < n_nodes; ++k) arrival[nodes[k]] = unreached;
}
