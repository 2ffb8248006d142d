// The label-setting search over the step layout.
//
// Every step runs the same four phases as the per-vertex-list search did,
// with the same rules, so that values, reach records and errors come out
// the same:
//  A: leave the source over its edges at the step, in file order;
//  B: wake every other tail of the step that holds a usable label;
//  C: Dijkstra over the step's edges with a (cost, vertex id) heap;
//  D: settle the cheapest arrival of every vertex reached at the step.
// What differs is where things live: a step's costs and arrivals are kept
// in small local arrays indexed by the step's local vertex numbers, and the
// vertices to wake are found by scanning the step's tails instead of from
// wake-up lists filled at first reach. Without walk records (no -p) only the
// costs reach the output, so phase C may take any way to the least costs:
// a step without edges between its tails relaxes each woken tail at once,
// others use a work list (a Dijkstra only at the source's last step).
// A run takes one of three kinds of step, each a class of its own with its
// scratch state: RecordsStep with walk records (label_records_step.h),
// PlainSteps without them where no label can run out and the criterion's
// fold allows it (FoldTraits' plain_*, label_plain_steps.h), and
// GeneralStep for the other runs without records: labels that can run
// out, the linear combination under weights that its plain_holds refuses,
// ... (label_general_step.h).
#include "search/label_setting.h"

#include "search/label_steps.h"

using namespace label_detail;

std::vector<std::pair<int, int>> LabelSearch::labels(int x) const {
  std::vector<std::pair<int, int>> out;
  const std::size_t at = static_cast<std::size_t>(x);
  if (plain_) {
    int time = 0;
    int cost = 0;
    if (plain_steps_.front_of(at, time, cost)) out.push_back({time, cost});
    return out;
  }
  const Vertex v = wide_values_ ? Vertex{wide_[at].front_time, wide_[at].front_cost} : vertex_[at];
  if (expiring_) {
    out = store_.labels(static_cast<std::uint32_t>(x));
  } else if (v.front_cost != unreached) {
    out.push_back({v.front_time, v.front_cost});
  }
  return out;
}

void LabelSearch::prepare(Workspace& w, const Criterion& c, int source) {
  const std::size_t V = static_cast<std::size_t>(w.graph.V);
  w.values.assign(V, c.unreached);
  w.f_time.assign(V, unreached);
  w.backtracking_opt.assign(V, Record(0, 0, 0));
  w.reset_records();
  choose_steps(w, c);
  reset_vertex_state(w.graph, c, source);
  find_source_steps(w, source);
  size_step_scratch(w.graph);
}

// Which kind of step the run takes, and how its per-vertex state is laid out.
void LabelSearch::choose_steps(const Workspace& w, const Criterion& c) {
  const Graph& g = w.graph;
  const std::size_t V = static_cast<std::size_t>(g.V);
  const std::vector<int>& timestamps = g.timestamps;
  // A label can run out only where the dwell bound is below the time span
  // (also the "unbounded" 2147483647 when the span is longer).
  const long long span = timestamps.empty() ? 0
                                            : static_cast<long long>(timestamps.back()) -
                                                  static_cast<long long>(timestamps.front());
  expiring_ = false;
  for (long long bound : g.dwell_time) expiring_ = expiring_ || bound < span;
  const FoldProperties fold = fold_properties(c, w.weights, g.t_last);
  plain_ = !g.backtracking && !expiring_ && fold.plain;
  strict_ = w.model.strict;
  // Every general step (GeneralStep, RecordsStep) of a fold of every
  // arrival keeps value and front side by side: a dearer arrival may lower
  // its value, so the value is read with the front. So does
  // the step with records where no label runs out, for every criterion,
  // while fronts and values fit the last cache level together: most of its
  // arrivals are cheaper than their front on the large graphs, and a value
  // beside the front costs no access of its own; beyond, the fronts alone,
  // which every tail and every arrival reads, keep more of the cache.
  const bool records_fit_beside =
      g.backtracking && !expiring_ && V * sizeof(WideVertex) <= tuning::values_beside_fronts_up_to;
  wide_values_ = !plain_ && (fold.every_arrival || records_fit_beside);
}

// The per-vertex state of the steps chosen: no vertex holds a label, the
// source has value 0.
void LabelSearch::reset_vertex_state(const Graph& g, const Criterion& c, int source) {
  const std::size_t V = static_cast<std::size_t>(g.V);
  const long long none = c.unreached;
  if (plain_) {
    plain_steps_.reset(g, c);
  } else {
    assign_huge(reached_, (V + 63) / 64, std::uint64_t{0});
  }
  if (wide_values_) {
    assign_huge(wide_, V, WideVertex{0, unreached, none});
    wide_[static_cast<std::size_t>(source)].opt = 0;
  } else {
    if (!plain_) assign_huge(vertex_, V, Vertex{0, unreached});
    assign_huge(opt_, V, none);
    if (plain_) settled_.resize(V);
    opt_[static_cast<std::size_t>(source)] = 0;
  }
  if (expiring_) {
    store_.reset(g);
  }

}

