// In-process: the per-source text and results that the threads hand to the
// writer, against what one workspace on one thread gives.
#include "runs/source_runs.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "reference/brute_force.h"
#include "search/criteria.h"
#include "graph/graph.h"
#include "search/workspace.h"
#include "support/test_util.h"

namespace {

TEST(SourceText, OptimumLinesOfTheInputVertices) {
  Graph g;
  g.read_input(testutil::write_file("g.txt", "4 1 3\n0 1 0 0\n"), false, false);
  Workspace w(g);
  w.values = {0, -2147483647, 9000000000LL, 5};  // vertex 3 is auxiliary
  std::string text = "before\n";
  append_optimum_values(text, w);
  EXPECT_EQ(text, "before\ni: 0 opt: 0\ni: 1 opt: -2147483647\ni: 2 opt: 9000000000\n");
}

struct Collected {
  std::vector<std::size_t> order;
  std::vector<SourceOutput> outputs;
  bool on_caller = true;
};

Collected run_all(const Graph& g, SourceRunSettings s, unsigned threads) {
  s.threads = threads;
  Collected c;
  const std::thread::id caller = std::this_thread::get_id();
  run_sources(g, s, [&](std::size_t index, SourceOutput& o) {
    c.on_caller = c.on_caller && std::this_thread::get_id() == caller;
    c.order.push_back(index);
    c.outputs.push_back(o);
  });
  return c;
}

class SourceRunsOnThreads : public ::testing::TestWithParam<const char*> {};

TEST_P(SourceRunsOnThreads, GiveEverySourceInOrderAsOneWorkspaceDoes) {
  const Criterion* c = find_criterion(GetParam());
  ASSERT_NE(c, nullptr);
  std::mt19937 rng(4242);
  brute::GraphOptions o;
  o.min_vertices = o.max_vertices = 25;
  o.min_edges = o.max_edges = 160;
  o.time_hi = 30;
  const brute::Graph bg = brute::random_graph(rng, o);
  Weights weights;
  Graph g;
  g.read_input(testutil::write_file("g.txt", brute::edge_file_text(bg)), false, true,
               CostPlan{c, &weights});
  g.dwell_for_number(3);
  for (int k = 0; k < 60; ++k) g.sources.push_back((k * 7) % g.V);

  SourceRunSettings s;
  s.criterion = c;
  s.weights = weights;
  s.print = true;
  s.backtracking = true;
  s.keep_values = true;

  // The reference: every source on one workspace, one after another.
  Workspace w(g);
  w.set_criterion(*c, weights);
  std::vector<SourceOutput> expected;
  for (int source : g.sources) expected.push_back(run_one_source(w, s, source));

  for (unsigned threads : {1u, 2u, 7u}) {
    const Collected got = run_all(g, s, threads);
    EXPECT_TRUE(got.on_caller);
    ASSERT_EQ(got.outputs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(got.order[i], i);
      const SourceOutput& a = got.outputs[i];
      const SourceOutput& b = expected[i];
      EXPECT_EQ(a.text, b.text) << "source " << i << ", " << threads << " threads";
      EXPECT_EQ(a.values, b.values);
      EXPECT_EQ(a.result.source, g.sources[i]);
      EXPECT_EQ(a.result.ran, b.result.ran);
      EXPECT_EQ(a.result.visited, b.result.visited);
      EXPECT_EQ(a.result.cycles, b.result.cycles);
      EXPECT_EQ(a.result.walk_times.size(), b.result.walk_times.size());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Criteria, SourceRunsOnThreads,
                         ::testing::Values("foremost", "fastest", "cheapest", "minwait"));

TEST(SourceRuns, KeptValuesAreThePrintedOnes) {
  Graph g;
  g.read_input(testutil::write_file("g.txt", "4 3 3\n0 1 2 0\n1 2 4 0\n2 3 5 0\n"), false, false);
  g.dwell_for_number(infinity);
  g.sources = {0, 1, 3};
  SourceRunSettings s;
  s.criterion = find_criterion("foremost");
  s.keep_values = true;
  s.print = true;
  const Collected got = run_all(g, s, 3);
  ASSERT_EQ(got.outputs.size(), 3u);
  EXPECT_EQ(got.outputs[0].values, (std::vector<long long>{2, 2, 4}));
  EXPECT_EQ(got.outputs[1].values, (std::vector<long long>{infinity, 4, 4}));
  EXPECT_EQ(got.outputs[2].values, (std::vector<long long>{infinity, infinity, infinity}));
  EXPECT_EQ(got.outputs[1].text, "i: 0 opt: 2147483647\ni: 1 opt: 4\ni: 2 opt: 4\n");
  // Without the request nothing is copied.
  s.keep_values = false;
  EXPECT_TRUE(run_all(g, s, 2).outputs[0].values.empty());
}

// With one thread a source's text goes out while it grows; with several it
// is held whole. Either way the bytes and their order are those of the
// sources one after another. The star's optimum lines (about 1.7 MB per
// source) and walks exceed what is held back.
TEST(SourceRuns, TextGoesOutAsItGrowsOnOneThreadOnly) {
  const int n = 100000;
  std::string edges = std::to_string(n) + " " + std::to_string(2 * (n - 1)) + " " +
                      std::to_string(n) + "\n";
  for (int v = 1; v < n; ++v) edges += "0 " + std::to_string(v) + " 1 0\n";
  for (int v = 1; v < n; ++v) edges += std::to_string(v) + " 0 2 0\n";
  Graph g;
  g.read_input(testutil::write_file("star.txt", edges), false, true);
  g.dwell_for_number(infinity);
  g.sources = {0, 5};
  SourceRunSettings s;
  s.criterion = find_criterion("foremost");
  s.print = true;
  s.backtracking = true;

  Workspace w(g);
  w.set_criterion(*s.criterion, s.weights);
  std::string expected;
  for (int source : g.sources) expected += run_one_source(w, s, source).text;

  for (unsigned threads : {1u, 3u}) {
    std::ostringstream out;
    s.text_out = &out;
    s.threads = threads;
    std::vector<std::size_t> streamed_before;  // bytes out when each source arrives
    run_sources(g, s, [&](std::size_t, SourceOutput& o) {
      streamed_before.push_back(out.str().size());
      out << o.text;
    });
    EXPECT_EQ(out.str(), expected) << threads << " threads";
    ASSERT_EQ(streamed_before.size(), 2u);
    if (threads == 1)
      EXPECT_GT(streamed_before[0], std::size_t{1} << 20);
    else
      EXPECT_EQ(streamed_before[0], 0u);
  }
}

}  // namespace
