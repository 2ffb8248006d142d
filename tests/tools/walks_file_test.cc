// lindrak --walks: every walk read back from the file is a walk of the graph
// (the brute force's model) from the source to its target whose value is the
// optimum the brute force finds and --print shows, for every criterion and
// the linear combination on random graphs, and there is one for every
// reached vertex.
//
// The DISABLED_ suite runs thousands of graphs:
//   build/lindrak_tests --gtest_also_run_disabled_tests --gtest_filter='WalksFile*Many*'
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
  int weights[6] = {0, 0, 0, 0, 0, 0};
};

Case random_case(unsigned seed) {
  std::mt19937 rng(seed);
  brute::GraphOptions o;
  o.max_vertices = seed % 2 == 0 ? 6 : 4;
  o.max_edges = seed % 2 == 0 ? 12 : 14;
  o.time_hi = 3 + static_cast<int>(seed % 6);
  o.auxiliary = seed % 3 == 1;
  o.parallel_percent = 25;
  Case c;
  c.g = brute::random_graph(rng, o);
  const brute::DwellKind kinds[] = {brute::DwellKind::zero, brute::DwellKind::small,
                                    brute::DwellKind::unbounded, brute::DwellKind::mixed};
  c.g.dwell = brute::random_dwell(rng, c.g.V, kinds[seed % 4]);
  for (int& w : c.weights) w = std::uniform_int_distribution<int>(0, 3)(rng);
  return c;
}

// Empty when the run's walks file holds, for every source and every input
// vertex other than it with a value, one walk of the graph from the source
// to that vertex with the brute force's optimum; else the first fault.
std::string check_case(const testgraph::TestCriterion& crit, unsigned seed) {
  const Case c = random_case(seed);
  const bool linear = std::string(crit.name) == "linear";
  std::vector<std::string> args{"-e",
                                testutil::write_file("g.txt", brute::edge_file_text(c.g)),
                                "-n",
                                testutil::write_file("d.txt", brute::dwell_file_text(c.g)),
                                "--all-sources",
                                "-p",
                                "--print",
                                "--walks",
                                "w.csv"};
  const char* const weight_flags[6] = {"-u", "-v", "-w", "-x", "-y", "-z"};
  if (linear) {
    args.push_back("--linear");
    for (int k = 0; k < 6; ++k) {
      args.push_back(weight_flags[k]);
      args.push_back(std::to_string(c.weights[k]));
    }
  } else {
    args.push_back("-a");
    args.push_back(crit.name);
  }
  const std::string where =
      std::string(crit.name) + ", seed " + std::to_string(seed) + "\n" + brute::describe(c.g);
  const testutil::RunResult r = testutil::run_lindrak(args);
  if (r.status != 0) return "exit " + std::to_string(r.status) + ": " + r.err + where;
  const int n = c.g.original_V;
  const std::vector<brute::OptLine> printed = brute::parse_opt_lines(r.out);
  if (printed.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n))
    return "value lines missing; " + where;
  std::string header;
  const std::vector<testutil::WalkRow> rows =
      testutil::read_walk_rows(testutil::read_file(testutil::temp_dir() + "/w.csv"), &header);
  if (header != "source,target,hop,tail,head,time") return "header " + header;
  // The walks, by source and target, in file order.
  std::map<std::pair<int, int>, std::vector<testutil::WalkRow>> walks;
  std::vector<std::pair<int, int>> order;
  for (const testutil::WalkRow& row : rows) {
    const std::pair<int, int> key{row.source, row.target};
    if (walks[key].empty()) order.push_back(key);
    walks[key].push_back(row);
  }
  if (order.size() != walks.size()) return "the rows of a walk are not together; " + where;
  const brute::Objective f = linear
                                 ? brute::linear_objective(c.weights[0], c.weights[1], c.weights[2],
                                                           c.weights[3], c.weights[4], c.weights[5])
                                 : crit.objective;
  std::size_t expected_walks = 0;
  for (int s = 0; s < n; ++s) {  // --all-sources: the input vertices
    const std::vector<std::optional<long long>> best = brute::best(c.g, s, f, crit.sense);
    for (int v = 0; v < n; ++v) {
      const long long value = printed[static_cast<std::size_t>(s) * static_cast<std::size_t>(n) +
                                      static_cast<std::size_t>(v)]
                                  .value;
      if (v == s || value == crit.unreached) continue;
      ++expected_walks;
      const std::string at = "source " + std::to_string(s) + ", target " + std::to_string(v);
      const auto found = walks.find({s, v});
      if (found == walks.end()) return at + ": no walk; " + where;
      const std::vector<testutil::WalkRow>& steps = found->second;
      std::vector<brute::TimedVertex> timed{{s, 0}};
      for (std::size_t k = 0; k < steps.size(); ++k) {
        const int from = k == 0 ? s : steps[k - 1].head;
        if (steps[k].hop != static_cast<int>(k) + 1 || steps[k].tail != from)
          return at + ": hop " + std::to_string(k + 1) + " does not follow on; " + where;
        timed.push_back({steps[k].head, steps[k].time});
      }
      if (steps.back().head != v) return at + ": the walk ends elsewhere; " + where;
      const std::optional<brute::Walk> walk = brute::timed_walk(c.g, timed);
      if (!walk) return at + ": no walk of the graph; " + where;
      if (!best[static_cast<std::size_t>(v)] || f(*walk) != *best[static_cast<std::size_t>(v)] ||
          f(*walk) != value)
        return at + ": walk value " + std::to_string(f(*walk)) + ", printed " +
               std::to_string(value) + "; " + where;
    }
  }
  if (walks.size() != expected_walks) return "walks to vertices without a value; " + where;
  return "";
}

class WalksFile : public ::testing::TestWithParam<testgraph::TestCriterion> {};

void check_cases(const testgraph::TestCriterion& crit, unsigned count) {
  for (unsigned seed = 1; seed <= count; ++seed) {
    const std::string fault = check_case(crit, seed);
    ASSERT_EQ(fault, "");
  }
}

TEST_P(WalksFile, RowsAreOptimalWalksOnRandomGraphs) { check_cases(GetParam(), 60); }

TEST_P(WalksFile, DISABLED_RowsAreOptimalWalksOnManyRandomGraphs) { check_cases(GetParam(), 1500); }

INSTANTIATE_TEST_SUITE_P(All, WalksFile, ::testing::ValuesIn(testgraph::test_criteria()),
                         [](const ::testing::TestParamInfo<testgraph::TestCriterion>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
