// The label-setting search against the search it replaced (kept in
// reference_label_setting.*) and the exhaustive search, on random graphs:
// the same values, the same reach records per vertex in the same order, the
// same record of each optimum, and the same errors. A few hundred graphs per
// criterion run in CI; the long run is
//   lindrak_tests --gtest_also_run_disabled_tests --gtest_filter='*ManyRandomGraphs*'
// (LINDRAK_DIFF_CASES sets its number of graphs per criterion, default 5000).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference/brute_force.h"
#include "search/criteria.h"
#include "util/error.h"
#include "reference/reference_label_setting.h"
#include "support/test_graph.h"
#include "support/test_util.h"

namespace {

using testgraph::TestRun;

constexpr long long inf = 2147483647;

// Every label-setting criterion of the table, by its test name ("linear"
// for the linear combination).
std::vector<const char*> label_criteria() {
  std::vector<const char*> names;
  for (std::size_t i = 0; i < criteria_count; ++i)
    if (criteria[i].search == Search::label_setting)
      names.push_back(criteria[i].by_name ? criteria[i].name : "linear");
  return names;
}

struct Case {
  brute::Graph g;
  int c[6] = {1, 1, 1, 1, 1, 1};  // linear-combination weights
  bool plain = true;              // in the exhaustive search's model: compare with it too
};

// Random graphs of every kind the search must handle alike: repeated and
// negative times, time spans beyond 31 bits, auxiliary vertices, self-loops,
// parallel edges, zero, negative and huge weights, dwell bounds of zero,
// small, unbounded, negative and beyond 32 bits.
Case random_case(std::mt19937& rng, int index) {
  auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  brute::GraphOptions o;
  const int shape = index % 4;
  if (shape == 0) {
    o.max_vertices = 6;
    o.max_edges = 14;
  } else if (shape == 1) {
    o.min_vertices = 3;
    o.max_vertices = 4;
    o.min_edges = 8;
    o.max_edges = 16;
  } else if (shape == 2) {
    o.min_vertices = 5;
    o.max_vertices = 12;
    o.min_edges = 10;
    o.max_edges = 40;
  } else {
    o.min_vertices = 2;
    o.max_vertices = 8;
    o.min_edges = 1;
    o.max_edges = 24;
  }
  o.time_hi = 2 + index % 9;
  o.negative_times = index % 5 == 1;
  o.max_weight = 6;
  o.auxiliary = index % 3 != 0;
  o.self_loop_percent = 5 + index % 4 * 5;
  o.parallel_percent = 10 + index % 3 * 10;
  Case k;
  k.g = brute::random_graph(rng, o);
  const bool small = k.g.V <= 6 && k.g.edges.size() <= 14;

  // Dwell bounds.
  const brute::DwellKind kinds[] = {brute::DwellKind::zero, brute::DwellKind::small,
                                    brute::DwellKind::unbounded, brute::DwellKind::mixed};
  k.g.dwell = brute::random_dwell(rng, k.g.V, kinds[index % 4]);
  if (index % 7 == 3) {
    const long long odd[] = {-1, -5, LLONG_MIN, 5000000000LL, LLONG_MAX, 0, inf - 1};
    for (long long& d : k.g.dwell)
      if (draw(0, 2) == 0) d = odd[draw(0, 6)];
    k.plain = false;
  }

  // Weights beyond the small range: negative ones (errors for cheapest) and
  // huge ones (overflowing sums).
  if (index % 11 == 5) {
    for (brute::Edge& e : k.g.edges)
      if (draw(0, 3) == 0) e.w = draw(-3, -1);
    k.plain = false;
  } else if (index % 13 == 6) {
    for (brute::Edge& e : k.g.edges)
      if (draw(0, 2) == 0) e.w = draw(INT_MAX / 4, INT_MAX - 1);
    k.plain = false;
  }

  // Stretched times: spans beyond 2^31 - 1, where even the unbounded dwell
  // lets labels run out, and the span costs overflow.
  if (index % 17 == 8) {
    const long long lo = k.g.edges.front().t;
    const long long hi = k.g.edges.back().t;
    for (brute::Edge& e : k.g.edges) {
      const long long stretched =
          hi == lo ? 0 : INT_MIN + 1 + (e.t - lo) * (2LL * INT_MAX - 2) / (hi - lo);
      e.t = static_cast<int>(stretched);
    }
    // Bounds beyond the span: waiting charges beyond 32 bits.
    if (draw(0, 1) == 0)
      for (long long& d : k.g.dwell) d = draw(0, 3) == 0 ? inf : 5000000000LL;
    k.plain = false;
  }

  // Linear weights: small, sometimes negative, sometimes huge.
  for (int& w : k.c) w = draw(0, 3);
  if (index % 6 == 2) {
    for (int i = 0; i < 5; ++i) k.c[i] = draw(-3, 3);
    k.plain = false;
  } else if (index % 19 == 7) {
    for (int i = 0; i < 6; ++i) k.c[i] = draw(0, 1) == 0 ? draw(0, 3) : draw(1 << 28, INT_MAX);
    k.plain = false;
  }
  // Steps before the source's value are skipped, so times below 0 are no
  // walks' times for the tool, unlike for the exhaustive search.
  if (!small || o.negative_times) k.plain = false;
  return k;
}

std::string describe(const Case& k, const std::string& criterion, int source, bool records) {
  std::ostringstream out;
  out << criterion << " from " << source << (records ? " with records" : "") << ", weights";
  for (int w : k.c) out << ' ' << w;
  out << "\ndwell:";
  for (long long d : k.g.dwell) out << ' ' << d;
  out << '\n' << brute::describe(k.g);
  return out.str();
}

std::unique_ptr<TestRun> load(const Case& k, const std::string& file, bool records) {
  auto g = std::make_unique<TestRun>();
  g->read_input(file, false, records);
  for (int x = 0; x < g->V; ++x)
    g->dwell_time[static_cast<std::size_t>(x)] = k.g.dwell[static_cast<std::size_t>(x)];
  g->sources.push_back(0);
  return g;
}

const Criterion& criterion_named(const std::string& name) {
  return name == "linear" ? linear_criterion() : *find_criterion(name);
}

Weights weights_of(const Case& k) {
  return Weights{k.c[0], k.c[1], k.c[2], k.c[3], k.c[4], k.c[5]};
}

// Runs the criterion from `source` by the new search or the old one; the
// error message, or "" when it ran through.
std::string run(TestRun& g, reference::LabelSetting* old, const Criterion& c, int source) {
  try {
    if (old != nullptr)
      old->run(c, source);
    else
      run_source(g, c, source);
  } catch (const Error& e) {
    return e.message();
  }
  return "";
}

brute::Objective objective(const std::string& name, const int* c) {
  for (const testgraph::TestCriterion& t : testgraph::test_criteria())
    if (name == t.name && t.objective) return t.objective;
  return brute::linear_objective(c[0], c[1], c[2], c[3], c[4], c[5]);
}

struct Tally {
  long long runs = 0;
  long long errors = 0;
  long long brute = 0;
};

// One graph, one criterion, every vertex (or the first `sources`) as a source in turn (as one
// process runs its sources), with and without records. False on the first
// difference, reported as a failure.
bool compare(const Case& k, const std::string& criterion, Tally& tally, int sources = -1) {
  const std::string file = testutil::write_file("g.txt", brute::edge_file_text(k.g));
  const Criterion& c = criterion_named(criterion);
  const Weights weights = weights_of(k);
  for (bool records : {false, true}) {
    std::unique_ptr<TestRun> fresh = load(k, file, records);
    std::unique_ptr<TestRun> old = load(k, file, records);
    try {
      for (TestRun* g : {fresh.get(), old.get()}) {
        g->prepare_costs(c, weights);
        g->set_criterion(c, weights);
        check_costs(*g, c, weights);
      }
    } catch (const Error&) {
      return true;  // the shared cost check stops the run before any search
    }
    reference::LabelSetting before(*old);
    const int last_source = sources < 0 ? k.g.V : std::min(sources, k.g.V);
    for (int source = 0; source < last_source; ++source) {
      const std::string e_new = run(*fresh, nullptr, c, source);
      const std::string e_old = run(*old, &before, c, source);
      ++tally.runs;
      const std::string where = describe(k, criterion, source, records);
      if (e_new != e_old) {
        ADD_FAILURE() << "error \"" << e_new << "\", before \"" << e_old << "\"\n" << where;
        return false;
      }
      if (!e_old.empty()) {
        ++tally.errors;
        break;  // a run stops at its first error
      }
      for (std::size_t v = 0; v < fresh->values.size(); ++v) {
        if (fresh->values[v] != old->values[v] || fresh->f_time[v] != old->f_time[v]) {
          ADD_FAILURE() << "vertex " << v << ": value " << fresh->values[v] << ", first reach "
                        << fresh->f_time[v] << "; before " << old->values[v] << ", "
                        << old->f_time[v] << "\n"
                        << where;
          return false;
        }
      }
      // Without records nothing reads which arrival gave each optimum.
      if (records && fresh->backtracking_opt != old->backtracking_opt) {
        ADD_FAILURE() << "backtracking_opt differs\n" << where;
        return false;
      }
      if (fresh->predecessor != old->predecessor) {
        ADD_FAILURE() << "reach records differ\n" << where;
        return false;
      }
      if (!k.plain || records) continue;
      const brute::Sense sense = criterion == "reverse" ? brute::Sense::max : brute::Sense::min;
      const long long none = criterion == "reverse" ? reverse_unreached : inf;
      const std::vector<std::optional<long long>> best =
          brute::best(k.g, source, objective(criterion, k.c), sense);
      ++tally.brute;
      for (int v = 0; v < k.g.original_V; ++v) {
        if (v == source) continue;
        const std::optional<long long>& b = best[static_cast<std::size_t>(v)];
        if (fresh->values[static_cast<std::size_t>(v)] != (b ? *b : none)) {
          ADD_FAILURE() << "vertex " << v << ": " << fresh->values[static_cast<std::size_t>(v)]
                        << ", exhaustive " << (b ? *b : none) << "\n"
                        << where;
          return false;
        }
      }
    }
  }
  return true;
}

void run_cases(int cases, unsigned seed) {
  for (const char* criterion : label_criteria()) {
    std::mt19937 rng(seed);
    Tally tally;
    for (int i = 0; i < cases; ++i)
      if (!compare(random_case(rng, i), criterion, tally)) return;
    std::cout << criterion << ": " << cases << " graphs, " << tally.runs << " runs, "
              << tally.errors << " ending in an error, " << tally.brute
              << " also checked exhaustively\n";
  }
}

// Runs `criterion` from `source` on g with the case's dwell bounds or none;
// the error message (the cost check's before any search), or "" when it
// ran through.
std::string run_turn(TestRun& g, const Case& k, const std::string& criterion, bool bounded,
                     int source) {
  for (std::size_t x = 0; x < g.dwell_time.size(); ++x)
    g.dwell_time[x] = bounded ? k.g.dwell[x] : inf;
  const Criterion& c = criterion_named(criterion);
  const Weights weights = weights_of(k);
  try {
    g.prepare_costs(c, weights);
    g.set_criterion(c, weights);
    check_costs(g, c, weights);
  } catch (const Error& e) {
    return "cost check: " + e.message();
  }
  return run(g, nullptr, c, source);
}

// One workspace running criteria and dwell bounds in turn, so that its
// runs take the plain, the general and the records steps in any order and
// after runs that stopped with an error, gives what a fresh workspace
// gives for each run: each kind of step sizes and clears its own scratch
// state, and nothing of one kind's run is left for another's.
TEST(LabelSearchDifferential, OneWorkspaceAcrossKindsOfStep) {
  std::mt19937 rng(20270105u);
  const std::vector<const char*> criteria = label_criteria();
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  for (int i = 0; i < 150; ++i) {
    const Case k = random_case(rng, i);
    const std::string file = testutil::write_file("g.txt", brute::edge_file_text(k.g));
    for (bool records : {false, true}) {
      std::unique_ptr<TestRun> shared = load(k, file, records);
      for (int turn = 0; turn < 8; ++turn) {
        const std::string criterion = criteria[pick(criteria.size())];
        const bool bounded = pick(2) == 0;
        const int source = static_cast<int>(pick(static_cast<std::size_t>(k.g.V)));
        std::unique_ptr<TestRun> fresh = load(k, file, records);
        const std::string e_shared = run_turn(*shared, k, criterion, bounded, source);
        const std::string e_fresh = run_turn(*fresh, k, criterion, bounded, source);
        const std::string where = "turn " + std::to_string(turn) + (bounded ? ", bounded " : " ") +
                                  describe(k, criterion, source, records);
        ASSERT_EQ(e_shared, e_fresh) << where;
        if (!e_fresh.empty()) continue;
        ASSERT_EQ(shared->values, fresh->values) << where;
        ASSERT_EQ(shared->f_time, fresh->f_time) << where;
        ASSERT_TRUE(shared->predecessor == fresh->predecessor) << where;
        if (records) {
          ASSERT_TRUE(shared->backtracking_opt == fresh->backtracking_opt) << where;
        }
      }
    }
  }
}

// Steps of thousands of tails with edges among them, after steps that
// give the vertices labels of several costs: with records, the tails of a
// step whose edges cost nothing are taken by id from a bit set that has
// more levels above 4096 local vertices.
Case wide_case(std::mt19937& rng, int n, bool bounded) {
  auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Case k;
  k.g.V = n;
  k.g.original_V = n;
  for (int t = 0; t < 6; ++t) {
    const int edges = t < 4 ? n / 2 : 3 * n;
    for (int i = 0; i < edges; ++i)
      k.g.edges.push_back(brute::Edge{draw(0, n - 1), draw(0, n - 1), t, t % 2 == 0 ? 0 : draw(0, 2)});
  }
  k.g.dwell.assign(static_cast<std::size_t>(n), bounded ? 2 : inf);
  k.plain = false;
  return k;
}

TEST(LabelSearchDifferential, StepsOfThousandsOfTails) {
  std::mt19937 rng(5u);
  for (const char* criterion : label_criteria()) {
    for (bool bounded : {false, true}) {
      Tally tally;
      if (!compare(wide_case(rng, 6000, bounded), criterion, tally, 3)) return;
    }
  }
}

// Few vertices over hundreds of steps under bounds that span many of
// them: each vertex keeps dozens to hundreds of labels at once (rising
// costs arrive while the cheaper ones still last), so the label store's
// rings grow, wrap and run out at every length.
Case crowded_case(std::mt19937& rng) {
  auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Case k;
  k.g.V = draw(3, 8);
  k.g.original_V = k.g.V;
  const int steps = draw(100, 400);
  for (int t = 0; t < steps; ++t) {
    const int edges = draw(1, 4);
    for (int i = 0; i < edges; ++i)
      k.g.edges.push_back(brute::Edge{draw(0, k.g.V - 1), draw(0, k.g.V - 1), t * draw(1, 2), draw(0, 3)});
  }
  std::sort(k.g.edges.begin(), k.g.edges.end(),
            [](const brute::Edge& a, const brute::Edge& b) { return a.t < b.t; });
  const int bounds[] = {3, 40, 150, 700};
  for (int v = 0; v < k.g.V; ++v) k.g.dwell.push_back(bounds[draw(0, 3)]);
  k.plain = false;
  return k;
}

TEST(LabelSearchDifferential, ManyLabelsPerVertexUnderLongBounds) {
  std::mt19937 rng(24u);
  for (const char* criterion : label_criteria()) {
    Tally tally;
    for (int i = 0; i < 12; ++i)
      if (!compare(crowded_case(rng), criterion, tally, 2)) return;
  }
}

TEST(LabelSearchDifferential, RandomGraphs) { run_cases(300, 20261221u); }

TEST(LabelSearchDifferential, DISABLED_ManyRandomGraphs) {
  const char* n = std::getenv("LINDRAK_DIFF_CASES");
  run_cases(n != nullptr ? std::atoi(n) : 5000, 7u);
}

}  // namespace
