// Foremost search: the edge cases of the search and of its inputs, and a
// comparison with the exhaustive walk search on many random small graphs.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference/brute_force.h"
#include "graph/graph.h"
#include "support/test_graph.h"
#include "support/test_util.h"

// The test build compiles tests/*_test.cc only; the reference search is
// compiled here so that every test file can use brute_force.h.

namespace {

using testutil::operator<<;

using testgraph::TestRun;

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

// ---- The search, in-process -------------------------------------------


using testgraph::load;

std::vector<long long> arrivals(const TestRun& g) { return g.values; }

TEST(Foremost, SourceWithoutOutEdgeReachesNothing) {
  // Vertex 2 has no out-edge; the others reach each other.
  std::unique_ptr<TestRun> g = load("3 3 3\n0 1 1 0\n1 0 2 0\n1 2 3 0\n", true);
  g->run_algo1(2);
  EXPECT_EQ(arrivals(*g), (std::vector<long long>{infinity, infinity, infinity}));
  EXPECT_EQ(g->f_time, (std::vector<long long>{infinity, infinity, infinity}));
  EXPECT_EQ(g->nodes_to_reach, 2);
  EXPECT_EQ(g->run_time.size(), 1u);
  for (const auto& records : g->predecessor) EXPECT_TRUE(records.empty());
}

// Cases that differ only in the edges, the dwell bounds and the source.
struct ArrivalCase {
  const char* name;
  std::string edges;
  std::vector<long long> dwell;
  int source;
  std::vector<long long> arr_time;  // the source's entry: its first out-edge time
};

class ForemostArrivals : public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(ForemostArrivals, MatchExpected) {
  const ArrivalCase& c = GetParam();
  for (bool backtrack : {false, true}) {
    std::unique_ptr<TestRun> g = load(c.edges, backtrack, infinity, c.dwell);
    g->run_algo1(c.source);
    EXPECT_EQ(arrivals(*g), c.arr_time) << "backtracking " << backtrack;
    for (int v = 0; v < g->V; ++v) {
      const long long expected_f = v == c.source ? infinity : c.arr_time[static_cast<std::size_t>(v)];
      EXPECT_EQ(g->f_time[static_cast<std::size_t>(v)], expected_f) << "vertex " << v;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForemostArrivals,
    ::testing::Values(
        // Steps 1 and 2 come before the source's first edge; the wake-up of 1
        // at 5 must still land on step 5.
        ArrivalCase{"SkippedStepsKeepWakeUpsAligned",
                    "4 5 4\n2 3 1 0\n2 3 2 0\n0 1 3 0\n1 2 5 0\n2 3 5 0\n",
                    {infinity, 2, 0, infinity}, 0, {3, 3, 5, 5}},
        // 1 -> 0 comes back to the source; 2 must still be reached at 3.
        ArrivalCase{"ReturnToSourceKeepsItsValue", "3 3 3\n0 1 1 0\n1 0 2 0\n0 2 3 0\n",
                    {infinity, infinity, infinity}, 0, {1, 1, 3}},
        ArrivalCase{"ReturnToSourceThenOnward", "3 3 3\n0 1 1 0\n1 0 2 0\n0 2 2 0\n",
                    {0, 0, 0}, 0, {1, 1, 2}},
        ArrivalCase{"DwellZeroLeavesOnlyAtArrivalStep",
                    "4 3 4\n0 1 2 0\n1 2 2 0\n1 3 3 0\n", {infinity, 0, infinity, infinity}, 0,
                    {2, 2, 2, infinity}},
        ArrivalCase{"DwellOneWaitsOneStep", "4 3 4\n0 1 2 0\n1 2 2 0\n1 3 3 0\n",
                    {infinity, 1, infinity, infinity}, 0, {2, 2, 2, 3}},
        ArrivalCase{"DwellTooShortForLaterEdge", "3 2 3\n0 1 3 0\n1 2 6 0\n", {infinity, 2, infinity},
                    0, {3, 3, infinity}},
        ArrivalCase{"ReachAgainRefreshesDwell", "3 3 3\n0 1 3 0\n0 1 5 0\n1 2 6 0\n",
                    {infinity, 2, infinity}, 0, {3, 3, 6}},
        // The refresh counts only from the later reach: a reach at 5 via 2
        // (not the source) also renews 1's dwell.
        ArrivalCase{"ReachAgainViaOtherVertex",
                    "4 4 4\n0 1 3 0\n0 2 5 0\n2 1 5 0\n1 3 6 0\n", {infinity, 2, 0, infinity}, 0,
                    {3, 3, 5, 6}},
        // A vertex reached at 2 and again at 4 waits from 4; the dwell bound
        // of the source itself plays no part.
        ArrivalCase{"NoBoundAtTheSource", "3 2 3\n0 1 0 0\n0 2 9 0\n", {0, 0, 0}, 0,
                    {0, 0, 9}},
        ArrivalCase{"SameStepChainAtZero", "4 3 4\n0 1 0 0\n1 2 0 0\n2 3 0 0\n",
                    {0, 0, 0, 0}, 0, {0, 0, 0, 0}},
        ArrivalCase{"SameStepChainAtNegative", "4 3 4\n0 1 -5 0\n1 2 -5 0\n2 3 -5 0\n",
                    {0, 0, 0, 0}, 0, {-5, -5, -5, -5}},
        ArrivalCase{"SameStepChainAtSeven", "4 3 4\n0 1 7 0\n1 2 7 0\n2 3 7 0\n",
                    {0, 0, 0, 0}, 0, {7, 7, 7, 7}},
        ArrivalCase{"SameStepChainAtLowestTime",
                    "4 3 4\n0 1 -2147483648 0\n1 2 -2147483648 0\n2 3 -2147483648 0\n",
                    {0, 0, 0, 0}, 0, {-2147483648LL, -2147483648LL, -2147483648LL, -2147483648LL}},
        // Chains listed against the file order within the step (2->3 before
        // 1->2) are still followed.
        ArrivalCase{"SameStepChainOutOfFileOrder", "4 3 4\n2 3 4 0\n1 2 4 0\n0 1 4 0\n",
                    {0, 0, 0, 0}, 0, {4, 4, 4, 4}},
        // Unbounded dwell at a vertex reached at a large time.
        ArrivalCase{"UnboundedDwellNearTheTopTime", "3 2 3\n0 1 5 0\n1 2 2147483646 0\n",
                    {infinity, infinity, infinity}, 0, {5, 5, 2147483646}},
        // Times from one end of the int range to the other: a wait longer
        // than the largest int is kept in full.
        ArrivalCase{"DwellAsLongAsTheWholeIntRange", "3 2 3\n0 1 -2147483648 0\n1 2 2147483646 0\n",
                    {0, 4294967294LL, 0}, 0, {-2147483648LL, -2147483648LL, 2147483646}},
        ArrivalCase{"DwellJustShortOfTheWholeIntRange", "3 2 3\n0 1 -2147483648 0\n1 2 2147483646 0\n",
                    {0, 4294967293LL, 0}, 0, {-2147483648LL, -2147483648LL, infinity}},
        ArrivalCase{"EarlierEdgeOfSourceNotTakenBackwards",
                    "3 3 3\n1 2 1 0\n0 1 2 0\n1 2 2 0\n", {infinity, infinity, infinity}, 0, {2, 2, 2}},
        ArrivalCase{"SelfLoopsAndUnreachable", "3 3 3\n0 0 1 0\n1 1 1 0\n0 1 4 0\n",
                    {infinity, infinity, infinity}, 0, {1, 4, infinity}}),
    [](const ::testing::TestParamInfo<ArrivalCase>& info) { return info.param.name; });

TEST(Foremost, ParallelSourceEdgesGiveTwoRecords) {
  // Vertex 2 stays unreached, so the search does not stop after the first edge.
  std::unique_ptr<TestRun> g = load("3 2 3\n0 1 4 0\n0 1 4 0\n", true);
  g->run_algo1(0);
  EXPECT_EQ(g->predecessor[1], (std::vector<Record>{{4, 0, 4}, {4, 0, 4}}));
  EXPECT_EQ(g->backtracking_opt[1], Record(4, 0, 4));
  EXPECT_EQ(g->nodes_to_reach, 1);
}

TEST(Foremost, NoRecordsWithoutBacktracking) {
  std::unique_ptr<TestRun> g = load("3 2 3\n0 1 4 0\n1 2 4 0\n", false);
  g->run_algo1(0);
  for (const auto& records : g->predecessor) EXPECT_TRUE(records.empty());
  for (const Record& r : g->backtracking_opt) EXPECT_EQ(r, Record(0, 0, 0));
  EXPECT_EQ(arrivals(*g), (std::vector<long long>{4, 4, 4}));
}

TEST(Foremost, RecordsNameThePredecessorsReach) {
  // 1 reached at 1 from the source, 2 from 1 at 3 (1 waited from 1); 3 is
  // never reached, so the search does not stop early.
  std::unique_ptr<TestRun> g = load("4 3 4\n0 1 1 0\n1 2 3 0\n2 1 3 0\n", true);
  g->run_algo1(0);
  EXPECT_EQ(g->backtracking_opt[2], Record(3, 1, 1));
  EXPECT_EQ(g->predecessor[2], (std::vector<Record>{{3, 1, 1}}));
  // 2 -> 1 at 3 re-reaches 1: 1's latest reach was at 1, before 3.
  EXPECT_EQ(g->predecessor[1], (std::vector<Record>{{1, 0, 1}, {3, 2, 3}}));
  EXPECT_EQ(g->backtracking_opt[1], Record(1, 0, 1));
  EXPECT_EQ(g->foremost_search.latest_reach(1), 3);
}

// Early stop: once every other vertex is reached the search returns, in the
// middle of a step and before later steps.
struct StopCase {
  const char* name;
  std::string edges;
  std::size_t records_of_1;
  long long last_reach_of_1;
  int nodes_left;
};

class ForemostEarlyStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(ForemostEarlyStop, LeavesTheRestUnprocessed) {
  const StopCase& c = GetParam();
  std::unique_ptr<TestRun> g = load(c.edges, true);
  g->run_algo1(0);
  EXPECT_EQ(g->nodes_to_reach, c.nodes_left);
  EXPECT_EQ(g->predecessor[1].size(), c.records_of_1);
  EXPECT_EQ(g->foremost_search.latest_reach(1), c.last_reach_of_1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForemostEarlyStop,
    ::testing::Values(
        StopCase{"LaterStepsNotRun", "3 3 3\n0 1 1 0\n0 2 2 0\n0 1 3 0\n", 1, 1, 0},
        StopCase{"RestOfPhaseANotRun", "3 3 3\n0 1 1 0\n0 2 2 0\n0 1 2 0\n", 1, 1, 0},
        StopCase{"ParallelEdgeAfterLastReach", "2 2 2\n0 1 1 0\n0 1 1 0\n", 1, 1, 0},
        // Control: with vertex 2 unreachable the same edges are all used.
        StopCase{"NoStopWhileAVertexIsLeft", "3 3 3\n0 1 1 0\n2 2 2 0\n0 1 3 0\n", 2, 3, 1}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST(Foremost, StopMidBreadthFirstStepLeavesLastVertexUnregistered) {
  // 2 is the last vertex, reached at 1 through 1; its edge at 2 is never
  // registered and step 2 does not run.
  std::unique_ptr<TestRun> g = load("3 3 3\n0 1 1 0\n1 2 1 0\n2 0 2 0\n", true);
  g->run_algo1(0);
  EXPECT_EQ(arrivals(*g), (std::vector<long long>{1, 1, 1}));
  EXPECT_TRUE(g->predecessor[0].empty());
}

TEST(Foremost, ResetBetweenRuns) {
  std::unique_ptr<TestRun> g = load("3 3 3\n0 1 1 0\n1 2 2 0\n2 0 3 0\n", true, 0);
  g->run_algo1(0);
  EXPECT_EQ(arrivals(*g), (std::vector<long long>{1, 1, infinity}));
  g->run_algo1(1);
  EXPECT_EQ(arrivals(*g), (std::vector<long long>{infinity, 2, 2}));
  EXPECT_TRUE(g->predecessor[1].empty());
  g->run_algo1(0);
  EXPECT_EQ(arrivals(*g), (std::vector<long long>{1, 1, infinity}));
  EXPECT_EQ(g->run_time.size(), 3u);
}

// ---- The binary against the exhaustive search ---------------------------

// Runs foremost from every vertex (one process, sources in a scrambled order
// with a repeat, so the per-run reset is exercised too) and compares every
// vertex but the source with the exhaustive search.
void compare_with_brute_force(unsigned seed) {
  std::mt19937 rng(seed);
  brute::GraphOptions o;
  o.negative_times = seed % 3 == 0;
  o.auxiliary = seed % 4 == 1;
  o.time_hi = seed % 2 == 0 ? 3 : 8;
  o.max_vertices = seed % 5 == 0 ? 3 : 5;
  o.max_edges = seed % 5 == 0 ? 6 : 10;
  o.self_loop_percent = seed % 7 == 0 ? 40 : 10;
  o.parallel_percent = seed % 6 == 0 ? 50 : 15;
  brute::Graph g = brute::random_graph(rng, o);
  const brute::DwellKind kinds[] = {brute::DwellKind::zero, brute::DwellKind::small,
                                    brute::DwellKind::unbounded, brute::DwellKind::mixed};
  const bool one_number = seed % 5 == 3;  // -b instead of a dwell-time file
  std::vector<std::string> args{"-e", testutil::write_file("g.txt", brute::edge_file_text(g)),
                                "-a", "foremost", "--print"};
  if (one_number) {
    const long long b = std::uniform_int_distribution<int>(0, 3)(rng);
    for (int i = 0; i < g.V; ++i) g.dwell[static_cast<std::size_t>(i)] = i < g.original_V ? b : brute::unbounded;
    args.insert(args.end(), {"-b", std::to_string(b)});
  } else {
    g.dwell = brute::random_dwell(rng, g.V, kinds[seed % 4]);
    args.insert(args.end(), {"-n", testutil::write_file("d.txt", brute::dwell_file_text(g))});
  }
  if (seed % 2 == 1) args.push_back("-p");

  std::vector<int> sources;
  for (int s = 0; s < g.V; ++s) sources.push_back(s);
  std::shuffle(sources.begin(), sources.end(), rng);
  sources.push_back(sources.front());
  std::ostringstream list;
  for (int s : sources) list << s << '\n';
  args.insert(args.end(), {"-f", testutil::write_file("s.txt", list.str())});

  testutil::RunResult r = testutil::run_lindrak(args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<brute::OptLine> got = brute::parse_opt_lines(r.out);
  ASSERT_EQ(got.size(), sources.size() * static_cast<std::size_t>(g.original_V))
      << brute::describe(g) << r.out;
  std::size_t k = 0;
  for (int s : sources) {
    std::vector<std::optional<long long>> want = brute::foremost(g, s);
    for (int i = 0; i < g.original_V; ++i, ++k) {
      ASSERT_EQ(got[k].i, i);
      if (i == s) continue;
      const std::optional<long long>& w = want[static_cast<std::size_t>(i)];
      EXPECT_EQ(got[k].value, w ? *w : brute::unreached)
          << "seed " << seed << ", source " << s << ", vertex " << i << "\n"
          << brute::describe(g);
    }
  }
}

TEST(ForemostBruteForce, RandomGraphsAllSources) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    compare_with_brute_force(seed);
    if (::testing::Test::HasFailure()) break;  // one graph's report is enough
  }
}

// A single -s run per graph, as the documented command line does.
TEST(ForemostBruteForce, RandomGraphsSingleSource) {
  for (unsigned seed = 1000; seed < 1150; ++seed) {
    std::mt19937 rng(seed);
    brute::GraphOptions o;
    o.negative_times = seed % 2 == 0;
    o.time_hi = 4;
    brute::Graph g = brute::random_graph(rng, o);
    g.dwell = brute::random_dwell(rng, g.V, brute::DwellKind::mixed);
    const int s = std::uniform_int_distribution<int>(0, g.V - 1)(rng);
    testutil::RunResult r = testutil::run_lindrak(
        {"-e", testutil::write_file("g.txt", brute::edge_file_text(g)), "-a", "foremost", "-s",
         std::to_string(s), "-n", testutil::write_file("d.txt", brute::dwell_file_text(g)),
         "--print"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<long long> got = brute::opt_values(r.out, g.V);
    std::vector<std::optional<long long>> want = brute::foremost(g, s);
    for (int i = 0; i < g.V; ++i) {
      if (i == s) continue;
      const std::optional<long long>& w = want[static_cast<std::size_t>(i)];
      ASSERT_EQ(got[static_cast<std::size_t>(i)], w ? *w : brute::unreached)
          << "seed " << seed << ", source " << s << ", vertex " << i << "\n"
          << brute::describe(g);
    }
  }
}

}  // namespace
