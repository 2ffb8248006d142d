// The foremost search under strict walks and time windows, in every way it
// finds a step's leaving vertices (wake-up entries, scans plainly or in
// chunks, both in turn, as where the state leaves the cache) and with and without records,
// against the brute force's walk models: the command-line tests meet only
// the ways their small graphs choose.
//
// The DISABLED_ suite runs thousands of graphs:
//   build/lindrak_tests --gtest_also_run_disabled_tests --gtest_filter='ForemostModels*Many*'
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference/brute_force.h"
#include "support/test_graph.h"
#include "support/test_util.h"

namespace {

// Strict, a window, or both, by index; windows with either end or both.
WalkModel model_for(std::mt19937& rng, int index, int time_hi) {
  WalkModel m;
  const int kind = index % 3;
  m.strict = kind != 1;
  if (kind != 0) {
    std::uniform_int_distribution<int> time(-1, time_hi + 1);
    int a = time(rng), b = time(rng);
    if (a > b) std::swap(a, b);
    const int ends = (index / 3) % 3;
    if (ends != 2) m.from = a;
    if (ends != 1) m.until = b;
  }
  return m;
}

brute::WalkModel brute_model(const WalkModel& m) {
  brute::WalkModel b;
  b.strict = m.strict;
  if (m.from != WalkModel{}.from) b.from = m.from;
  if (m.until != WalkModel{}.until) b.until = m.until;
  return b;
}

// The number of disagreements on graph `index` (reported as failures).
int check_graph(std::mt19937& rng, int index) {
  brute::GraphOptions o;
  o.max_vertices = index % 2 == 0 ? 6 : 4;
  o.max_edges = index % 2 == 0 ? 12 : 14;
  o.time_hi = 3 + index % 6;
  o.auxiliary = index % 3 == 1;
  o.self_loop_percent = 15;
  o.parallel_percent = 25;
  brute::Graph bg = brute::random_graph(rng, o);
  const brute::DwellKind kinds[] = {brute::DwellKind::zero, brute::DwellKind::small,
                                    brute::DwellKind::unbounded, brute::DwellKind::mixed};
  bg.dwell = brute::random_dwell(rng, bg.V, kinds[(index / 2) % 4]);
  const WalkModel model = model_for(rng, index, o.time_hi);
  const std::string text = brute::edge_file_text(bg);
  int failures = 0;
  for (const bool records : {false, true}) {
    auto g = std::make_unique<testgraph::TestRun>();
    g->read_input(testutil::write_file("g.txt", text), false, records);
    g->dwell_time = bg.dwell;
    g->model = model;
    using Mode = ForemostSearch::Mode;
    for (const Mode mode : {Mode::adaptive, Mode::entries, Mode::scan, Mode::scan_plain, Mode::scan_chunked,
                            Mode::alternate, Mode::alternate_without_log}) {
      for (const bool large : {false, true}) {
        g->foremost_search.mode = mode;
        g->foremost_search.as_if_large = large;
        for (int source = 0; source < bg.V; ++source) {
          g->run_algo1(source);
          const std::vector<std::optional<long long>> best =
              brute::foremost(bg, source, brute_model(model));
          for (int v = 0; v < bg.V; ++v) {
            if (v == source) continue;
            const long long want = best[static_cast<std::size_t>(v)].value_or(brute::unreached);
            if (g->values[static_cast<std::size_t>(v)] == want) continue;
            ADD_FAILURE() << "graph " << index << ", source " << source << ", vertex " << v << ": "
                          << g->values[static_cast<std::size_t>(v)] << ", exhaustive " << want
                          << "; records " << records << ", mode " << static_cast<int>(mode)
                          << ", as if large " << large << ", strict " << model.strict << ", from "
                          << model.from << ", until " << model.until << "\n"
                          << brute::describe(bg);
            if (++failures > 3) return failures;
          }
        }
      }
    }
  }
  return failures;
}

int run_graphs(int count, unsigned seed) {
  std::mt19937 rng(seed);
  int failures = 0;
  for (int k = 0; k < count && failures == 0; ++k) failures += check_graph(rng, k);
  return failures;
}

TEST(ForemostModels, EveryWayOfLeavingOnRandomGraphs) { EXPECT_EQ(run_graphs(300, 28), 0); }

TEST(ForemostModels, DISABLED_EveryWayOfLeavingOnManyRandomGraphs) {
  EXPECT_EQ(run_graphs(testutil::env_int("LINDRAK_MODEL_GRAPHS", 5000), 2027), 0);
}

}  // namespace

namespace {
// Steps of hundreds of edges, so that the scan's chunks split a step: every
// way of scanning against waking entries only.
int check_crowded(std::mt19937& rng, int index) {
  brute::GraphOptions o;
  o.min_vertices = 10;
  o.max_vertices = 10 + index % 50;
  o.min_edges = 300;
  o.max_edges = 900;
  o.time_hi = 1 + index % 3;
  o.auxiliary = index % 3 == 1;
  o.self_loop_percent = 5;
  o.parallel_percent = 10;
  brute::Graph bg = brute::random_graph(rng, o);
  const brute::DwellKind kinds[] = {brute::DwellKind::zero, brute::DwellKind::small,
                                    brute::DwellKind::unbounded, brute::DwellKind::mixed};
  bg.dwell = brute::random_dwell(rng, bg.V, kinds[(index / 2) % 4]);
  WalkModel model = model_for(rng, index, o.time_hi);
  const std::string text = brute::edge_file_text(bg);
  int failures = 0;
  auto g = std::make_unique<testgraph::TestRun>();
  g->read_input(testutil::write_file("g.txt", text), false, false);
  g->dwell_time = bg.dwell;
  g->model = model;
  using Mode = ForemostSearch::Mode;
  for (int source = 0; source < bg.V; ++source) {
    g->foremost_search.mode = Mode::entries;
    g->foremost_search.as_if_large = false;
    g->run_algo1(source);
    const std::vector<long long> want = g->values;
    for (const Mode mode : {Mode::adaptive, Mode::scan, Mode::scan_plain, Mode::scan_chunked,
                            Mode::alternate, Mode::alternate_without_log}) {
      for (const bool large : {false, true}) {
        g->foremost_search.mode = mode;
        g->foremost_search.as_if_large = large;
        g->run_algo1(source);
        if (g->values == want) continue;
        ADD_FAILURE() << "crowded graph " << index << ", source " << source << ", mode "
                      << static_cast<int>(mode) << ", large " << large << ", strict " << model.strict
                      << ", from " << model.from << ", until " << model.until << "\n"
                      << brute::describe(bg);
        if (++failures > 3) return failures;
      }
    }
  }
  return failures;
}
}  // namespace

TEST(ForemostModels, CrowdedStepsEveryWay) {
  std::mt19937 rng(99);
  int failures = 0;
  for (int k = 0; k < testutil::env_int("LINDRAK_CROWDED", 200) && failures == 0; ++k)
    failures += check_crowded(rng, k);
  EXPECT_EQ(failures, 0);
}
