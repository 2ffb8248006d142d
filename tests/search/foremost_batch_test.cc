// The batched foremost search against the single search and the exhaustive
// search on random graphs: every source's arrival times and visited count,
// and the per-vertex tally, for batches of every width (full or not), with
// one bit or one deadline per source, and sources repeated or reaching
// nothing. CI runs a few hundred graphs; many more run with
//   lindrak_tests --gtest_also_run_disabled_tests --gtest_filter='*ManyRandomBatches*'
// (LINDRAK_BATCH_GRAPHS sets how many; default 5000).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference/brute_force.h"
#include "search/foremost_batch.h"
#include "support/test_graph.h"
#include "support/test_util.h"

namespace {

enum class Bounds { zero, small, unbounded, mixed, span, huge, negative };
constexpr int bound_kinds = 7;

std::vector<long long> bounds_for(std::mt19937& rng, int V, Bounds kind, int span) {
  auto draw = [&](long long lo, long long hi) { return std::uniform_int_distribution<long long>(lo, hi)(rng); };
  std::vector<long long> d(static_cast<std::size_t>(V));
  for (long long& x : d) {
    switch (kind) {
      case Bounds::zero: x = 0; break;
      case Bounds::small: x = draw(0, 3); break;
      case Bounds::unbounded: x = brute::unbounded; break;
      case Bounds::mixed: x = std::vector<long long>{0, 1, 2, brute::unbounded}[draw(0, 3)]; break;
      // Around the time span, where bits and deadlines part.
      case Bounds::span: x = std::max<long long>(0, span + draw(-1, 1)); break;
      case Bounds::huge: x = std::vector<long long>{LLONG_MAX, 1LL << 40, 4294967295LL, 1}[draw(0, 3)]; break;
      case Bounds::negative: x = draw(0, 2) == 0 ? draw(-3, -1) : draw(0, 3); break;
    }
  }
  return d;
}

struct Shape {
  const char* name;
  brute::GraphOptions options;
  bool with_brute_force;
};

std::vector<Shape> shapes() {
  std::vector<Shape> s;
  brute::GraphOptions tiny;
  tiny.min_vertices = 1;
  tiny.max_vertices = 5;
  tiny.max_edges = 9;
  s.push_back({"tiny", tiny, true});
  brute::GraphOptions aux = tiny;
  aux.auxiliary = true;
  aux.negative_times = true;
  s.push_back({"auxiliary", aux, true});
  brute::GraphOptions chains;  // few steps: long chains within one step
  chains.min_vertices = 2;
  chains.max_vertices = 8;
  chains.max_edges = 40;
  chains.time_hi = 2;
  chains.self_loop_percent = 15;
  chains.parallel_percent = 25;
  s.push_back({"chains", chains, false});
  brute::GraphOptions mid = chains;
  mid.max_vertices = 12;
  mid.max_edges = 60;
  mid.time_hi = 8;
  s.push_back({"mid", mid, false});
  brute::GraphOptions wide = mid;
  wide.max_vertices = 70;
  wide.max_edges = 300;
  wide.time_hi = 30;
  s.push_back({"wide", wide, false});
  return s;
}

// One random batch over `run`'s graph: its sources run one by one and as a
// batch of `width` (split into batches of at most the widest). Returns the
// failures.
int check_batches(std::mt19937& rng, testgraph::TestRun& run, const brute::Graph& bg, bool brute_ok,
                  const std::string& where, bool force_deadlines, ForemostBatch::Vectors vectors) {
  const int V = run.Graph::V;
  const int n_in = run.Graph::original_V;
  std::vector<int> sources;
  const int width = 1 + static_cast<int>(rng() % ForemostBatch::max_lanes);
  const int count = width + static_cast<int>(rng() % 3 == 0 ? rng() % 70 : 0);
  for (int k = 0; k < count; ++k) sources.push_back(static_cast<int>(rng() % static_cast<unsigned>(V)));

  // The single search, source by source, and its tally.
  std::vector<std::vector<long long>> want;
  std::vector<int> want_visited;
  ReachTally want_tally;
  want_tally.size_for(static_cast<std::size_t>(n_in));
  for (int src : sources) {
    run.run_algo1(src);
    want.emplace_back(run.values.begin(), run.values.begin() + n_in);
    want_visited.push_back(run.Workspace::count_visited());
    want_tally.add_source(want.back().data(), want.back().size());
  }

  ForemostBatch batch;
  batch.force_deadlines = force_deadlines;
  batch.vectors = vectors;
  ReachTally tally;
  tally.size_for(static_cast<std::size_t>(n_in));
  std::vector<std::vector<long long>> got(sources.size(), std::vector<long long>(static_cast<std::size_t>(n_in), infinity));
  std::vector<int> got_visited(sources.size());
  for (std::size_t first = 0; first < sources.size(); first += static_cast<std::size_t>(width)) {
    const std::size_t end = std::min(sources.size(), first + static_cast<std::size_t>(width));
    std::vector<BatchLane> lanes(end - first);
    for (std::size_t l = 0; l < lanes.size(); ++l) {
      lanes[l].source = sources[first + l];
      // Some lanes keep no arrivals: the others' must not depend on it.
      lanes[l].arrival = rng() % 5 == 0 ? nullptr : got[first + l].data();
    }
    batch.run(run.time_major, run.dwell_time, n_in, lanes.data(), lanes.size(), &tally);
    for (std::size_t l = 0; l < lanes.size(); ++l) {
      got_visited[first + l] = lanes[l].visited;
      if (lanes[l].arrival == nullptr) got[first + l] = want[first + l];  // nothing to compare
    }
  }

  int failures = 0;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    std::ostringstream at;
    at << where << " width " << width << " deadlines " << force_deadlines << " vectors "
       << static_cast<int>(vectors) << " lane " << k << " source "
       << sources[k] << "\n";
    const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    EXPECT_EQ(got[k], want[k]) << at.str() << brute::describe(bg);
    EXPECT_EQ(got_visited[k], want_visited[k]) << at.str() << brute::describe(bg);
    if (brute_ok) {
      const std::vector<std::optional<long long>> best = brute::foremost(bg, sources[k]);
      for (int v = 0; v < n_in; ++v) {
        if (v == sources[k]) continue;
        EXPECT_EQ(got[k][static_cast<std::size_t>(v)], best[static_cast<std::size_t>(v)].value_or(brute::unreached))
            << at.str() << "vertex " << v << "\n" << brute::describe(bg);
      }
    }
    const int after = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    if (after != before && ++failures > 3) return failures;
  }
  EXPECT_EQ(tally.sources, want_tally.sources) << where;
  EXPECT_EQ(tally.least, want_tally.least) << where;
  EXPECT_EQ(tally.greatest, want_tally.greatest) << where;
  EXPECT_TRUE(tally.sum == want_tally.sum) << where;
  return failures;
}

