// The plain step at the source's last step as a tail, where it expands
// again: the heap of general_step over the fronts.
// Part of the plain steps (label_plain.cc includes it, and only it).
#pragma once

#include "search/label_plain_costs.h"

// One function, phases A to D in order: see "Long steps" in label_steps.h.
template <bool PerEdge, bool Waiting, Fold F>
void LabelSearch::plain_heap_step(Workspace& w, const Criterion& c, std::size_t step, int source) {
  const Graph& g = w.graph;
  const StepView view(g, step);
  const int time = view.time;
  const std::uint32_t* const vx = view.vx;
  const std::uint32_t nv = view.nv;
  const std::uint32_t nt = view.nt;
  const std::uint32_t* const edge_begin = view.edge_begin;
  const std::uint32_t* const head = view.head;
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  const std::uint8_t* const chain = view.chain;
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
  const auto* const hot = hot_fronts<Waiting>(front_cost, front);

  // As in general_step: the next step's vertices are fetched alongside.
  NextStepFetch next = view.next_fetch();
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
    });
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
      fetch_listed_ahead(hot, vx, j, nt);
      next.some(hot);
      wake(j);
    }
  }

  // Phase C: the queue of general_step.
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
  settle<Waiting, F>(w, c, step, source, nodes, n_nodes, next);
  for (const std::uint32_t j : touched_) {
    dist[j] = unreached;
    mark[j] = -1;
  }
  for (std::uint32_t k = 0; k < n_nodes; ++k) arrival[nodes[k]] = unreached;
}
