// The plain steps: the label-setting steps without walk records where no
// label can run out and the criterion's fold allows it (FoldTraits'
// plain_*). Each vertex's front label is kept apart from its value, since
// most reads (waking a tail, comparing an arrival with the front) need
// only the front's cost, and the value changes only where an arrival is
// cheaper than the front (see plain_step). The step bodies are in the
// label_plain_*.h parts that label_plain.cc includes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/criteria.h"
#include "search/label_step_locals.h"
#include "search/prefetch.h"

class Graph;
class LabelSearch;
namespace label_detail {
struct StepView;
}
class Workspace;

class PlainSteps {
 public:
  // Under waiting charges the front's arrival step is read with its cost.
  struct Front {
    int cost;
    int time;
  };
  using Step = label_detail::StepFunction;
  // Which fronts the run keeps and whether they are fetched ahead; no
  // vertex holds a label then.
  void reset(const Graph& g, const Criterion& c);
  // Room for the largest step, cleared.
  void size_for(std::size_t max_vertices);
  // The plain step for c's fold with or without waiting charges.
  static Step step_for(const Criterion& c, bool per_edge);
  // The values written after a plain run: from the fronts where the fold's
  // value follows from them (no value kept as the run goes).
  void write_values(const LabelSearch& s, Workspace& w, const Criterion& c, int source) const;
  // Vertex x's front label (time, cost) when it has one (the time is 0
  // without waiting charges: nothing reads it then).
  bool front_of(std::size_t x, int& time, int& cost) const;

 private:
  template <bool PerEdge, bool Waiting, Fold F>
  static void entry(LabelSearch& s, Workspace& w, const Criterion& c, std::size_t step, int source);
  // F names the fold, so that it is inlined and its value touched only
  // where it may change (its properties: FoldTraits in criteria.h).
  template <bool PerEdge, bool Waiting, Fold F>
  void plain_step(LabelSearch& s, Workspace& w, const Criterion& c, std::size_t step, int source);
  template <bool PerEdge, bool Waiting, Fold F>
  void plain_heap_step(LabelSearch& s, Workspace& w, const Criterion& c, std::size_t step,
                       int source);
  template <bool PerEdge, bool Waiting, Fold F>
  void plain_common(LabelSearch& s, Workspace& w, const Criterion& c, std::size_t step, int source);
  // Strict: each tail leaves from its front alone, once.
  template <bool PerEdge, Fold F, bool Strict = false>
  void plain_ceiling(LabelSearch& s, Workspace& w, const Criterion& c, std::size_t step, int source);
  template <bool PerEdge, Fold F, bool Strict = false>
  void plain_waiting_ceiling(LabelSearch& s, Workspace& w, const Criterion& c, std::size_t step,
                             int source);
  // plain_common's phase C, inlined into it.
  template <bool PerEdge>
  std::uint32_t common_work_list(const char* criterion, const label_detail::StepView& view,
                                 std::uint32_t source_local, std::uint32_t* touched,
                                 std::uint32_t& n_touched, std::uint32_t* nodes);
  // plain_waiting_ceiling's phase C, one function per order, inlined.
  template <bool PerEdge, bool Strict>
  bool waiting_turns_in_order(const label_detail::StepView& view, std::uint32_t* key,
                              const std::uint32_t* leave_key, std::uint32_t source_local,
                              std::uint32_t* nodes, std::uint32_t& n_nodes);
  template <bool PerEdge>
  bool waiting_passes(const label_detail::StepView& view, std::uint32_t* key, std::uint32_t source_local,
                      std::uint32_t* nodes, std::uint32_t& n_nodes);
  // plain_ceiling's phase D, inlined into it.
  template <Fold F>
  void settle_ceiling(LabelSearch& s, Workspace& w, int time, int source, const std::uint32_t* vx,
                      const std::uint32_t* nodes, std::uint32_t n_nodes, const int* least,
                      const int* ceiling);
  template <bool Waiting, Fold F>
  void settle(LabelSearch& s, Workspace& w, std::size_t step, int source,
              const std::uint32_t* nodes, std::uint32_t n_nodes, NextStepFetch& ahead);
  template <Fold F>
  void write_values_as(const LabelSearch& s, Workspace& w, const Criterion& c, int source) const;

  bool waiting_ = false;
  bool fetch_ = true;  // the fronts are fetched ahead of their reads
  // The ceiling steps fetch the next step's fronts too, a step ahead: that
  // paid where the fronts take more room than the caches keep of them
  // (8 MB of them on the 1M-vertex graph), and cost more than it saved
  // below (measured).
  bool fetch_next_ = false;
  // A fold of new fronts (folds_new_fronts): some value became the
  // unreached mark, after which any arrival replaces it, so from then on
  // every arrival is folded.
  bool every_ = false;
  // Whether a step relaxes its edges without a branch (set from the step
  // before; only the speed depends on it).
  bool branchless_ = false;
  std::vector<int> front_cost_;   // without waiting charges
  std::vector<Front> front_;      // with them
  // The step's local costs (arrival and leaving cost, side by side) and
  // work-list marks.
  std::vector<int> cost_;
  std::vector<std::int8_t> mark_;
  // plain_ceiling's: per local vertex the least cost so far and the front's.
  std::vector<int> least_;
  std::vector<int> ceiling_;
  std::vector<std::uint32_t> key_;        // plain_waiting_ceiling's cost keys
  std::vector<std::uint32_t> turn_key_;   // and a tail's key at its turn
  std::vector<std::uint32_t> touched_;    // tails given a cost at the step
  std::vector<std::uint32_t> queue_;      // the work list, a ring
  // The heap step's: its heap, and its tails given a cost.
  label_detail::ChainHeapScratch heap_;
  std::vector<std::uint32_t> heap_touched_;
  // The arrivals of a step whose values are folded after its fronts.
  std::vector<std::uint32_t> fold_vertex_;
  std::vector<int> fold_cost_;
};