int check_graph(std::mt19937& rng, const Shape& shape, int index) {
  brute::Graph bg = brute::random_graph(rng, shape.options);
  const Bounds kind = static_cast<Bounds>(rng() % bound_kinds);
  const int span = bg.edges.back().t - bg.edges.front().t;
  bg.dwell = bounds_for(rng, bg.V, kind, span);
  auto run = std::make_unique<testgraph::TestRun>();
  run->read_input(testutil::write_file("g.txt", brute::edge_file_text(bg)), false, false);
  run->dwell_time = bg.dwell;
  const bool applies = ForemostBatch::applies(run->time_major, run->dwell_time, false);
  EXPECT_EQ(applies, kind != Bounds::negative ||
                         std::all_of(bg.dwell.begin(), bg.dwell.end(), [](long long d) { return d >= 0; }));
  if (!applies) return 0;
  std::ostringstream where;
  where << shape.name << " graph " << index << " bounds " << static_cast<int>(kind);
  int failures = 0;
  using Vectors = ForemostBatch::Vectors;
  struct Form {
    bool deadlines;
    Vectors vectors;
  };
  for (const Form f : {Form{false, Vectors::avx512}, Form{true, Vectors::avx512}, Form{true, Vectors::avx2},
                       Form{true, Vectors::plain}})
    failures += check_batches(rng, *run, bg, shape.with_brute_force, where.str(), f.deadlines, f.vectors);
  return failures;
}

// Graphs of every shape in turn until the first that fails.
int failures_in(int graphs, unsigned seed) {
  std::mt19937 rng(seed);
  const std::vector<Shape> each = shapes();
  int k = 0;
  while (k < graphs && check_graph(rng, each[static_cast<std::size_t>(k) % each.size()], k) == 0) ++k;
  return graphs - k;
}

TEST(ForemostBatch, RandomGraphs) { EXPECT_EQ(failures_in(300, 5), 0); }

TEST(ForemostBatch, DISABLED_ManyRandomBatches) {
  const int graphs = testutil::env_int("LINDRAK_BATCH_GRAPHS", 5000);
  EXPECT_EQ(failures_in(graphs, static_cast<unsigned>(testutil::env_int("LINDRAK_BATCH_SEED", 2027))), 0);
  std::cout << "random graphs compared: " << graphs << '\n';
}

// A graph whose state does not fit one batch's reuse: a second graph on the
// same search object, larger, then smaller, gives the same results as a
// fresh one.
TEST(ForemostBatch, ReusedAcrossGraphs) {
  std::mt19937 rng(9);
  ForemostBatch batch;
  for (const int max_v : {20, 60, 8}) {
    brute::GraphOptions o;
    o.min_vertices = max_v / 2;
    o.max_vertices = max_v;
    o.max_edges = 5 * max_v;
    o.time_hi = 10;
    const brute::Graph bg = brute::random_graph(rng, o);
    auto run = std::make_unique<testgraph::TestRun>();
    run->read_input(testutil::write_file("g.txt", brute::edge_file_text(bg)), false, false);
    for (const long long b : {2LL, static_cast<long long>(brute::unbounded)}) {
      run->dwell_time.assign(static_cast<std::size_t>(bg.V), b);
      const int n = std::min(bg.V, 40);
      std::vector<std::vector<long long>> got(static_cast<std::size_t>(n),
                                              std::vector<long long>(static_cast<std::size_t>(bg.original_V), infinity));
      std::vector<BatchLane> lanes(static_cast<std::size_t>(n));
      for (int l = 0; l < n; ++l) lanes[static_cast<std::size_t>(l)] = BatchLane{l, got[static_cast<std::size_t>(l)].data(), 0};
      batch.run(run->time_major, run->dwell_time, bg.original_V, lanes.data(), lanes.size());
      for (int l = 0; l < n; ++l) {
        run->run_algo1(l);
        EXPECT_EQ(got[static_cast<std::size_t>(l)],
                  std::vector<long long>(run->values.begin(), run->values.begin() + bg.original_V))
            << "graph of " << bg.V << " bound " << b << " source " << l;
        EXPECT_EQ(lanes[static_cast<std::size_t>(l)].visited, run->Workspace::count_visited());
      }
    }
  }
}

}  // namespace
