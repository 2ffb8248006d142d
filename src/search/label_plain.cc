// The label-setting step without walk records where no label can run out:
// which step a run takes, the values after the run, and the dispatch of a
// step to the heap step (the source's last), the ceiling step or the
// waiting-ceiling step (each in its own label_plain_*.h part, with the
// work-list step they fall back to and the shared phase D).
#include "search/label_plain_costs.h"
#include "search/label_plain_settle.h"
#include "search/label_plain_common.h"
#include "search/label_plain_heap.h"
#include "search/label_plain_ceiling.h"
#include "search/label_plain_waiting_ceiling.h"

// The same phases as the general step, over the front labels and values kept
// apart (see the header). A vertex's value changes only where an arrival
// is cheaper than its front label, or where it has none: with no label
// that can run out and no waiting charge, the front holds the least cost of
// any arrival so far, reached first at some step t. Which folds keep to
// that, also under waiting charges, their FoldTraits say (plain_*).

// Only a settled vertex has a value; a fold whose value follows from the
// cost alone takes it from the front here (the source's was folded as the
// run went, and run() writes it).
void PlainSteps::write_values(const LabelSearch& search, Workspace& w, const Criterion& c,
                              int source) const {
  with_fold(c, [&](auto fold) { write_values_as<decltype(fold)::value>(search, w, c, source); });
}

template <Fold F>
void PlainSteps::write_values_as(const LabelSearch& search, Workspace& w, const Criterion& c,
                                 int source) const {
  std::vector<long long>& values = w.values;
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  if (c.minwait || !FoldTraits<F>::from_front) {
    for (const std::uint32_t x : search.settled_) values[x] = search.opt_[x];
    return;
  }
  const FoldTerms terms(w.weights, w.graph.t_last);
  for (const std::uint32_t x : search.settled_) {
    if (x == source_id) continue;
    values[x] = FoldTraits<F>::plain_value(c.unreached, front_cost_[x], 0, terms);
  }
}

// The source's last step as a tail, where it expands again: the chain heap of
// the general step. Every other step goes to plain_ceiling (no waiting
// charges) or plain_waiting_ceiling, which fall back to plain_common.
template <bool PerEdge, bool Waiting, Fold F>
void PlainSteps::plain_step(LabelSearch& search, Workspace& w, const Criterion& c, std::size_t step, int source) {
  static_assert(Waiting ? FoldTraits<F>::plain_with_waiting : FoldTraits<F>::plain_without_waiting,
                "a plain step for a fold that does not allow it");
  // Strict: no arrival leaves at its own step, so no step chains edges,
  // the source's last neither: the ceiling step relaxes every tail once from
  // its front's cost, with waiting charges from its front's leaving cost.
  if (search.strict_) {
    if constexpr (!Waiting) {
      plain_ceiling<PerEdge, F, true>(search, w, c, step, source);
    } else {
      plain_waiting_ceiling<PerEdge, F, true>(search, w, c, step, source);
    }
    return;
  }
  if (step != search.source_last_ || search.source_steps_.empty()) {
    if constexpr (!Waiting) {
      plain_ceiling<PerEdge, F>(search, w, c, step, source);
    } else {
      plain_waiting_ceiling<PerEdge, F>(search, w, c, step, source);
    }
    return;
  }
  plain_heap_step<PerEdge, Waiting, F>(search, w, c, step, source);
}

template <bool PerEdge, bool Waiting, Fold F>
void PlainSteps::entry(LabelSearch& s, Workspace& w, const Criterion& c, std::size_t step,
                       int source) {
  s.plain_steps_.plain_step<PerEdge, Waiting, F>(s, w, c, step, source);
}

// The plain step for c's fold with or without waiting charges; prepare()
// took a plain run only where the fold allows it (fold_properties).
PlainSteps::Step PlainSteps::step_for(const Criterion& c, bool per_edge) {
  return with_fold(c, [&](auto fold) -> Step {
    constexpr Fold F = decltype(fold)::value;
    using T = FoldTraits<F>;
    if constexpr (T::plain_with_waiting) {
      if (c.minwait) return per_edge ? &entry<true, true, F> : &entry<false, true, F>;
    }
    if constexpr (T::plain_without_waiting) {
      if (!c.minwait) return per_edge ? &entry<true, false, F> : &entry<false, false, F>;
    }
    unknown_fold(c);
  });
}

// Which fronts a plain run keeps, and whether they are fetched ahead: that
// pays only where they do not stay in the caches.
void PlainSteps::reset(const Graph& g, const Criterion& c) {
  const std::size_t V = static_cast<std::size_t>(g.V);
  waiting_ = c.minwait;
  every_ = false;
  branchless_ = false;
  fetch_ = V * sizeof(Front) > tuning::fetch_fronts_above;
  fetch_next_ = V * (waiting_ ? sizeof(Front) : sizeof(int)) > tuning::fetch_next_fronts_above;
  if (waiting_) {
    assign_huge(front_, V, Front{unreached, 0});
  } else {
    assign_huge(front_cost_, V, unreached);
  }
}

void PlainSteps::size_for(std::size_t max_vertices) {
  const std::size_t n = std::max<std::size_t>(mark_.size(), max_vertices);
  cost_.assign(2 * n, unreached);
  least_.resize(n);
  ceiling_.resize(n);
  key_.resize(n);
  turn_key_.resize(n);
  mark_.assign(n, -1);
  if (touched_.size() < max_vertices + std::size_t{2}) {
    // Two more: the source is listed again where its cost saturated at
    // the unreached mark, and one slot for an unconditional write.
    touched_.resize(max_vertices + std::size_t{2});
    queue_.resize(max_vertices + std::size_t{1});
  }
  if (fold_vertex_.size() < max_vertices) {
    fold_vertex_.resize(max_vertices);
    fold_cost_.resize(max_vertices);
  }
}

bool PlainSteps::front_of(std::size_t x, int& time, int& cost) const {
  const Front f = waiting_ ? front_[x] : Front{front_cost_[x], 0};
  time = f.time;
  cost = f.cost;
  return f.cost != unreached;
}
