// Strict walks (--strict) and time windows (--from, --until), alone and
// together, for every criterion and the linear combination, against the
// brute force's walk models on random graphs with parallel edges, chains
// within one time step, self-loops, and bounded and unbounded dwell: every
// printed value is the model's optimum, without -p and with it, and with -p
// every walk of the --walks file and every walk --print shows is a walk of
// the model with that value.
//
// The DISABLED_ suite runs thousands of graphs per criterion:
//   build/lindrak_tests --gtest_also_run_disabled_tests --gtest_filter='WalkModels*Many*'
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "reference/brute_force.h"
#include "support/test_graph.h"
#include "support/test_util.h"

namespace {

struct Case {
  brute::Graph g;
  brute::WalkModel model;
  bool from_given = false, until_given = false;
  bool dwell_file = true;  // else --beta for the input vertices
  long long beta = brute::unbounded;
  int weights[6] = {0, 0, 0, 0, 0, 0};
};

// Model by seed: strict, a window, or both; windows with either end or both.
Case random_case(unsigned seed) {
  std::mt19937 rng(seed);
  brute::GraphOptions o;
  o.max_vertices = seed % 2 == 0 ? 6 : 4;
  o.min_edges = 3;
  o.max_edges = seed % 2 == 0 ? 12 : 14;
  o.time_hi = 3 + static_cast<int>(seed % 6);
  o.auxiliary = seed % 3 == 1;
  o.self_loop_percent = 15;
  o.parallel_percent = 25;
  Case c;
  c.g = brute::random_graph(rng, o);
  const brute::DwellKind kinds[] = {brute::DwellKind::zero, brute::DwellKind::small,
                                    brute::DwellKind::unbounded, brute::DwellKind::mixed};
  if (seed % 5 == 4) {
    c.dwell_file = false;
    c.beta = seed % 10 == 9 ? brute::unbounded : std::uniform_int_distribution<int>(0, 3)(rng);
    c.g.dwell.assign(static_cast<std::size_t>(c.g.V), brute::unbounded);
    for (int x = 0; x < c.g.original_V; ++x) c.g.dwell[static_cast<std::size_t>(x)] = c.beta;
  } else {
    c.g.dwell = brute::random_dwell(rng, c.g.V, kinds[(seed / 3) % 4]);
  }
  for (int& w : c.weights) w = std::uniform_int_distribution<int>(0, 3)(rng);
  const unsigned kind = seed % 3;  // 0 strict, 1 window, 2 both
  c.model.strict = kind != 1;
  if (kind != 0) {
    std::uniform_int_distribution<int> time(o.time_lo - 1, o.time_hi + 1);
    const unsigned ends = (seed / 3) % 3;  // 0 both, 1 from only, 2 until only
    int a = time(rng), b = time(rng);
    if (a > b) std::swap(a, b);
    c.from_given = ends != 2;
    c.until_given = ends != 1;
    if (c.from_given) c.model.from = a;
    if (c.until_given) c.model.until = b;
  }
  return c;
}

std::vector<std::string> arguments(const Case& c, const testgraph::TestCriterion& crit) {
  std::vector<std::string> args{"-e", testutil::write_file("g.txt", brute::edge_file_text(c.g)),
                                "--all-sources", "--print"};
  if (c.dwell_file) {
    args.push_back("-n");
    args.push_back(testutil::write_file("d.txt", brute::dwell_file_text(c.g)));
  } else {
    args.push_back("-b");
    args.push_back(std::to_string(c.beta));
  }
  if (c.model.strict) args.push_back("--strict");
  if (c.from_given) {
    args.push_back("--from");
    args.push_back(std::to_string(c.model.from));
  }
  if (c.until_given) {
    args.push_back("--until");
    args.push_back(std::to_string(c.model.until));
  }
  if (std::string(crit.name) == "linear") {
    args.push_back("--linear");
    const char* const flags[6] = {"-u", "-v", "-w", "-x", "-y", "-z"};
    for (int k = 0; k < 6; ++k) {
      args.push_back(flags[k]);
      args.push_back(std::to_string(c.weights[k]));
    }
  } else {
    args.push_back("-a");
    args.push_back(crit.name);
  }
  return args;
}

std::string describe(const Case& c, const testgraph::TestCriterion& crit, unsigned seed) {
  std::ostringstream out;
  out << crit.name << ", seed " << seed << (c.model.strict ? ", strict" : "");
  if (c.from_given) out << ", from " << c.model.from;
  if (c.until_given) out << ", until " << c.model.until;
  if (!c.dwell_file) out << ", -b " << c.beta;
  out << "\n" << brute::describe(c.g);
  return out.str();
}

// Empty when every printed value (and with -p every walk) agrees with the
// brute force under the case's model; else the first fault.
std::string check_case(const testgraph::TestCriterion& crit, unsigned seed, bool records) {
  const Case c = random_case(seed);
  std::vector<std::string> args = arguments(c, crit);
  if (records) {
    for (const char* a : {"-p", "--walks", "w.csv"}) args.push_back(a);
  }
  const std::string where = std::string(records ? "-p, " : "") + describe(c, crit, seed);
  const testutil::RunResult r = testutil::run_lindrak(args);
  if (r.status != 0) return "exit " + std::to_string(r.status) + ": " + r.err + where;
  const int n = c.g.original_V;
  const std::vector<brute::OptLine> printed = brute::parse_opt_lines(r.out);
  if (printed.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n))
    return "value lines missing; " + where;
  const bool linear = std::string(crit.name) == "linear";
  const brute::Objective f = linear
                                 ? brute::linear_objective(c.weights[0], c.weights[1], c.weights[2],
                                                           c.weights[3], c.weights[4], c.weights[5])
                                 : crit.objective;
  std::map<std::pair<int, int>, std::vector<testutil::WalkRow>> walks;
  if (records)
    for (const testutil::WalkRow& row :
         testutil::read_walk_rows(testutil::read_file(testutil::temp_dir() + "/w.csv")))
      walks[{row.source, row.target}].push_back(row);
  // With -p --print, the walks printed, target first, one per reached vertex.
  const std::vector<std::vector<int>> paths = records ? brute::parse_paths(r.out) : std::vector<std::vector<int>>{};
  std::size_t expected_walks = 0;
  for (int s = 0; s < n; ++s) {
    const std::vector<std::optional<long long>> best = brute::best(c.g, s, f, crit.sense, c.model);
    for (int v = 0; v < n; ++v) {
      if (v == s) continue;
      const long long value =
          printed[static_cast<std::size_t>(s) * static_cast<std::size_t>(n) + static_cast<std::size_t>(v)]
              .value;
      const std::optional<long long>& b = best[static_cast<std::size_t>(v)];
      const std::string at = "source " + std::to_string(s) + ", vertex " + std::to_string(v) + ": ";
      if (value != (b ? *b : crit.unreached))
        return at + "lindrak " + std::to_string(value) + ", exhaustive " +
               (b ? std::to_string(*b) : std::string("unreached")) + "; " + where;
      if (!records || !b) continue;
      if (expected_walks >= paths.size()) return at + "no printed walk; " + where;
      const std::vector<int> printed_walk(paths[expected_walks].rbegin(), paths[expected_walks].rend());
      if (printed_walk.size() < 2 || printed_walk.front() != s || printed_walk.back() != v ||
          brute::best_along(c.g, printed_walk, f, crit.sense, -4294967296LL, c.model) != *b)
        return at + "the printed walk is no optimal walk of the model; " + where;
      ++expected_walks;
      const auto found = walks.find({s, v});
      if (found == walks.end()) return at + "no walk; " + where;
      std::vector<brute::TimedVertex> timed{{s, 0}};
      int from = s;
      for (const testutil::WalkRow& step : found->second) {
        if (step.tail != from) return at + "a hop does not follow on; " + where;
        timed.push_back({step.head, step.time});
        from = step.head;
      }
      if (from != v) return at + "the walk ends elsewhere; " + where;
      const std::optional<brute::Walk> walk = brute::timed_walk(c.g, timed, c.model);
      if (!walk) return at + "no walk of the model; " + where;
      if (f(*walk) != *b) return at + "walk value " + std::to_string(f(*walk)) + "; " + where;
    }
  }
  if (records && (walks.size() != expected_walks || paths.size() != expected_walks))
    return "walks to vertices without a value; " + where;
  return "";
}

class WalkModels : public ::testing::TestWithParam<testgraph::TestCriterion> {};

void check_cases(const testgraph::TestCriterion& crit, unsigned count) {
  for (unsigned seed = 1; seed <= count; ++seed)
    for (bool records : {false, true}) ASSERT_EQ(check_case(crit, seed, records), "");
}

TEST_P(WalkModels, OptimaAndWalksOnRandomGraphs) { check_cases(GetParam(), 300); }

TEST_P(WalkModels, DISABLED_OptimaAndWalksOnManyRandomGraphs) { check_cases(GetParam(), 3000); }

INSTANTIATE_TEST_SUITE_P(All, WalkModels, ::testing::ValuesIn(testgraph::test_criteria()),
                         [](const ::testing::TestParamInfo<testgraph::TestCriterion>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
