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
#include "search/label_store.h"
#include "search/prefetch.h"
#include "search/record.h"

class Graph;
class Workspace;

// One run's scratch state; reusable across runs, one per thread.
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
  struct Local {
    int dist;       // cost of leaving at this step (distance)
    int cost;       // cheapest arrival at this step (reached_algo2's field 0)
    int from;       // its tail
    int from_time;  // the tail's leaving label (backtracking_tmp of the tail)
    // Where the arrival's tail had its turn in the step's cost order: before
    // the chain turn `gap`, and there at heap key `key` (all ones for the
    // chain turn itself; gap -1 for the source's own edges).
    int gap;
    // A tail that is no chain tail: the chain turn that gave it its cost
    // last, -1 when it had it before any.
    int improved;
    std::uint64_t key;
  };
  // Per-vertex state of a run that waking and settling read, in one place
  // so that it costs one cache miss. The front label is the only one read:
  // it is the cheapest usable way to leave. When no label can run out, the
  // list's other labels never become the front (see store_label), so only
  // the front is kept; otherwise the whole list is kept in store_ and the
  // front is a copy. The value
  // (Workspace::values) is kept apart, in opt_: most arrivals cannot change it (see
  // settle in label_steps.h), and the smaller state stays in the cache.
  // The linear combination folds every arrival, and keeps its value beside
  // the front instead (in wide_).
  struct Vertex {
    int front_time;  // arrival step of the front label
    int front_cost;  // its cost; `unreached` when there is no label
  };
  struct WideVertex {
    int front_time;
    int front_cost;
    long long opt;
  };
  // An arrival of the step whose value is folded after the step's fronts
  // are read, with the tail it came from for its record.
  struct Deferred {
    std::uint32_t x;
    int cost;
    int from;
    int from_time;
  };
  std::vector<Deferred> deferred_;
  using Step = void (LabelSearch::*)(Workspace& w, const Criterion& c, std::size_t step,
                                     int source);
  // The parts of prepare().
  void choose_steps(const Workspace& w, const Criterion& c);
  void reset_vertex_state(const Graph& g, const Criterion& c, int source);
  void find_source_steps(Workspace& w, int source);
  void size_step_scratch(const Graph& g);
  Step step_for(const Workspace& w, const Criterion& c, bool per_edge, bool records) const;
  // Each kind of step chooses its instance in its own file.
  static Step general_step_for(const Criterion& c, bool expiring, bool per_edge);
  static Step records_step_for(const Criterion& c, bool expiring, bool per_edge);
  static Step plain_step_for(const Workspace& w, const Criterion& c, bool per_edge);
  // The instance of a general step for c's fold; Kind::of names the
  // instance of one kind (label_steps.h).
  template <class Kind>
  static Step instance_for(const Criterion& c, bool expiring, bool per_edge);
  template <class Kind, bool Expiring, bool PerEdge>
  static Step instance_of(const Criterion& c);
  // The step without walk records (-p) where plain_step does not apply:
  // only the values count, not which of several equal arrivals a vertex
  // keeps (the old search's mod_dijkstra, a work list but at the
  // source's last step, where it is a Dijkstra).
  struct GeneralKind;
  template <bool Expiring, bool PerEdge, Fold F>
  void general_step(Workspace& w, const Criterion& c, std::size_t step, int source);
  // The step with walk records: phase C without a heap where the step's
  // edge costs allow it.
  struct RecordsKind;
  template <bool Expiring, bool PerEdge, Fold F>
  void records_step(Workspace& w, const Criterion& c, std::size_t step, int source);
  template <bool Expiring, bool PerEdge, Fold F, bool Wide>
  void records_step_as(Workspace& w, const Criterion& c, std::size_t step, int source);
  template <Fold F, class Context>
  void settle_lasting(Context& st);
  template <bool Expiring, class Slot>
  void store_label(const Workspace& w, const Criterion& c, Slot& v, std::uint32_t x, int time,
                   int cost);
  // What records_step and general_step share: a step's state and the steps
  // of phases A, B and D (label_steps.h); Wide: the values are in wide_.
  template <bool Expiring, bool PerEdge, Fold F, bool Wide>
  struct StepContext;

  // Without walk records and with labels that never run out, a step runs in
  // plain_step instead, over the state below: each vertex's front label
  // kept apart from its value, since most reads (waking a tail, comparing
  // an arrival with the front) need only the front's cost, and the value
  // changes only where an arrival is cheaper than the front (see
  // plain_step). F names the fold, so that it is inlined and its value
  // touched only then (its properties: FoldTraits in criteria.h).
  template <bool PerEdge, bool Waiting, Fold F>
  void plain_step(Workspace& w, const Criterion& c, std::size_t step, int source);
  template <bool PerEdge, bool Waiting, Fold F>
  void plain_heap_step(Workspace& w, const Criterion& c, std::size_t step, int source);
  template <bool PerEdge, bool Waiting, Fold F>
  void plain_common(Workspace& w, const Criterion& c, std::size_t step, int source);
  // Strict: each tail leaves from its front alone, once.
  template <bool PerEdge, Fold F, bool Strict = false>
  void plain_ceiling(Workspace& w, const Criterion& c, std::size_t step, int source);
  template <bool PerEdge, Fold F, bool Strict = false>
  void plain_waiting_ceiling(Workspace& w, const Criterion& c, std::size_t step, int source);
  template <bool Waiting, Fold F>
  void settle(Workspace& w, const Criterion& c, std::size_t step, int source,
              const std::uint32_t* nodes, std::uint32_t n_nodes, NextStepFetch& ahead);
  // The values written after a plain run: from the fronts where the fold's
  // value follows from them (no value kept as the run goes).
  void plain_values(Workspace& w, const Criterion& c, int source);
  template <Fold F>
  void plain_values_as(Workspace& w, const Criterion& c, int source);
  // Under waiting charges the front's arrival step is read with its cost.
  struct Front {
    int cost;
    int time;
  };
  bool plain_ = false;
  bool plain_waiting_ = false;
  bool plain_fetch_ = true;  // the fronts are fetched ahead of their reads
  // The ceiling steps fetch the next step's fronts too, a step ahead: that
  // paid where the fronts take more room than the caches keep of them
  // (8 MB of them on the 1M-vertex graph), and cost more than it saved
  // below (measured).
  bool plain_fetch_next_ = false;
  // A fold of new fronts (folds_new_fronts): some value became the
  // unreached mark, after which any arrival replaces it, so from then on
  // every arrival is folded.
  bool plain_every_ = false;
  // Whether a step relaxes its edges without a branch (set from the step
  // before; only the speed depends on it).
  bool plain_branchless_ = false;
  std::vector<int> front_cost_;   // without waiting charges
  std::vector<Front> front_;      // with them
  // The values: the plain and the general steps' values, but those of a
  // fold of every arrival in the general steps, which are in wide_.
  std::vector<long long> opt_;
  // The step's local costs (Local's cost and dist, side by side) and
  // work-list marks (Local's improved).
  std::vector<int> plain_cost_;
  std::vector<std::int8_t> plain_mark_;
  // plain_ceiling's: per local vertex the least cost so far and the front's.
  std::vector<int> plain_least_;
  std::vector<int> plain_ceiling_;
  std::vector<std::uint32_t> plain_key_;  // plain_waiting_ceiling's cost keys
  std::vector<std::uint32_t> plain_turn_key_;  // and a tail's key at its turn
  std::vector<std::uint32_t> plain_touched_;  // tails given a cost at the step
  std::vector<std::uint32_t> plain_queue_;    // the work list, a ring

  // The arrivals of a step whose values are folded after its fronts.
  std::vector<std::uint32_t> fold_vertex_;
  std::vector<int> fold_cost_;

  std::vector<Vertex> vertex_;
  std::vector<WideVertex> wide_;
  bool wide_values_ = false;
  LabelStore store_;  // the labels of a run where they can run out
  // One bit per vertex: f_time is set (first reached, or the source).
  std::vector<std::uint64_t> reached_;
  std::vector<std::uint32_t> settled_;  // vertices settled in this run, at their first settle
  std::size_t n_settled_ = 0;           // how many, as a plain run goes
  bool expiring_ = false;

  std::vector<Local> local_;
  // Per local tail, the arrival step of the label it leaves from (the old
  // search's backtracking_tmp).
  std::vector<int> leave_time_;
  std::vector<std::uint64_t> initial_;  // (cost, local tail) keys of phases A and B
  std::vector<std::uint64_t> heap_;     // and of phase C
  std::vector<std::uint64_t> sort_buffer_;
  std::vector<std::uint32_t> level_;  // tails at the cost being taken, without records
  std::vector<std::uint64_t> turns_;  // keys of the chain tails' turns, in order
  std::vector<std::uint32_t> nodes_;  // local vertices reached at this step
  std::vector<std::uint32_t> touched_;  // local tails given a leaving cost at this step
  // With records: the work list of tails, and the bits of the tails waiting
  // for their turn by id (for up to ready_size_ local vertices).
  std::vector<std::uint32_t> waiting_;
  std::vector<std::uint64_t> ready_;
  std::size_t ready_size_ = 0;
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
