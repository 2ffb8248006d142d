// The optimality criteria, one table entry each: its name, how it prepares
// the edge costs, how an arrival folds into a value, its flags and its
// unreached mark. The dispatch, the timed runs, the cost check and the
// label search's choice of steps all read this table: a criterion of a
// fold listed here is added in criteria.cc alone; a new fold adds its
// FoldTraits and its case in with_fold below. Their tests: the table's
// (tests/search/criteria_table_test.cc) and the brute-force objective of
// each entry (tests/support/test_graph.cc).
#pragma once

#include <string>
#include <type_traits>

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
// step to the next. The searches inline the fold (FoldTraits below); this
// form is for the frozen reference search of the tests.
using CostFunction = long long (*)(const Workspace& w, long long opt, int curr, int time);

// The cost `o` of an edge as an edge of any vertex but the source, exactly.
using Preparation = long long (*)(const Edge& e, const Weights& c);
// The factor of (t_last - t) that an edge of the source costs on top.
using SourceSpan = long long (*)(const Weights& c);

enum class Search { foremost, label_setting };

// How an arrival (a cost, at a step) folds into a vertex's value. The
// label-setting search compiles its steps once per fold, from the fold's
// properties in FoldTraits below: the fold is the one thing about a
// criterion that its code depends on at compile time.
enum class Fold {
  none,        // no label-setting search (foremost)
  least_cost,  // the least cost of any arrival (hopcount, cheapest, minwait)
  span,        // fastest: arrival time + cost - t_last (the cost counts the
               // span since leaving the source), the least
  departure,   // reverse: t_last - cost, the latest departure, the greatest
  linear,      // the linear combination's weighted sum, the least
};

