// The general step: the label-setting step without walk records where the
// plain steps do not apply (labels that can run out, the linear
// combination under weights its plain_holds refuses, ...). Only the values
// count, not which of several equal arrivals a vertex keeps (the old
// search's mod_dijkstra, a work list but at the source's last step, where
// it is a Dijkstra). The body is in label_general.cc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/criteria.h"
#include "search/label_step_locals.h"

class LabelSearch;
class Workspace;

class GeneralStep {
 public:
  using Step = void (*)(LabelSearch& s, Workspace& w, const Criterion& c, std::size_t step,
                        int source);
  static Step step_for(const Criterion& c, bool expiring, bool per_edge);
  // Room for the largest step, cleared.
  void size_for(std::size_t max_vertices);

 private:
  struct Kind;
  template <bool Expiring, bool PerEdge, Fold F>
  void step(LabelSearch& s, Workspace& w, const Criterion& c, std::size_t step, int source);

  label_detail::StepLocals locals_;
  label_detail::ChainHeapScratch heap_;  // phase C at the source's last step
  std::vector<std::uint32_t> work_;      // the work list of phase C elsewhere
};
