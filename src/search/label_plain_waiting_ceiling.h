// The plain ceiling step under waiting charges: keys of twice the leaving
// cost, so that an arrival that ties with the front counts too.
// Part of the plain steps (label_plain.cc includes it, and only it).
#pragma once

#include "search/label_plain_costs.h"

// An arrival's key k at j, below j's; j is listed at its first. True where
// the cost fell (only then does a tail go to the work list again).
LINDRAK_INLINE bool lower_key(std::uint32_t* key, std::uint32_t* nodes, std::uint32_t& n_nodes,
                              std::uint32_t j, std::uint32_t k) {
  const std::uint32_t before = key[j];
  nodes[n_nodes] = j;
  n_nodes += before & 1;
  key[j] = k;
  return (k >> 1) < (before >> 1);
}

// plain_waiting_ceiling's phase C where few tails chain: the tails in index
// order, each from leave_key (its front's key when strict), and a tail
// whose cost fell after its turn again from a work list. True where a sum
// left the cost range.
template <bool PerEdge, bool Strict>
LINDRAK_INLINE bool PlainSteps::waiting_turns_in_order(const StepView& view, std::uint32_t* key,
                                                       const std::uint32_t* leave_key,
                                                       std::uint32_t source_local,
                                                       std::uint32_t* nodes,
                                                       std::uint32_t& n_nodes) {
  const std::uint32_t nt = view.nt;
  const std::uint32_t* const edge_begin = view.edge_begin;
  const std::uint32_t* const head = view.head;
  const std::int32_t* const edge_cost = view.edge_cost;
  const int constant_cost = view.constant_cost;
  std::int8_t* const mark = mark_.data();
  const bool branchless = branchless_;
  constexpr std::uint32_t none = 0xffffffffu;
  WorkRing work(queue_.data(), nt);
  bool overflowed = false;
  std::uint32_t turn = 0;
  for (std::uint32_t next = 0;;) {
    std::uint32_t i = 0;
    if (next < nt) {
      i = next++;
      turn = next;
      if (i == source_local || leave_key[i] == none) continue;
    } else {
      if (work.empty()) break;
      i = work.pop();
      mark[i] = -1;
    }
    const int d = static_cast<int>(leave_key[i] >> 1);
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
        fell = lower_key(key, nodes, n_nodes, j, k) && j < turn;
      }
      if (!Strict && fell && mark[j] < 0 && j != source_local) {
        mark[j] = 0;
        work.push(j);
      }
    }
  }
  return overflowed;
}

// plain_waiting_ceiling's phase C where many tails chain. True where a sum
// left the cost range.
template <bool PerEdge>
LINDRAK_INLINE bool PlainSteps::waiting_passes(const StepView& view, std::uint32_t* key,
                                               std::uint32_t source_local, std::uint32_t* nodes,
                                               std::uint32_t& n_nodes) {
  const std::uint32_t nv = view.nv;
  const std::uint32_t nt = view.nt;
  const std::uint32_t* const edge_begin = view.edge_begin;
  const std::uint32_t* const head = view.head;
  const std::int32_t* const edge_cost = view.edge_cost;
  const int constant_cost = view.constant_cost;
  std::int8_t* const mark = mark_.data();
  const bool branchless = branchless_;
  constexpr std::uint32_t none = 0xffffffffu;
  WorkRing work(queue_.data(), nt);
  bool overflowed = false;
  // Some edge ends at a tail of the step. Every tail with a key relaxes
  // its edges in index order first, keeping the least key of each
  // vertex (the least costs come out the same in any order of
  // relaxations), with no test per edge whether the head had its turn:
  // the tails whose cost fell after it (the key each had then is kept)
  // are found after the pass, and relax again from a work list, each at
  // most once in it, until no cost falls.
  std::uint32_t* const turn_key = turn_key_.data();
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
  return overflowed;
}

