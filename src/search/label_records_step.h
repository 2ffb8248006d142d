// The records step: the label-setting step with walk records (-p), which
// keeps of equal arrivals the one the old search's Dijkstra kept; phase C
// without a heap where the step's edge costs allow it. The body is in
// label_records.cc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/criteria.h"
#include "search/label_step_locals.h"

class RecordsStep {
 public:
  // Room for the largest step, cleared.
  void size_for(std::size_t max_vertices);
  // The instance for c's fold, whether labels run out and the cost layout.
  static label_detail::StepFunction step_for(const Criterion& c, bool expiring, bool per_edge);

 private:
  using Step = label_detail::StepFunction;
  struct Kind;
  // Wide: the values lie beside the fronts (chosen per run where no label
  // runs out, see LabelSearch::choose_steps).
  template <bool Expiring, bool PerEdge, Fold F>
  void step(LabelSearch& s, Workspace& w, const Criterion& c, std::size_t step, int source);
  template <bool Expiring, bool PerEdge, Fold F, bool Wide>
  void step_as(LabelSearch& s, Workspace& w, const Criterion& c, std::size_t step, int source);
  template <Fold F, class Context>
  void settle_lasting(LabelSearch& s, Context& st);
  // The orders of phase C (label_records.cc), each inlined into the step:
  // which one a step takes, before phase B and after it from the edge
  // costs;
  enum class Order { direct, by_key, by_id, heap };
  template <class Context>
  static Order order_of(const Context& st);
  template <class Context>
  Order order_by_edge_costs(const Context& st) const;
  // a work list where edges cost more than 0, of one cost or each its own
  // (these two say whether a sum left the cost range);
  template <class Context>
  void by_key(Context& st, std::uint32_t& n_nodes);
  template <class Context>
  bool by_key_of_same_cost(Context& st, std::uint32_t& n_nodes);
  template <class Context>
  bool by_key_per_edge(Context& st, std::uint32_t& n_nodes);
  // What lower_tail reads of the step, held in the caller's locals.
  struct TailsOfStep {
    std::uint32_t nt;
    int time;
    std::uint32_t source_local;
    int* leave_time;
  };
  template <class Context>
  void lower_tail(Context& st, const TailsOfStep& t, std::uint32_t j, label_detail::Local& h, int s);
  // where they cost 0, the tails by id;
  template <class Context>
  void by_id(Context& st, std::uint32_t& n_nodes);
  // else the heap's turns, then the other tails.
  template <class Context>
  void by_heap(Context& st, std::uint32_t& n_nodes);
  template <class Context>
  void after_turns(Context& st, std::uint32_t& n_nodes);

  label_detail::StepLocals locals_;
  std::vector<std::uint64_t> initial_;  // (cost, local tail) keys of phases A and B
  std::vector<std::uint64_t> heap_;     // and of phase C
  std::vector<std::uint64_t> sort_buffer_;
  std::vector<std::uint64_t> turns_;    // keys of the chain tails' turns, in order
  // The work list of tails, and the bits of the tails waiting for their
  // turn by id (for up to ready_size_ local vertices).
  std::vector<std::uint32_t> waiting_;
  std::vector<std::uint64_t> ready_;
  std::size_t ready_size_ = 0;
};
