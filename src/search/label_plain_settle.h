// Phase D of the plain heap and work-list steps: each reached vertex's
// cheapest arrival becomes its front, its value folded where it changes.
// Part of the plain steps (label_plain.cc includes it, and only it).
#pragma once

#include "search/label_plain_costs.h"

// Phase D: settle the cheapest arrival of every vertex reached at the step
// (nodes[0 .. n_nodes)); the first settle is the first reach (the source's
// counts from prepare() when it has edges).
template <bool Waiting, Fold F>
void PlainSteps::settle(LabelSearch& search, Workspace& w, std::size_t step, int source,
                         const std::uint32_t* nodes, std::uint32_t n_nodes,
                         NextStepFetch& ahead) {
  const Graph& g = w.graph;
  const int time = g.timestamps[step];
  const int t_last = g.t_last;
  const std::uint32_t* const vx = g.steps.vertex.data() + g.steps.vertex_begin[step];
  const Costs arrival{cost_.data()};
  int* const front_cost = front_cost_.data();
  Front* const front = front_.data();
  long long* const opt = search.opt_.data();
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  long long* const f_time = w.f_time.data();
  const auto* const hot = hot_fronts<Waiting>(front_cost, front);
  const bool source_preset = !search.source_steps_.empty();
  const int c_waiting = w.weights.c_waiting;
  const FoldTerms terms(w.weights, t_last);
  constexpr bool new_fronts = FoldTraits<F>::folds_new_fronts;
  static_assert(Waiting || !new_fronts, "a fold of new fronts is plain under waiting charges only");
  auto fold_into = [&](long long& value, int cst) {
    value = FoldTraits<F>::plain_value(value, cst, time, terms);
    // See every_.
    if (new_fronts && value == infinity) every_ = true;
  };
  // Values whose front alone decides them are taken from it after the run
  // (write_values); the source's is folded here, it starts from 0. Other
  // values are folded after the step's fronts are read, their loads started
  // at once.
  constexpr bool from_front = !Waiting && FoldTraits<F>::from_front;
  std::uint32_t n_folds = 0;
  std::uint32_t* const fold_vertex = fold_vertex_.data();
  int* const fold_cost = fold_cost_.data();
  // Kept in registers: the loop's stores could alias the members.
  NextStepFetch next = ahead;
  std::uint32_t* const settled = search.settled_.data();
  std::size_t n_settled = search.n_settled_;
  for (std::size_t k = 0; k < n_nodes; ++k) {
    if (fetch_) fetch_mapped_ahead(hot, vx, nodes, k, n_nodes);
    next.some(hot);
    const std::uint32_t j = nodes[k];
    const std::uint32_t x = vx[j];
    const int cst = arrival[j];
    int& fc = Waiting ? front[x].cost : front_cost[x];
    const int before = fc;
    const bool fresh_arrival = before == unreached;
    if constexpr (new_fronts) {
      // Folded below, with the front's replacement.
    } else if (x == source_id) {
      fold_into(opt[x], cst);
    } else if (!from_front && (fresh_arrival || cst < before)) {
      fetch_entry(opt, x);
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
      if (new_fronts && (replace || every_)) {
        fetch_entry(opt, x);
        fold_vertex[n_folds] = x;
        fold_cost[n_folds] = cst;
        ++n_folds;
      }
    }
  }
  ahead = next;
  search.n_settled_ = n_settled;
  for (std::uint32_t k = 0; k < n_folds; ++k) fold_into(opt[fold_vertex[k]], fold_cost[k]);
  if (n_nodes > 0) search.live_until_ = LLONG_MAX;  // labels never run out
}
