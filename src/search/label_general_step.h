// The general step: the label-setting step without walk records where the
// plain steps do not apply (labels that can run out, the linear
// combination under weights its plain_holds refuses, ...). Only the values
// count, not which of several equal arrivals a vertex keeps (the old
// search's mod_dijkstra, a work list but at the source's last step, where
// it is a Dijkstra). The body is in label_general.cc.
#pragma once

#include <vector>

#include "search/criteria.h"
#include "search/label_step_locals.h"

class GeneralStep {
 public:
  using Step = label_detail::StepFunction;
  // The instance for c's fold, whether labels run out and the cost layout.
  static Step step_for(const Criterion& c, bool expiring, bool per_edge);
  void size_for(std::size_t max_vertices);  // room for the largest step, cleared

 private:
  struct Kind;  // names the instances for LabelSearch::instance_for
  template <bool Expiring, bool PerEdge, Fold F>
  void step(LabelSearch& s, Workspace& w, const Criterion& c, std::size_t step, int source);

  label_detail::StepLocals locals_;
  label_detail::ChainHeapScratch heap_;  // phase C at the source's last step
  std::vector<std::uint32_t> work_;      // the work list of phase C elsewhere
};
