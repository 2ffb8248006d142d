// The label-setting search (one step call per time step) over the graph's
// step layout. It reproduces every value, reach record and error of
// the per-vertex-list search it replaced (kept in the tests as the
// reference); label_setting.cc says which rule of that search each phase
// keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "search/criteria.h"
#include "search/label_general_step.h"
#include "search/label_plain_steps.h"
#include "search/label_records_step.h"
#include "search/label_store.h"
#include "search/prefetch.h"
#include "search/record.h"

class Graph;
class Workspace;

// The search as an object over a const graph: prepare() then run() per
// source; it holds what every kind of step shares (the source's steps, the
// window, the reached bits, the settled list, the values and fronts where
// shared, the label store), each kind its own scratch state. Reusable
// across runs, one per thread.
class LabelSearch {
 public:
  // The labels of vertex x after a run, front first (only the front when no
  // label can run out). Without records and waiting charges, where no label
  // can run out, nothing reads the front's arrival step and it is not kept:
  // the front comes with arrival step 0 then.
  std::vector<std::pair<int, int>> labels(int x) const;
  // Resets w's per-vertex results for a run of `c` from `source` (outside
  // the measured time).
  void prepare(Workspace& w, const Criterion& c, int source);
  // The search itself: every step from the source's first edge on; the
  // values go to w.values, w.f_time, and with records to w.predecessor
  // and w.backtracking_opt.
  void run(Workspace& w, const Criterion& c, int source);

 private:
  // Each kind of step is a class of its own with its own scratch state
  // (label_plain_steps.h, label_general_step.h, label_records_step.h);
  // what they share, they read here.
  friend class PlainSteps;
  friend class GeneralStep;
  friend class RecordsStep;
  // Per-vertex state of a run that waking and settling read, in one place
  // so that it costs one cache miss. The front label is the only one read:
  // it is the cheapest usable way to leave. When no label can run out, the
  // list's other labels never become the front (see store_label), so only
  // the front is kept; otherwise the whole list is kept in store_ and the
  // front is a copy. The value (Workspace::values) is kept apart, in opt_:
  // most arrivals cannot change it (see settle in label_steps.h), and the
  // smaller state stays in the cache.
  // The linear combination folds every arrival, and keeps its value beside
  // the front instead (in wide_). The plain steps keep fronts of their own.
  struct Vertex {
    int front_time;  // arrival step of the front label
    int front_cost;  // its cost; `unreached` when there is no label
  };
  struct WideVertex {
    int front_time;
    int front_cost;
    long long opt;
  };
  using Step = label_detail::StepFunction;
  // The parts of prepare().
  void choose_steps(const Workspace& w, const Criterion& c);
  void reset_vertex_state(const Graph& g, const Criterion& c, int source);
  void find_source_steps(Workspace& w, int source);
  void size_step_scratch(const Graph& g);
  Step step_for(const Criterion& c, bool per_edge, bool records) const;
  // The instance of a general or records step for c's fold; Kind::of names
  // the instance of one kind (label_steps.h).
  template <class Kind>
  static Step instance_for(const Criterion& c, bool expiring, bool per_edge);
  template <class Kind, bool Expiring, bool PerEdge>
  static Step instance_of(const Criterion& c);
  template <bool Expiring, class Slot>
  void store_label(const Workspace& w, const Criterion& c, Slot& v, std::uint32_t x, int time,
                   int cost);
  // What the records and general steps share: a step's state and the steps
  // of phases A, B and D (label_steps.h); Wide: the values are in wide_.
  template <bool Expiring, bool PerEdge, Fold F, bool Wide>
  struct StepContext;

  // The kinds of step (label_setting.cc says which a run takes).
  bool plain_ = false;
  PlainSteps plain_steps_;
  GeneralStep general_;
  RecordsStep records_;

  // The values: the plain and the general steps' values, but those of a
  // fold of every arrival in the general steps, which are in wide_.
  std::vector<long long> opt_;
  // The general and records steps' fronts (the plain steps keep their own).
  std::vector<Vertex> vertex_;
  std::vector<WideVertex> wide_;
  bool wide_values_ = false;
  LabelStore store_;  // the labels of a run where they can run out
  // One bit per vertex: f_time is set (first reached, or the source).
  std::vector<std::uint64_t> reached_;
  std::vector<std::uint32_t> settled_;  // vertices settled in this run, at their first settle
  std::size_t n_settled_ = 0;           // how many, as a plain run goes
  bool expiring_ = false;

  std::vector<std::uint32_t> nodes_;  // local vertices reached at this step
  // The source's steps as a tail and its local index there.
  std::vector<std::uint32_t> source_steps_;
  std::vector<std::uint32_t> source_local_;
  std::size_t source_at_ = 0;       // next entry of source_steps_
  // The source's local index at `step` if it is one of the step's tails,
  // else nv (the step's vertex count).
  std::uint32_t source_place(std::size_t step, std::uint32_t nv) const {
    return source_at_ < source_steps_.size() && source_steps_[source_at_] == step
               ? source_local_[source_at_]
               : nv;
  }
  // Strict walks: an arrival leaves from the next step on, so no step
  // chains edges; each woken tail relaxes its edges at once.
  bool strict_ = false;
  std::size_t first_step_ = 0;      // the window's steps: [first_step_, end_step_)
  std::size_t end_step_ = 0;
  std::uint32_t source_last_ = 0;   // the source's last step as a tail
  long long live_until_ = 0;        // no stored label is usable after this time
};