// The source's steps as a tail and its local index at each; its first edge
// time is its first reach.
void LabelSearch::find_source_steps(Workspace& w, int source) {
  const Graph& g = w.graph;
  // The source's steps as a tail: each step's tails are sorted by id.
  const StepLayout& L = g.steps;
  source_steps_.clear();
  source_local_.clear();
  const std::uint32_t s_id = static_cast<std::uint32_t>(source);
  // Only the window's steps run.
  const StepRange range = window_steps(g.timestamps, w.model);
  first_step_ = std::min(range.first, L.steps());
  end_step_ = std::min(range.end, L.steps());
  for (std::size_t s = first_step_; s < end_step_; ++s) {
    const std::uint32_t* first = L.vertex.data() + L.vertex_begin[s];
    const std::uint32_t* last = first + L.tail_count(s);
    const std::uint32_t* at = std::lower_bound(first, last, s_id);
    if (at != last && *at == s_id) {
      source_steps_.push_back(static_cast<std::uint32_t>(s));
      source_local_.push_back(static_cast<std::uint32_t>(at - first));
    }
  }
  // The source's first edge time counts as its first reach.
  if (!source_steps_.empty()) {
    w.f_time[static_cast<std::size_t>(source)] = g.timestamps[source_steps_.front()];
    if (!plain_) reached_[static_cast<std::size_t>(source) / 64] |= std::uint64_t{1} << (source % 64);
  }
}

// Room for the largest step in the chosen kind's local arrays, cleared
// (also after a run that stopped with an error).
void LabelSearch::size_step_scratch(const Graph& g) {
  const StepLayout& L = g.steps;
  if (nodes_.size() < L.max_vertices + std::size_t{1}) nodes_.resize(L.max_vertices + std::size_t{1});
  if (plain_) {
    // The general step's local arrays are laid out before the plain steps'
    // ones, as when one class held them all: without them the plain steps'
    // small arrays fall at other addresses, and on SFHH (64 sources) plain
    // linear took 1.09x the previous main's time, fastest 1.09x, for fewer
    // instructions; with them 1.00x and 1.05x (bench/README.md, "The label
    // steps in classes of their own").
    general_.size_for(L.max_vertices);
    plain_steps_.size_for(L.max_vertices);
  } else if (g.backtracking) {
    records_.size_for(L.max_vertices);
  } else {
    general_.size_for(L.max_vertices);
  }
}

void LabelSearch::run(Workspace& w, const Criterion& c, int source) {
  const Graph& g = w.graph;
  const std::vector<int>& timestamps = g.timestamps;
  const std::size_t steps = end_step_;
  const Step step = step_for(c, !g.steps.cost.empty(), g.backtracking);
  const long long& source_opt = wide_values_ ? wide_[static_cast<std::size_t>(source)].opt
                                             : opt_[static_cast<std::size_t>(source)];
  // A plain run writes the settled vertices into room prepare() made.
  if (!plain_) settled_.clear();
  n_settled_ = 0;
  source_at_ = 0;
  source_last_ = source_steps_.empty() ? 0 : source_steps_.back();
  live_until_ = LLONG_MIN;
  for (std::size_t s = first_step_; s < steps; ++s) {
    while (source_at_ < source_steps_.size() && source_steps_[source_at_] < s) ++source_at_;
    const bool source_here = source_at_ < source_steps_.size() && source_steps_[source_at_] == s;
    const int time = timestamps[s];
    // A step where the source has no edge and every stored label has run
    // out changes nothing: go on with the source's next step.
    if (!source_here && time > live_until_) {
      if (source_at_ == source_steps_.size()) break;
      s = source_steps_[source_at_] - 1;
      continue;
    }
    if (time < source_opt) continue;
    step(*this, w, c, s, source);
  }
  if (plain_) settled_.resize(n_settled_);
  w.predecessor.flush();
  // Only a settled vertex (or the source) has a value other than the
  // unreached mark prepare() wrote.
  std::vector<long long>& values = w.values;
  if (plain_) {
    plain_steps_.write_values(*this, w, c, source);
  } else if (wide_values_) {
    for (const std::uint32_t x : settled_) values[x] = wide_[x].opt;
  } else {
    for (const std::uint32_t x : settled_) values[x] = opt_[x];
  }
  values[static_cast<std::size_t>(source)] = source_opt;
}

// One instance of a step per cost function and cost layout, so that the
// compiler sees both in the inner loops: the plain steps for a plain run,
// the records step with walk records, the general step for the other runs.
LabelSearch::Step LabelSearch::step_for(const Criterion& c, bool per_edge,
                                        bool records) const {
  if (plain_) return PlainSteps::step_for(c, per_edge);
  if (records) return RecordsStep::step_for(c, expiring_, per_edge);
  return GeneralStep::step_for(c, expiring_, per_edge);
}
