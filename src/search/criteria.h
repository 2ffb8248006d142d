// The optimality criteria, one table entry each: its name, how it prepares
// the edge costs, its cost function, its flags and its unreached mark. The
// dispatch, the timed runs and the cost check all read this table, so a
// criterion is added here (criteria.cc) and nowhere else.
#pragma once

#include <string>

#include "graph/edge_lists.h"
#include "graph/limits.h"

class Graph;
class Workspace;
struct SourceResult;

// The six weights of the linear combination, in the order it takes them.
struct Weights {
  int c_foremost = 0;
  int c_reverse = 0;
  int c_fastest = 0;
  int c_weight = 0;
  int c_hopcount = 0;
  int c_waiting = 0;
};

// A criterion's cost function: folds the cheapest arrival `curr` at step
// `time` into the vertex's value `opt`, with the run's settings in `w`.
// `opt` is 64-bit so that criterion values beyond 32 bits survive from one
// step to the next.
using CostFunction = long long (*)(const Workspace& w, long long opt, int curr, int time);

// The cost `o` of an edge as an edge of any vertex but the source, exactly.
using Preparation = long long (*)(const Edge& e, const Weights& c);
// The factor of (t_last - t) that an edge of the source costs on top.
using SourceSpan = long long (*)(const Weights& c);

enum class Search { foremost, label_setting };

struct Criterion {
  const char* name;      // in messages, and for -a when `by_name`
  bool by_name;          // chosen with -a (the linear combination with --linear)
  bool takes_weights;    // runs with the command line's six weights
  Search search;
  Preparation prepare;   // label-setting only
  SourceSpan source_span;  // nullptr when the source's edges cost the same
  CostFunction cost;     // label-setting only
  bool cheapest;         // a stored label may undercut leaving the source
  bool minwait;          // waiting is charged
  long long unreached;   // value of a vertex no walk reaches
};

// Every criterion; the last one is the linear combination.
extern const Criterion criteria[];
extern const std::size_t criteria_count;

// The entry named `name` for -a, or nullptr.
const Criterion* find_criterion(const std::string& name);
const Criterion& linear_criterion();
// "foremost, fastest, ...": the names -a takes.
std::string criterion_names();

// The preparations, as the table names them.
long long initial_algo2(const Edge& e, const Weights& c);
long long initial_hop_count(const Edge& e, const Weights& c);
long long initial_cheapest(const Edge& e, const Weights& c);
long long initial_min_waiting_time(const Edge& e, const Weights& c);
long long initial_linear_combination(const Edge& e, const Weights& c);

// The bodies of the cost functions below without the workspace, for the
// searches that inline them: the value of arrival cost `curr` at `time`
// folded into `opt`, where `t_last` is the graph's last time.
inline long long fastest_value(long long opt, int curr, int time, int t_last) {
  const long long value = static_cast<long long>(time) + curr - t_last;
  return opt == infinity || value < opt ? value : opt;
}
inline long long reverse_foremost_value(long long opt, int curr, int t_last) {
  const long long value = static_cast<long long>(t_last) - curr;
  return opt == reverse_unreached || value > opt ? value : opt;
}
// hopcount, cheapest and minwait: the least cost.
inline long long least_cost_value(long long opt, int curr) {
  return opt == infinity || curr < opt ? curr : opt;
}

// The cost functions, as the table names them.
long long fastest_function(const Workspace& w, long long opt, int curr, int time);
long long reverse_foremost_function(const Workspace& w, long long opt, int curr, int time);
long long min_hop_count_function(const Workspace& w, long long opt, int curr, int time);
long long cheapest_function(const Workspace& w, long long opt, int curr, int time);
long long min_waiting_time_function(const Workspace& w, long long opt, int curr, int time);
long long linear_combination_function(const Workspace& w, long long opt, int curr, int time);

// One timed run of `c` from `source` on workspace `w` (set to `c` with
// set_criterion). Reset and preparation stay outside the measured time.
SourceResult run_source(Workspace& w, const Criterion& c, int source);

// Cost check (cost_check.cc), once before the first source: a criterion's
// edge costs, in either form, must be non-negative and below `infinity`, or
// the label-setting search is wrong or overflows. Throws Error; the edge
// costs themselves were checked by the reader (Graph::cost_error).
void check_costs(const Graph& g, const Criterion& c, const Weights& weights);
// The message for edge (t, w), or empty when its costs are fine.
std::string cost_problem(const Criterion& c, const Weights& weights, int t, int w, int t_last);