struct Criterion {
  const char* name;      // in messages, and for -a when `by_name`
  bool by_name;          // chosen with -a (the linear combination with --linear)
  bool takes_weights;    // runs with the command line's six weights
  Search search;
  Preparation prepare;   // label-setting only
  SourceSpan source_span;  // nullptr when the source's edges cost the same
  Fold fold;             // label-setting only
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

// The preparations, as the table names them (the old code's initial_algo2,
// initial_hop_count, ...: one per criterion, the same for several).
long long cost_nothing(const Edge& e, const Weights& c);  // fastest, reverse, minwait
long long cost_one_hop(const Edge& e, const Weights& c);
long long cost_weight(const Edge& e, const Weights& c);
long long cost_linear(const Edge& e, const Weights& c);

// ---- The folds -------------------------------------------------------------
// Each fold's value of arrival cost `curr` at `time` folded into `opt`,
// where `t_last` is the graph's last time, and its properties, which decide
// which steps of the label-setting search run it:
//  - every_arrival: an arrival no cheaper than the vertex's front label may
//    still change the value (the general steps then fold every arrival in
//    place and keep the value beside the front); else only an arrival
//    cheaper than the front, at a later step, can;
//  - from_front: the value depends on the cost alone, so without waiting
//    charges it follows from the front after the run;
//  - plain_without_waiting / plain_with_waiting: whether a run without
//    records, where no label runs out, may keep the fronts alone and fold
//    only where an arrival undercuts the front (without waiting charges) or
//    where one becomes the front (folds_new_fronts) or undercuts it (with
//    them); plain_holds adds what the run's weights and times must meet;
//  - folds_new_fronts: under waiting charges the value changes only where an
//    arrival becomes the front (else: where it undercuts the front).
// An `opt` that is still the unreached mark is no value yet: the first
// arrival sets it, whatever its size. A fold with no FoldTraits entry does
// not compile into the searches.
template <Fold F>
struct FoldTraits;

// Where the plain steps fold the linear combination: slope and base of its
// value K time + cost + base, once per step.
struct FoldTerms {
  int t_last;
  long long slope;
  long long base;
  FoldTerms(const Weights& k, int last)
      : t_last(last),
        slope(static_cast<long long>(k.c_foremost) + k.c_fastest),
        base(-(static_cast<long long>(k.c_fastest) + k.c_reverse) * last) {}
};

template <>
struct FoldTraits<Fold::least_cost> {
  static constexpr bool every_arrival = false;
  static constexpr bool from_front = true;
  // The front holds the least cost, and under waiting charges the least
  // cost is never undercut by the front either.
  static constexpr bool plain_without_waiting = true;
  static constexpr bool plain_with_waiting = true;
  static constexpr bool folds_new_fronts = false;
  static bool plain_holds(const Weights&, int) { return true; }
  static long long value(long long opt, int curr, int, int, const Weights&) {
    return opt == infinity || curr < opt ? curr : opt;
  }
  static long long plain_value(long long opt, int curr, int, const FoldTerms&) {
    return opt == infinity || curr < opt ? curr : opt;
  }
};

template <>
struct FoldTraits<Fold::span> {
  static constexpr bool every_arrival = false;
  static constexpr bool from_front = false;
  // Without waiting charges the front holds the least cost so far, reached
  // first at some step: a later arrival at no less cost is no later
  // departure, so it is no faster.
  static constexpr bool plain_without_waiting = true;
  static constexpr bool plain_with_waiting = false;
  static constexpr bool folds_new_fronts = false;
  static bool plain_holds(const Weights&, int) { return true; }
  static long long value(long long opt, int curr, int time, int t_last, const Weights&) {
    const long long value = static_cast<long long>(time) + curr - t_last;
    return opt == infinity || value < opt ? value : opt;
  }
  static long long plain_value(long long opt, int curr, int time, const FoldTerms& k) {
    return value(opt, curr, time, k.t_last, Weights{});
  }
};

template <>
struct FoldTraits<Fold::departure> {
  static constexpr bool every_arrival = false;
  static constexpr bool from_front = true;
  static constexpr bool plain_without_waiting = true;
  static constexpr bool plain_with_waiting = false;
  static constexpr bool folds_new_fronts = false;
  // The mark (-2147483647) is no value of a cost from 0 on once the last
  // time is 0 or more, so that no arrival's value is taken for the mark.
  static bool plain_holds(const Weights&, int t_last) { return t_last >= 0; }
  static long long value(long long opt, int curr, int, int t_last, const Weights&) {
    const long long value = static_cast<long long>(t_last) - curr;
    return opt == reverse_unreached || value > opt ? value : opt;
  }
  static long long plain_value(long long opt, int curr, int time, const FoldTerms& k) {
    return value(opt, curr, time, k.t_last, Weights{});
  }
};

[[noreturn]] void linear_value_overflow();

template <>
struct FoldTraits<Fold::linear> {
  // A dearer arrival at an earlier step may have the lower value.
  static constexpr bool every_arrival = true;
  static constexpr bool from_front = false;
  static constexpr bool plain_without_waiting = false;
  static constexpr bool plain_with_waiting = true;
  static constexpr bool folds_new_fronts = true;
  // The value of an arrival at time t with cost k is K t + k + a constant,
  // K = c_foremost + c_fastest. An arrival that does not become the front
  // (k2 > k1 + (t2 - t1) c_waiting at a vertex of the input, k2 > k1 at an
  // auxiliary one, against the front (t1, k1), itself folded) has the
  // greater value where K >= 0 and c_waiting >= 0: it folds to nothing,
  // unless the value is the unreached mark (after which the plain steps
  // fold every arrival). Where each weight of a time stays below 2^29 in
  // size, no sum of the value leaves 64 bits (times and costs are below
  // 2^31, time differences below 2^32): no skipped fold would have raised
  // an error, and plain_value needs no check.
  static bool plain_holds(const Weights& k, int) {
    constexpr long long small = 1LL << 29;
    auto fits = [&](long long v) { return v > -small && v < small; };
    return fits(k.c_foremost) && fits(k.c_fastest) && fits(k.c_reverse) &&
           static_cast<long long>(k.c_foremost) + k.c_fastest >= 0 && k.c_waiting >= 0;
  }
  static long long value(long long opt, int curr, int time, int t_last, const Weights& k) {
    // Each product of two 32-bit factors (a time difference counts as one)
    // fits 64 bits; only the sums can overflow.
    const long long foremost = static_cast<long long>(k.c_foremost) * time;
    const long long fastest =
        static_cast<long long>(k.c_fastest) * (static_cast<long long>(time) - t_last);
    const long long reverse = static_cast<long long>(k.c_reverse) * t_last;
    long long value = 0;
    if (__builtin_add_overflow(foremost, fastest, &value) ||
        __builtin_add_overflow(value, static_cast<long long>(curr), &value) ||
        __builtin_sub_overflow(value, reverse, &value))
      linear_value_overflow();
    return opt == infinity || value < opt ? value : opt;
  }
  static long long plain_value(long long opt, int curr, int time, const FoldTerms& k) {
    const long long value = k.base + k.slope * time + curr;
    return opt == infinity || value < opt ? value : opt;
  }
};

// Calls f(FoldTag<F>{}) with c's fold as a compile-time constant: the one
// place that lists the folds the searches know. A criterion whose fold has
// no case here stops the run with a message (it never runs as another).
template <Fold F>
using FoldTag = std::integral_constant<Fold, F>;
[[noreturn]] void unknown_fold(const Criterion& c);
template <class Fn>
decltype(auto) with_fold(const Criterion& c, Fn&& f) {
  switch (c.fold) {
    case Fold::least_cost:
      return f(FoldTag<Fold::least_cost>{});
    case Fold::span:
      return f(FoldTag<Fold::span>{});
    case Fold::departure:
      return f(FoldTag<Fold::departure>{});
    case Fold::linear:
      return f(FoldTag<Fold::linear>{});
    case Fold::none:
      break;
  }
  unknown_fold(c);
}

// The properties of c's fold, read at run time.
struct FoldProperties {
  bool every_arrival;
  bool from_front;
  bool plain;  // for a run of c with weights `k` over a graph whose last time is `t_last`
};
FoldProperties fold_properties(const Criterion& c, const Weights& k, int t_last);

// c's fold as a cost function (the reference search's form).
CostFunction cost_function(const Criterion& c);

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
