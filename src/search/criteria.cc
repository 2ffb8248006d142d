// The criteria table, the edge-cost preparations, the cost functions and the
// timed run of one source.
#include "search/criteria.h"

#include <cstdio>
#include <cstdlib>

#include "util/error.h"
#include "search/workspace.h"
#include "util/timer.h"

// ---- Preparations --------------------------------------------------------
// The cost of an edge as an edge of another vertex than the source, exactly;
// an edge of the source costs source_span * (t_last - t) more.

long long cost_nothing(const Edge& e, const Weights& c) {
  (void)e;
  (void)c;
  return 0;
}

long long cost_one_hop(const Edge& e, const Weights& c) {
  (void)e;
  (void)c;
  return 1;
}

long long cost_weight(const Edge& e, const Weights& c) {
  (void)c;
  return e.w;
}

long long cost_linear(const Edge& e, const Weights& c) {
  // |c_weight * w| < 2^62 and |c_hopcount| < 2^31: no overflow.
  return static_cast<long long>(c.c_weight) * e.w + c.c_hopcount;
}

namespace {
long long span_one(const Weights& c) {
  (void)c;
  return 1;
}
long long span_linear(const Weights& c) {
  return static_cast<long long>(c.c_reverse) + c.c_fastest;
}
}  // namespace

// ---- The table -----------------------------------------------------------

const Criterion criteria[] = {
    // name, by_name, takes_weights, search, prepare, source_span, fold,
    // cheapest, minwait, unreached
    {"foremost", true, false, Search::foremost, nullptr, nullptr, Fold::none, false, false,
     infinity},
    {"fastest", true, false, Search::label_setting, cost_nothing, span_one, Fold::span, false,
     false, infinity},
    {"reverse", true, false, Search::label_setting, cost_nothing, span_one, Fold::departure,
     false, false, reverse_unreached},
    {"hopcount", true, false, Search::label_setting, cost_one_hop, nullptr, Fold::least_cost,
     false, false, infinity},
    {"cheapest", true, false, Search::label_setting, cost_weight, nullptr, Fold::least_cost, true,
     false, infinity},
    {"minwait", true, false, Search::label_setting, cost_nothing, nullptr, Fold::least_cost,
     false, true, infinity},
    {"linear combination", false, true, Search::label_setting, cost_linear, span_linear,
     Fold::linear, true, true, infinity},
};
const std::size_t criteria_count = sizeof(criteria) / sizeof(criteria[0]);

const Criterion* find_criterion(const std::string& name) {
  for (const Criterion& c : criteria)
    if (c.by_name && name == c.name) return &c;
  return nullptr;
}

const Criterion& linear_criterion() { return criteria[criteria_count - 1]; }

std::string criterion_names() {
  std::string names;
  for (const Criterion& c : criteria) {
    if (!c.by_name) continue;
    if (!names.empty()) names += ", ";
    names += c.name;
  }
  return names;
}

void Workspace::set_criterion(const Criterion& c, const Weights& from_command_line) {
  criterion = c.name;
  if (c.takes_weights) {
    weights = from_command_line;
  } else {
    // Waiting costs one per stored-time unit where a criterion charges it.
    weights = Weights{};
    weights.c_waiting = 1;
  }
  span = c.source_span != nullptr ? c.source_span(weights) : 0;
}

// ---- The folds --------------------------------------------------------------

void linear_value_overflow() {
  throw input_error("", 0, "linear combination: a walk's value leaves the 64-bit range");
}

void unknown_fold(const Criterion& c) {
  // A fault of the table, not of the input: no run may go on with another
  // criterion's fold.
  std::fprintf(stderr, "lindrak: error: criterion %s: the label-setting search has no fold for it\n",
               c.name);
  std::abort();
}

FoldProperties fold_properties(const Criterion& c, const Weights& k, int t_last) {
  return with_fold(c, [&](auto fold) {
    using T = FoldTraits<decltype(fold)::value>;
    const bool plain_kind = c.minwait ? T::plain_with_waiting : T::plain_without_waiting;
    return FoldProperties{T::every_arrival, T::from_front, plain_kind && T::plain_holds(k, t_last)};
  });
}

namespace {
template <Fold F>
long long fold_function(const Workspace& w, long long opt, int curr, int time) {
  return FoldTraits<F>::value(opt, curr, time, w.graph.t_last, w.weights);
}
}  // namespace

CostFunction cost_function(const Criterion& c) {
  return with_fold(c, [](auto fold) -> CostFunction { return &fold_function<decltype(fold)::value>; });
}

// ---- One timed run ---------------------------------------------------------

SourceResult run_source(Workspace& w, const Criterion& c, int source) {
  SourceResult result;
  result.source = source;
  result.ran = true;
  Timer t;
  if (c.search == Search::foremost) {
    w.reset_foremost(source);
    t.start();
    w.run_foremost(source);
    t.stop();
  } else {
    w.labels.prepare(w, c, source);
    t.start();
    w.labels.run(w, c, source);
    t.stop();
  }
  result.run_time = t.GetRuntime();
  result.visited = w.count_visited();
  return result;
}
