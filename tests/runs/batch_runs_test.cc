// In-process: foremost runs of several sources go in batches, and what the
// batches hand to the writer, source by source, is what one workspace gives
// running the sources one after another (search times aside).
#include "runs/batch_runs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "reference/brute_force.h"
#include "search/criteria.h"
#include "graph/graph.h"
#include "search/workspace.h"
#include "runs/threads.h"
#include "support/test_util.h"
#include "util/tuning.h"

namespace {

struct BoundCase {
  const char* name;
  long long bound;  // for every vertex, or -1: one per vertex, drawn
};

class BatchRuns : public ::testing::TestWithParam<BoundCase> {};

// A random graph of V vertices and E edges read for foremost.
void read_random_graph(Graph& g, std::mt19937& rng, int V, int E, int time_hi, bool auxiliary,
                       const Weights& weights) {
  brute::GraphOptions o;
  o.min_vertices = o.max_vertices = V;
  o.min_edges = o.max_edges = E;
  o.time_hi = time_hi;
  o.auxiliary = auxiliary;
  const brute::Graph bg = brute::random_graph(rng, o);
  g.read_input(testutil::write_file("g.txt", brute::edge_file_text(bg)), false, false,
               CostPlan{find_criterion("foremost"), &weights});
}

TEST_P(BatchRuns, HandOverEverySourceAsOneWorkspaceGivesIt) {
  std::mt19937 rng(77);
  const Criterion* foremost = find_criterion("foremost");
  Weights weights;
  Graph g;
  read_random_graph(g, rng, 40, 200, 25, true, weights);
  if (GetParam().bound >= 0) {
    g.dwell_for_number(static_cast<int>(GetParam().bound));
  } else {
    g.dwell_time.assign(static_cast<std::size_t>(g.V), 0);
    for (long long& d : g.dwell_time) d = std::vector<long long>{0, 1, 4, infinity}[rng() % 4];
  }
  // More sources than two batches hold, the last batch not full; repeats,
  // and every vertex, those without out-edges too.
  for (int k = 0; k < 2 * static_cast<int>(batch_width) + 17; ++k) g.sources.push_back(k % g.V);

  SourceRunSettings s;
  s.criterion = foremost;
  s.weights = weights;
  ASSERT_TRUE(runs_in_batches(g, s));
  Workspace w(g);
  w.set_criterion(*foremost, weights);
  for (const bool kept : {false, true}) {
    s.print = kept;
    s.keep_values = kept;
    std::vector<SourceOutput> expected;
    for (int source : g.sources) expected.push_back(run_one_source(w, s, source));
    // The run as a whole (its first sources measure which way pays), and
    // batches over all sources and over a part that starts mid-list.
    const std::size_t n = g.sources.size();
    const std::size_t ranges[][2] = {{0, n}, {0, n}, {3, n - 5}};
    for (const unsigned threads : {1u, 2u, 7u, 15u}) {
      s.threads = threads;
      for (std::size_t r = 0; r < 3; ++r) {
        const std::size_t begin = ranges[r][0];
        const std::size_t end = ranges[r][1];
        std::vector<SourceOutput> got;
        std::vector<std::size_t> order;
        const SourceFinished keep = [&](std::size_t index, SourceOutput& out) {
          order.push_back(index);
          got.push_back(out);
        };
        if (r == 0)
          run_sources(g, s, keep);
        else
          run_source_batches(g, s, keep, begin, end);
        ASSERT_EQ(got.size(), end - begin);
        for (std::size_t k = 0; k < got.size(); ++k) {
          const std::size_t i = begin + k;
          EXPECT_EQ(order[k], i);
          EXPECT_EQ(got[k].text, expected[i].text) << "source " << i << ", " << threads << " threads";
          EXPECT_EQ(got[k].values, expected[i].values) << "source " << i;
          EXPECT_EQ(got[k].result.source, g.sources[i]);
          EXPECT_TRUE(got[k].result.ran);
          EXPECT_EQ(got[k].result.visited, expected[i].result.visited) << "source " << i;
          // A share of the batch's time, or one source's, at the timer's precision.
          EXPECT_EQ(got[k].result.run_time, static_cast<float>(got[k].result.run_time));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bounds, BatchRuns,
                         ::testing::Values(BoundCase{"unbounded", infinity}, BoundCase{"three", 3},
                                           BoundCase{"zero", 0}, BoundCase{"per_vertex", -1}),
                         [](const ::testing::TestParamInfo<BoundCase>& p) { return std::string(p.param.name); });

TEST(BatchRuns, OnlyForemostWithoutRecordsOverSeveralSources) {
  Graph g;
  g.read_input(testutil::write_file("g.txt", "3 2 3\n0 1 2 0\n1 2 4 0\n"), false, false);
  g.dwell_for_number(5);
  g.sources = {0, 1};
  SourceRunSettings s;
  s.criterion = find_criterion("foremost");
  EXPECT_TRUE(runs_in_batches(g, s));
  s.backtracking = true;
  EXPECT_FALSE(runs_in_batches(g, s));
  s.backtracking = false;
  g.sources = {0};
  EXPECT_FALSE(runs_in_batches(g, s));
  g.sources = {0, 1};
  g.dwell_time[1] = -1;  // where the single search's exact form runs
  EXPECT_FALSE(runs_in_batches(g, s));
  g.dwell_time[1] = 5;
  s.criterion = find_criterion("fastest");
  EXPECT_FALSE(runs_in_batches(g, s));
  s.criterion = nullptr;  // algo1
  EXPECT_FALSE(runs_in_batches(g, s));
}

TEST(BatchRuns, BatchesNarrowWhereEverySourcesValuesAreKept) {
  Graph g;
  g.original_V = 4 << 20;  // 32 MB of values per source
  SourceRunSettings s;
  EXPECT_EQ(sources_per_batch(g, s), batch_width);
  s.keep_values = true;
  EXPECT_EQ(sources_per_batch(g, s), batch_value_bytes / (std::size_t{32} << 20));
  g.original_V = 1 << 30;
  EXPECT_EQ(sources_per_batch(g, s), 1u);
  g.original_V = 10;
  s.keep_values = false;
  s.print = true;
  EXPECT_EQ(sources_per_batch(g, s), batch_width);
  s.batch_width = 8;  // the probe batch that weighs batches against single searches
  EXPECT_EQ(sources_per_batch(g, s), 8u);
  s.batch_width = 1000;
  EXPECT_EQ(sources_per_batch(g, s), batch_width);
}

// Few sources against many threads: the probe's jobs may be all there is,
// or leave a rest narrowed to a batch per thread.
TEST(BatchRuns, FewSourcesOnManyThreadsAsOneWorkspaceGivesThem) {
  std::mt19937 rng(78);
  const Criterion* foremost = find_criterion("foremost");
  Weights weights;
  Graph g;
  read_random_graph(g, rng, 30, 150, 20, false, weights);
  g.dwell_for_number(4);
  SourceRunSettings s;
  s.criterion = foremost;
  s.weights = weights;
  s.print = true;
  Workspace w(g);
  w.set_criterion(*foremost, weights);
  for (const std::size_t n : {2u, 5u, 9u, 10u, 23u, 64u, 100u}) {
    g.sources.clear();
    for (std::size_t k = 0; k < n; ++k) g.sources.push_back(static_cast<int>((k * 7) % 30));
    std::vector<std::string> expected;
    ReachTally expected_tally;
    expected_tally.size_for(static_cast<std::size_t>(g.original_V));
    for (int source : g.sources) {
      SourceRunSettings keep = s;
      keep.keep_values = true;
      SourceOutput o = run_one_source(w, keep, source);
      expected.push_back(o.text);
      expected_tally.add_source(o.values.data(), o.values.size());
    }
    for (const unsigned threads : {1u, 3u, 8u, 15u}) {
      s.threads = threads;
      // Sources run alone and batches may share the run: both add to the
      // tally (--per-vertex) while the threads run.
      ReachTally tally;
      tally.size_for(static_cast<std::size_t>(g.original_V));
      s.per_vertex = &tally;
      std::vector<std::string> got;
      run_sources(g, s, [&](std::size_t index, SourceOutput& out) {
        EXPECT_EQ(index, got.size());
        got.push_back(out.text);
      });
      s.per_vertex = nullptr;
      EXPECT_EQ(got, expected) << n << " sources, " << threads << " threads";
      EXPECT_EQ(tally.sources, expected_tally.sources) << n << " sources, " << threads << " threads";
      EXPECT_TRUE(tally.sum == expected_tally.sum) << n << " sources, " << threads << " threads";
      EXPECT_EQ(tally.least, expected_tally.least);
      EXPECT_EQ(tally.greatest, expected_tally.greatest);
    }
  }
}

TEST(BatchRuns, FewBatchesAreHalvedUntilEachThreadHasOne) {
  struct Case {
    std::size_t sources;
    unsigned threads;
    std::size_t widest, width;
  };
  const Case cases[] = {
      {2000, 8, 64, 64},  // more full batches than threads
      {512, 8, 64, 64},   {511, 8, 64, 64}, {300, 8, 64, 64}, {256, 8, 64, 32}, {200, 8, 64, 32},
      {100, 8, 64, 16},   {64, 8, 64, 8},   {55, 8, 64, 8},   {7, 8, 64, 8},    {64, 2, 64, 32},
      {64, 1, 64, 64},    {20, 4, 64, 8},   {5, 4, 6, 6},     // values kept: already narrow
      {64, 8, 8, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(split_batch_width(c.sources, c.threads, c.widest), c.width)
        << c.sources << " sources, " << c.threads << " threads, widest " << c.widest;
}

// The probe batch priced before it runs, once the single source is timed:
// one thread, so the single source is done before any batch starts.
TEST(ProbedJobs, PricedProbeRunsOnlyWhereItCanPay) {
  struct Case {
    const char* what;
    std::size_t sources;
    double alone;        // the single source's seconds
    double batch_price;  // the priced probe batch's seconds
    bool probe;          // whether the probe batch runs
  };
  const Case cases[] = {
      {"the rest in one probe, cheaper singly", 5, 0.06, 0.3, false},
      {"the rest in one probe, cheaper batched", 5, 0.06, 0.2, true},
      {"many sources, even full batches lose", 150, 0.01, 0.4, false},
      {"many sources, full batches may pay", 150, 0.01, 0.1, true},
  };
  for (const Case& c : cases) {
    ProbedJobs plan(c.sources, 1, 8, 64, [&c](std::size_t, std::size_t) { return c.batch_price; });
    SourceJob single;
    ASSERT_TRUE(plan.next(single));
    plan.ran(single, c.alone);
    SourceJob next;
    ASSERT_TRUE(plan.next(next)) << c.what;
    EXPECT_EQ(next.batched, c.probe) << c.what;
    EXPECT_EQ(next.count, c.probe ? std::min<std::size_t>(8, c.sources - 1) : 1u) << c.what;
    if (c.probe) continue;
    // Decided: the rest go singly, whatever else is timed.
    for (std::size_t k = 2; k < c.sources; ++k) {
      ASSERT_TRUE(plan.next(next));
      EXPECT_FALSE(next.batched) << c.what << " at " << k;
    }
  }
  // Several threads: the probe batch starts before the single source is
  // timed, as without a price.
  ProbedJobs plan(300, 4, 8, 64, [](std::size_t, std::size_t) { return 100.0; });
  SourceJob j;
  ASSERT_TRUE(plan.next(j));
  ASSERT_TRUE(plan.next(j));
  EXPECT_TRUE(j.batched);
}

// The probe's plan, with the times the threads would report.
TEST(ProbedJobs, ProbesThenGoesTheWayThatPays) {
  auto job_of = [](ProbedJobs& plan) {
    SourceJob j;
    EXPECT_TRUE(plan.next(j));
    return j;
  };
  auto same = [](const SourceJob& j, std::size_t first, std::size_t count, bool batched) {
    return j.first == first && j.count == count && j.batched == batched;
  };
  {
    // One thread: the single source, a probe batch, then full batches
    // where a batch's source costs far less than a single search.
    ProbedJobs plan(150, 1, 8, 64);
    const SourceJob single = job_of(plan);
    EXPECT_TRUE(same(single, 0, 1, false));
    plan.ran(single, 1.0);
    const SourceJob probe = job_of(plan);
    EXPECT_TRUE(same(probe, 1, 8, true));
    plan.ran(probe, 0.5);
    EXPECT_TRUE(same(job_of(plan), 9, 64, true));
    EXPECT_TRUE(same(job_of(plan), 73, 64, true));
    EXPECT_TRUE(same(job_of(plan), 137, 13, true));
    SourceJob none;
    EXPECT_FALSE(plan.next(none));
  }
  {
    // Four threads: probe batches while the single source runs; it is done
    // first, so single sources until a batch is timed; batches lose.
    ProbedJobs plan(300, 4, 8, 64);
    const SourceJob single = job_of(plan);
    EXPECT_TRUE(same(job_of(plan), 1, 8, true));
    const SourceJob probe = job_of(plan);
    EXPECT_TRUE(same(probe, 9, 8, true));
    plan.ran(single, 0.001);
    EXPECT_TRUE(same(job_of(plan), 17, 1, false));
    EXPECT_TRUE(same(job_of(plan), 18, 1, false));
    plan.ran(probe, 0.01);
    for (std::size_t k = 19; k < 300; ++k) EXPECT_TRUE(same(job_of(plan), k, 1, false));
    SourceJob none;
    EXPECT_FALSE(plan.next(none));
  }
  {
    // Eight threads: a batch is timed first, then the single source;
    // batches win, full ones.
    ProbedJobs plan(600, 8, 8, 64);
    const SourceJob single = job_of(plan);
    const SourceJob probe = job_of(plan);
    for (std::size_t k = 2; k < 5; ++k) EXPECT_TRUE(same(job_of(plan), 1 + 8 * (k - 1), 8, true));
    plan.ran(probe, 0.01);
    EXPECT_TRUE(same(job_of(plan), 33, 8, true)) << "the single source still runs";
    plan.ran(single, 0.1);
    for (std::size_t first = 41; first < 553; first += 64) EXPECT_TRUE(same(job_of(plan), first, 64, true));
    EXPECT_TRUE(same(job_of(plan), 553, 47, true));
    SourceJob none;
    EXPECT_FALSE(plan.next(none));
  }
  {
    // Few sources: the other threads' probe batches, widened a little,
    // hold them all, whatever the times say.
    struct Cover {
      std::size_t sources;
      unsigned threads;
      std::size_t width;  // of the probe batches
    };
    for (const Cover c : {Cover{64, 8, 9}, Cover{20, 4, 8}, Cover{106, 8, 15}, Cover{113, 8, 16}, Cover{16, 15, 8}}) {
      ProbedJobs plan(c.sources, c.threads, 8, 64);
      EXPECT_TRUE(same(job_of(plan), 0, 1, false));
      std::size_t first = 1;
      for (; first < c.sources; first += c.width) {
        SourceJob j;
        ASSERT_TRUE(plan.next(j));
        EXPECT_TRUE(same(j, first, std::min(c.width, c.sources - first), true))
            << c.sources << " sources, " << c.threads << " threads, at " << first;
      }
      SourceJob none;
      EXPECT_FALSE(plan.next(none));
    }
    // One source more than batches of tuning::widest_probe_batch hold:
    // probe batches of 8, the choice still to make.
    ProbedJobs plan(114, 8, 8, 64);
    job_of(plan);
    EXPECT_TRUE(same(job_of(plan), 1, 8, true));
  }
}

TEST(SourceWindow, ThreadsRunAheadAsFarAsTheWaitingOutputAllows) {
  // Small outputs: four jobs ahead per thread beside the one it runs.
  EXPECT_EQ(source_window(1, 100), 1u + 4u);
  EXPECT_EQ(source_window(8, 100), 8u + 32u);
  // Large ones: as many as tuning::held_output_bytes holds, one at least.
  EXPECT_EQ(source_window(8, tuning::held_output_bytes / 3), 8u + 3u);
  EXPECT_EQ(source_window(8, tuning::held_output_bytes * 2), 8u + 1u);
  EXPECT_EQ(source_window(8, 0), 8u + 32u);
}

}  // namespace
