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

// The same phases as general_step, over the front labels and values kept
// apart (see the header). A vertex's value changes only where an arrival
// is cheaper than its front label, or where it has none: with no label
// that can run out and no waiting charge, the front holds the least cost of
// any arrival so far, reached first at some step t. Which folds keep to
// that, also under waiting charges, their FoldTraits say (plain_*).

// Only a settled vertex has a value; a fold whose value follows from the
// cost alone takes it from the front here (the source's was folded as the
// run went, and run() writes it).
void LabelSearch::plain_values(Workspace& w, const Criterion& c, int source) {
  with_fold(c, [&](auto fold) { plain_values_as<decltype(fold)::value>(w, c, source); });
}

template <Fold F>
void LabelSearch::plain_values_as(Workspace& w, const Criterion& c, int source) {
  std::vector<long long>& values = w.values;
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  if (c.minwait || !FoldTraits<F>::from_front) {
    for (const std::uint32_t x : settled_) values[x] = opt_[x];
    return;
  }
  const FoldTerms terms(w.weights, w.graph.t_last);
  for (const std::uint32_t x : settled_) {
    if (x == source_id) continue;
    values[x] = FoldTraits<F>::plain_value(c.unreached, front_cost_[x], 0, terms);
  }
}

// The source's last step as a tail, where it expands again: the queue of
// general_step. Every other step goes to plain_ceiling (no waiting
// charges) or plain_waiting_ceiling, which fall back to plain_common.
template <bool PerEdge, bool Waiting, Fold F>
void LabelSearch::plain_step(Workspace& w, const Criterion& c, std::size_t step, int source) {
  static_assert(Waiting ? FoldTraits<F>::plain_with_waiting : FoldTraits<F>::plain_without_waiting,
                "a plain step for a fold that does not allow it");
  // Strict: no arrival leaves at its own step, so no step chains edges,
  // the source's last neither: the ceiling step relaxes every tail once from
  // its front's cost, with waiting charges from its front's leaving cost.
  if (strict_) {
    if constexpr (!Waiting) {
      plain_ceiling<PerEdge, F, true>(w, c, step, source);
    } else {
      plain_waiting_ceiling<PerEdge, F, true>(w, c, step, source);
    }
    return;
  }
  if (step != source_last_ || source_steps_.empty()) {
    if constexpr (!Waiting) {
      plain_ceiling<PerEdge, F>(w, c, step, source);
    } else {
      plain_waiting_ceiling<PerEdge, F>(w, c, step, source);
    }
    return;
  }
  plain_heap_step<PerEdge, Waiting, F>(w, c, step, source);
}

// The plain step for c's fold with or without waiting charges; prepare()
// took a plain run only where the fold allows it (fold_properties).
LabelSearch::Step LabelSearch::plain_step_for(const Workspace&, const Criterion& c, bool per_edge) {
  return with_fold(c, [&](auto fold) -> Step {
    constexpr Fold F = decltype(fold)::value;
    using T = FoldTraits<F>;
    if constexpr (T::plain_with_waiting) {
      if (c.minwait)
        return per_edge ? &LabelSearch::plain_step<true, true, F> : &LabelSearch::plain_step<false, true, F>;
    }
    if constexpr (T::plain_without_waiting) {
      if (!c.minwait)
        return per_edge ? &LabelSearch::plain_step<true, false, F>
                        : &LabelSearch::plain_step<false, false, F>;
    }
    unknown_fold(c);
  });
}