// plain_ceiling under waiting charges (minwait, and the linear combination
// where its plain_holds): a front is replaced by any arrival no dearer
// than leaving from it now, and only then does a value change of a fold of
// new fronts (see FoldTraits<Fold::linear>), only where it undercuts the
// front for a least cost; other arrivals change nothing. So each vertex starts at its
// front's leaving cost, and the arrivals that tie with it count too: keys
// of twice the cost, plus one for the front's own, order an arrival at the
// same cost below it. A step where some leaving cost leaves the cost range,
// or where every arrival is folded (see every_), runs in
// plain_common, which raises the errors as the phases meet them.
// Phases A to D in order, phase C in waiting_turns_in_order or
// waiting_passes. Phase D stays here: as a function of its own (inlined,
// taking the step's locals) it took 1.6 % more instructions for minwait
// (53.6 -> 54.4 M on one SFHH source, callgrind), while splitting phase C
// off cost none (see "Phases as functions" in label_steps.h).
template <bool PerEdge, Fold F, bool Strict>
void PlainSteps::plain_waiting_ceiling(LabelSearch& search, Workspace& w, const Criterion& c, std::size_t step,
                                        int source) {
  constexpr bool new_fronts = FoldTraits<F>::folds_new_fronts;
  if (new_fronts && every_) {
    plain_common<PerEdge, true, F>(search, w, c, step, source);
    return;
  }
  const Graph& g = w.graph;
  const StepView view(g, step);
  const int time = view.time;
  const std::uint32_t* const vx = view.vx;
  const std::uint32_t nv = view.nv;
  const std::uint32_t nt = view.nt;
  const std::uint32_t* const edge_begin = view.edge_begin;
  std::uint32_t* const key = key_.data();
  std::uint32_t* const nodes = search.nodes_.data();
  Front* const front = front_.data();
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  const std::uint32_t original_V = static_cast<std::uint32_t>(g.original_V);
  const long long c_waiting = w.weights.c_waiting;
  constexpr std::uint32_t none = 0xffffffffu;  // 2 unreached + 1: no label
  std::uint32_t n_nodes = 0;

  // The fronts fetched ahead as in plain_ceiling.
  const bool fetch = fetch_;
  if (time <= search.live_until_) {
    NextStepFetch next = view.next_fetch(fetch_next_);
    if (fetch && !fetch_next_) fetch_list_start(front, vx, nv);
    bool beyond = false;
    for (std::uint32_t j = 0; j < nv; ++j) {
      if (fetch) fetch_listed_ahead(front, vx, j, nv);
      next.some(front);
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
      plain_common<PerEdge, true, F>(search, w, c, step, source);
      return;
    }
  } else {
    for (std::uint32_t j = 0; j < nv; ++j) key[j] = none;
  }
  // An arrival's key; the vertices with one below their front's, listed at
  // the first. Only a lower cost sends a tail to the work list again.

  // Strict: every tail leaves from its front's key before the step, once.
  std::uint32_t* const front_key = turn_key_.data();
  if constexpr (Strict) std::copy(key, key + nt, front_key);

  // Phase A: leave the source. Without `cheapest` a head of it leaves at
  // the edge's cost whatever its label: minwait's edges cost 0, no less
  // than any label.
  const std::uint32_t source_local = search.source_place(step, nv);
  const bool source_is_tail = source_local != nv;
  if (source_is_tail) {
    for_source_edges<PerEdge>(view, source_local, label_detail::source_charge(w, time),
                              [&](std::uint32_t j, int cost) {
                                const std::uint32_t o = static_cast<std::uint32_t>(cost);
                                if (2 * o < key[j]) lower_key(key, nodes, n_nodes, j, 2 * o);
                              });
  }

  // Phase C, as in plain_ceiling.
  bool overflowed = false;
  // Where few tails have an edge to a tail (as in most steps of a sparse
  // graph), the turn test per edge rarely fires, and taking the tails in
  // order costs less than the passes over the step's tails and vertices
  // (measured).
  const std::uint8_t* const chain = view.chain;
  std::uint32_t chain_tails = 0;
  for (std::uint32_t i = 0; i < nt; ++i) chain_tails += chain[i];
  if (Strict || tuning::few_chain_tails_ratio * chain_tails <= nt) {
    overflowed = waiting_turns_in_order<PerEdge, Strict>(view, key, Strict ? front_key : key,
                                                         source_local, nodes, n_nodes);
  } else {
    overflowed = waiting_passes<PerEdge>(view, key, source_local, nodes, n_nodes);
  }
  // Without a branch where many arrivals count (as under long waits, where
  // most are as cheap as leaving from the front): whether one does is no
  // pattern a predictor learns. With a branch where few do.
  branchless_ =
      tuning::branchless_edges_per_vertex * n_nodes > edge_begin[nt] - edge_begin[0];
  if (overflowed) {
    const std::uint32_t* const left_at = Strict ? front_key : key;  // the keys the tails left at
    for (std::uint32_t i = 0; i < nt; ++i) {
      if (i != source_local && left_at[i] != none)
        replay_edge_sums<PerEdge>(w.criterion, view, i, static_cast<int>(left_at[i] >> 1));
    }
  }

  // Phase D: each listed vertex takes its cheapest arrival as its front.
  const int t_last = g.t_last;
  long long* const opt = search.opt_.data();
  long long* const f_time = w.f_time.data();
  const bool source_preset = !search.source_steps_.empty();
  std::uint32_t* const settled = search.settled_.data();
  std::size_t n_settled = search.n_settled_;
  std::uint32_t* const fold_vertex = fold_vertex_.data();
  int* const fold_cost = fold_cost_.data();
  std::uint32_t n_folds = 0;
  const FoldTerms terms(w.weights, t_last);
  for (std::uint32_t k = 0; k < n_nodes; ++k) {
    const std::uint32_t j = nodes[k];
    const std::uint32_t x = vx[j];
    const int cst = static_cast<int>(key[j] >> 1);
    Front& f = front[x];
    const bool fresh_arrival = f.cost == unreached;
    if (new_fronts || (x != source_id && (fresh_arrival || cst < f.cost))) {
      fetch_entry(opt, x);
      fold_vertex[n_folds] = x;
      fold_cost[n_folds] = cst;
      ++n_folds;
    } else if (x == source_id) {
      opt[x] = FoldTraits<F>::plain_value(opt[x], cst, time, terms);
    }
    if (fresh_arrival && !(source_preset && x == source_id)) {
      f_time[x] = time;
      settled[n_settled++] = x;
    }
    f.cost = cst;
    f.time = time;
  }
  search.n_settled_ = n_settled;
  for (std::uint32_t k = 0; k < n_folds; ++k) {
    long long& value = opt[fold_vertex[k]];
    const int cst = fold_cost[k];
    value = FoldTraits<F>::plain_value(value, cst, time, terms);
    // Once a value is the unreached mark any arrival replaces it: from then
    // on every arrival is folded (every_).
    if (new_fronts && value == infinity) every_ = true;
  }
  if (n_nodes > 0) search.live_until_ = LLONG_MAX;  // labels never run out
}
