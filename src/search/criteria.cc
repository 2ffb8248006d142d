// The criteria table, the edge-cost preparations, the cost functions and the
// timed run of one source.
#include "search/criteria.h"

#include "util/error.h"
#include "search/workspace.h"
#include "util/timer.h"

// ---- Preparations --------------------------------------------------------
// The cost of an edge as an edge of another vertex than the source, exactly;
// an edge of the source costs source_span * (t_last - t) more.

long long initial_algo2(const Edge& e, const Weights& c) {
  (void)e;
  (void)c;
  return 0;
}

long long initial_hop_count(const Edge& e, const Weights& c) {
  (void)e;
  (void)c;
  return 1;
}

long long initial_cheapest(const Edge& e, const Weights& c) {
  (void)c;
  return e.w;
}

long long initial_min_waiting_time(const Edge& e, const Weights& c) {
  (void)e;
  (void)c;
  return 0;
}

long long initial_linear_combination(const Edge& e, const Weights& c) {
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
    // name, by_name, takes_weights, search, prepare, source_span, cost,
    // cheapest, minwait, unreached
    {"foremost", true, false, Search::foremost, nullptr, nullptr, nullptr, false, false,
     infinity},
    {"fastest", true, false, Search::label_setting, initial_algo2, span_one,
     fastest_function, false, false, infinity},
    {"reverse", true, false, Search::label_setting, initial_algo2, span_one,
     reverse_foremost_function, false, false, reverse_unreached},
    {"hopcount", true, false, Search::label_setting, initial_hop_count, nullptr,
     min_hop_count_function, false, false, infinity},
    {"cheapest", true, false, Search::label_setting, initial_cheapest, nullptr,
     cheapest_function, true, false, infinity},
    {"minwait", true, false, Search::label_setting, initial_min_waiting_time, nullptr,
     min_waiting_time_function, false, true, infinity},
    {"linear combination", false, true, Search::label_setting, initial_linear_combination,
     span_linear, linear_combination_function, true, true, infinity},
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

// ---- Cost functions --------------------------------------------------------
// An `opt` that is still the unreached mark is no value yet: the first
// arrival sets it, whatever its size.

long long fastest_function(const Workspace& w, long long opt, int curr, int time) {
  return fastest_value(opt, curr, time, w.graph.t_last);
}

long long reverse_foremost_function(const Workspace& w, long long opt, int curr, int time) {
  (void)time;
  return reverse_foremost_value(opt, curr, w.graph.t_last);
}

long long min_hop_count_function(const Workspace& w, long long opt, int curr, int time) {
  (void)w;
  (void)time;
  return least_cost_value(opt, curr);
}

long long cheapest_function(const Workspace& w, long long opt, int curr, int time) {
  (void)w;
  (void)time;
  return least_cost_value(opt, curr);
}

long long min_waiting_time_function(const Workspace& w, long long opt, int curr, int time) {
  (void)w;
  (void)time;
  return least_cost_value(opt, curr);
}

long long linear_combination_function(const Workspace& w, long long opt, int curr, int time) {
  // Each product of two 32-bit factors (a time difference counts as one)
  // fits 64 bits; only the sums can overflow.
  const long long foremost = static_cast<long long>(w.weights.c_foremost) * time;
  const long long fastest =
      static_cast<long long>(w.weights.c_fastest) * (static_cast<long long>(time) - w.graph.t_last);
  const long long reverse = static_cast<long long>(w.weights.c_reverse) * w.graph.t_last;
  long long value = 0;
  if (__builtin_add_overflow(foremost, fastest, &value) ||
      __builtin_add_overflow(value, static_cast<long long>(curr), &value) ||
      __builtin_sub_overflow(value, reverse, &value))
    throw input_error("", 0, "linear combination: a walk's value leaves the 64-bit range");
  return opt == infinity || value < opt ? value : opt;
}

// ---- One timed run ---------------------------------------------------------

SourceResult run_source(Workspace& w, const Criterion& c, int source) {
  SourceResult result;
  result.source = source;
  result.ran = true;
  Timer t;
  if (c.search == Search::foremost) {
    w.initial_algo1(source);
    t.start();
    w.single_source_optimal_walk(source);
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
