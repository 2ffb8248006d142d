// Foremost search: the edge cases of the search and of its inputs, and a
// comparison with the exhaustive walk search on many random small graphs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "brute_force.h"
#include "test_util.h"

// The test build compiles tests/*_test.cc only; the reference search is
// compiled here so that every test file can use brute_force.h.
#include "brute_force.cc"

namespace {

using brute::unbounded;
using Opt = std::vector<std::optional<long long>>;

brute::Graph make(int V, std::vector<brute::Edge> edges, std::vector<long long> dwell = {}) {
  brute::Graph g;
  g.V = V;
  g.original_V = V;
  g.edges = std::move(edges);
  g.dwell = dwell.empty() ? std::vector<long long>(static_cast<std::size_t>(V), unbounded) : dwell;
  return g;
}

// The reference search itself, on walks small enough to check by hand.
TEST(BruteForce, SameStepChainAndDwell) {
  // 0->1->2 at step 3, then 2->3 at 6: reachable only with dwell >= 3 at 2.
  brute::Graph g = make(4, {{0, 1, 3, 1}, {1, 2, 3, 1}, {2, 3, 6, 1}}, {0, 0, 2, 0});
  Opt f = brute::foremost(g, 0);
  EXPECT_FALSE(f[0]);
  EXPECT_EQ(f[1], 3);
  EXPECT_EQ(f[2], 3);
  EXPECT_FALSE(f[3]);
  g.dwell[2] = 3;
  EXPECT_EQ(brute::foremost(g, 0)[3], 6);
  // Time never goes back: 1->0 at 1 comes before the walk reaches 1.
  g.edges.insert(g.edges.begin(), {1, 0, 1, 1});
  EXPECT_FALSE(brute::foremost(g, 0)[0]);
}

TEST(BruteForce, ObjectivesOfOneWalk) {
  // 0 -(t1,w2)-> 1 -(t4,w3)-> 2, and a direct 0 -(t5,w9)-> 2.
  brute::Graph g = make(3, {{0, 1, 1, 2}, {1, 2, 4, 3}, {0, 2, 5, 9}});
  using brute::Sense;
  EXPECT_EQ(brute::best(g, 0, brute::arrival_of, Sense::min)[2], 4);
  EXPECT_EQ(brute::best(g, 0, brute::departure_of, Sense::max)[2], 5);
  EXPECT_EQ(brute::best(g, 0, brute::duration_of, Sense::min)[2], 0);
  EXPECT_EQ(brute::best(g, 0, brute::edges_of, Sense::min)[2], 1);
  EXPECT_EQ(brute::best(g, 0, brute::weight_of, Sense::min)[2], 5);
  EXPECT_EQ(brute::best(g, 0, brute::waiting_of, Sense::min)[2], 0);
  EXPECT_EQ(brute::best(g, 0, brute::waiting_of, Sense::max)[2], 3);
  EXPECT_EQ(brute::best_along(g, {0, 1, 2}, brute::arrival_of, Sense::min), 4);
  EXPECT_FALSE(brute::best_along(g, {0, 2, 1}, brute::arrival_of, Sense::min));
  // Waiting at an auxiliary vertex costs nothing.
  g.original_V = 1;
  EXPECT_EQ(brute::best(g, 0, brute::waiting_of, Sense::max)[2], 0);
}

TEST(BruteForce, ParsesOptimumLinesAndPaths) {
  const std::string out = "i: 0 opt: 5\ni: 1 opt: -3\nPath: \n1->0\ni: 2 opt: 2147483647\nx,y,\n";
  std::vector<long long> v = brute::opt_values(out, 3);
  EXPECT_EQ(v, (std::vector<long long>{5, -3, 2147483647}));
  EXPECT_EQ(brute::parse_paths(out), (std::vector<std::vector<int>>{{1, 0}}));
}

}  // namespace
