// The plain ceiling step: without waiting charges, each vertex of a step
// starts at its front's cost and only arrivals that undercut it count.
// Part of the plain steps (label_plain.cc includes it, and only it).
#pragma once

#include "search/label_plain_costs.h"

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
// Phases A to C in order over the step's locals (see "Phases as functions"
// in label_steps.h), phase D in settle_ceiling.
template <bool PerEdge, Fold F, bool Strict>
void PlainSteps::plain_ceiling(LabelSearch& search, Workspace& w, const Criterion&, std::size_t step, int source) {
  const Graph& g = w.graph;
  const StepView view(g, step);
  const int time = view.time;
  const std::uint32_t* const vx = view.vx;
  const std::uint32_t nv = view.nv;
  const std::uint32_t nt = view.nt;
  const std::uint32_t* const edge_begin = view.edge_begin;
  const std::uint32_t* const head = view.head;
  const std::int32_t* const edge_cost = view.edge_cost;
  int* const least = least_.data();      // cheapest cost so far, front included
  int* const ceiling = ceiling_.data();  // the front's cost
  std::int8_t* const mark = mark_.data();
  std::uint32_t* const queue = queue_.data();
  std::uint32_t* const nodes = search.nodes_.data();
  int* const front_cost = front_cost_.data();
  const int constant_cost = view.constant_cost;
  std::uint32_t n_nodes = 0;

  // Phase B for every vertex of the step: its front's cost, fetched ahead
  // where the fronts leave the cache; the next step's fronts with them only
  // where most come from memory (see fetch_next_).
  const bool fetch = fetch_;
  if (time <= search.live_until_) {
    NextStepFetch next = view.next_fetch(fetch_next_);
    if (fetch && !fetch_next_) fetch_list_start(front_cost, vx, nv);
    for (std::uint32_t j = 0; j < nv; ++j) {
      if (fetch) fetch_listed_ahead(front_cost, vx, j, nv);
      next.some(front_cost);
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
  const std::uint32_t source_local = search.source_place(step, nv);
  const bool source_is_tail = source_local != nv;
  if (source_is_tail) {
    for_source_edges<PerEdge>(view, source_local, label_detail::source_charge(w, time),
                              [&](std::uint32_t j, int o) {
                                if (o < least[j]) lower(j, o);
                              });
  }

  // Phase C: every tail with a cost relaxes its edges in index order (the
  // source spent its edges in phase A); a tail whose cost falls after its
  // turn goes to a work list, each at most once in it, so that its last
  // relaxation is from its final cost. Strict: a tail leaves from its
  // front alone (an arrival at this step leaves from the next on), once.
  constexpr bool strict = Strict;
  const int* const leave = strict ? ceiling : least;
  WorkRing work(queue, nt);
  std::uint32_t turn = 0;  // the tails below have had their first turn
  bool overflowed = false;
  for (std::uint32_t next = 0;;) {
    std::uint32_t i = 0;
    if (next < nt) {
      i = next++;
      turn = next;
      if (i == source_local || leave[i] == unreached) continue;
    } else {
      if (work.empty()) break;
      i = work.pop();
      mark[i] = -1;
    }
    auto arrive = [&](std::uint32_t j, int s) {
      // Rare once the fronts hold their least costs.
      if (__builtin_expect(s < least[j], 0)) {
        lower(j, s);
        if (!strict && j < turn && mark[j] < 0 && j != source_local) {
          mark[j] = 0;
          work.push(j);
        }
      }
    };
    if (!relax_edges<PerEdge>(edge_begin[i], edge_begin[i + 1], leave[i], head, edge_cost,
                              constant_cost, arrive))
      overflowed = true;
  }
  if (overflowed) {
    for (std::uint32_t i = 0; i < nt; ++i) {
      if (i != source_local && leave[i] != unreached)
        replay_edge_sums<PerEdge>(w.criterion, view, i, leave[i]);
    }
  }

  // Phase D.
  settle_ceiling<F>(search, w, time, source, vx, nodes, n_nodes, least, ceiling);
}

// plain_ceiling's phase D: each vertex whose cost fell (nodes[0 ..
// n_nodes), at least[j] below ceiling[j]) takes it as its front; the first
// settle is the first reach.
template <Fold F>
LINDRAK_INLINE void PlainSteps::settle_ceiling(LabelSearch& search, Workspace& w, int time,
                                               int source, const std::uint32_t* vx,
                                               const std::uint32_t* nodes, std::uint32_t n_nodes,
                                               const int* least, const int* ceiling) {
  int* const front_cost = front_cost_.data();
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  const int t_last = w.graph.t_last;
  long long* const opt = search.opt_.data();
  long long* const f_time = w.f_time.data();
  const bool source_preset = !search.source_steps_.empty();
  std::uint32_t* const settled = search.settled_.data();
  std::size_t n_settled = search.n_settled_;
  std::uint32_t* const fold_vertex = fold_vertex_.data();
  int* const fold_cost = fold_cost_.data();
  std::uint32_t n_folds = 0;
  const FoldTerms terms(w.weights, t_last);
  auto fold_into = [&](long long& value, int cst) {
    value = FoldTraits<F>::plain_value(value, cst, time, terms);
  };
  for (std::uint32_t k = 0; k < n_nodes; ++k) {
    const std::uint32_t j = nodes[k];
    const std::uint32_t x = vx[j];
    const int cst = least[j];
    const bool fresh_arrival = ceiling[j] == unreached;
    if (x == source_id) {
      fold_into(opt[x], cst);
    } else if constexpr (!FoldTraits<F>::from_front) {
      // Other values follow from the fronts after the run (write_values).
      fetch_entry(opt, x);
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
  search.n_settled_ = n_settled;
  for (std::uint32_t k = 0; k < n_folds; ++k) fold_into(opt[fold_vertex[k]], fold_cost[k]);
  if (n_nodes > 0) search.live_until_ = LLONG_MAX;  // labels never run out
}
