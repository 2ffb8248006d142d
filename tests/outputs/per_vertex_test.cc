// The per-vertex file against the values file of the same run: for every
// input vertex, the sources with a value, their least, mean and greatest;
// batched foremost runs and one-source-at-a-time criteria, one thread and
// several. Standard output does not change with the file.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference/brute_force.h"
#include "support/test_util.h"

namespace {

struct Expected {
  long long sources = 0, least = 0, greatest = 0;
  long double sum = 0;
};

// From the values file's rows `source,vertex,value` (empty for unreached).
std::vector<Expected> from_values(const std::string& text, int vertices) {
  std::vector<Expected> e(static_cast<std::size_t>(vertices));
  const std::vector<std::string> rows = testutil::lines(text);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> f = testutil::split_fields(rows[i]);
    if (f.size() < 3 || f[2].empty()) continue;
    Expected& x = e[static_cast<std::size_t>(std::stoi(f[1]))];
    const long long value = std::stoll(f[2]);
    if (x.sources == 0 || value < x.least) x.least = value;
    if (x.sources == 0 || value > x.greatest) x.greatest = value;
    ++x.sources;
    x.sum += value;
  }
  return e;
}

struct Case {
  const char* name;
  std::vector<std::string> options;
};

class PerVertexFile : public ::testing::TestWithParam<Case> {};

TEST_P(PerVertexFile, HoldsTheStatisticsOfTheValuesFile) {
  std::mt19937 rng(31);
  brute::GraphOptions o;
  o.min_vertices = o.max_vertices = 30;
  o.min_edges = o.max_edges = 150;
  o.time_hi = 20;
  o.auxiliary = true;
  const brute::Graph bg = brute::random_graph(rng, o);
  const std::string graph = testutil::write_file("g.txt", brute::edge_file_text(bg));
  std::string list;
  for (int k = 0; k < 150; ++k) list += std::to_string(rng() % static_cast<unsigned>(bg.V)) + "\n";
  const std::string sources = testutil::write_file("s.txt", list);
  const std::string dir = testutil::temp_dir();
  std::vector<std::string> args = {"-e", graph, "-f", sources, "--quiet"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  const testutil::RunResult plain = testutil::run_lindrak(args);
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const char* threads : {"1", "3"}) {
    std::vector<std::string> with = args;
    with.insert(with.end(), {"-j", threads, "--values", dir + "/v.csv", "--per-vertex", dir + "/pv.csv"});
    const testutil::RunResult r = testutil::run_lindrak(with);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testutil::mask_times(r.out), testutil::mask_times(plain.out));
    const std::vector<Expected> want = from_values(testutil::read_file(dir + "/v.csv"), bg.original_V);
    const std::vector<std::string> rows = testutil::lines(testutil::read_file(dir + "/pv.csv"));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(bg.original_V) + 1);
    EXPECT_EQ(rows[0], "vertex,sources,min,mean,max");
    for (int v = 0; v < bg.original_V; ++v) {
      const std::vector<std::string> f = testutil::split_fields(rows[static_cast<std::size_t>(v) + 1]);
      ASSERT_EQ(f.size(), 5u) << rows[static_cast<std::size_t>(v) + 1];
      const Expected& x = want[static_cast<std::size_t>(v)];
      EXPECT_EQ(f[0], std::to_string(v));
      EXPECT_EQ(std::stoll(f[1]), x.sources) << "vertex " << v << ", " << threads << " threads";
      if (x.sources == 0) {
        EXPECT_EQ(f[2] + f[3] + f[4], "") << "vertex " << v;
        continue;
      }
      EXPECT_EQ(std::stoll(f[2]), x.least) << "vertex " << v;
      EXPECT_EQ(std::stoll(f[4]), x.greatest) << "vertex " << v;
      const long double mean = x.sum / static_cast<long double>(x.sources);
      EXPECT_EQ(std::stod(f[3]), static_cast<double>(mean)) << "vertex " << v;
    }
    // Without the values file (the batches then keep no values) the same.
    const std::string kept = testutil::read_file(dir + "/pv.csv");
    std::vector<std::string> alone = args;
    alone.insert(alone.end(), {"-j", threads, "--per-vertex", dir + "/pv.csv"});
    ASSERT_EQ(testutil::run_lindrak(alone).status, 0);
    EXPECT_EQ(testutil::read_file(dir + "/pv.csv"), kept);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, PerVertexFile,
                         ::testing::Values(Case{"foremost_batched", {"-a", "foremost"}},
                                           Case{"foremost_bounded", {"-a", "foremost", "-b", "2"}},
                                           Case{"foremost_walks", {"-a", "foremost", "-p"}},
                                           Case{"fastest", {"-a", "fastest", "-b", "3"}},
                                           Case{"reverse", {"-a", "reverse"}}),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

TEST(PerVertexFile, MayNotReplaceAnotherOutputOrAnInput) {
  const std::string graph = testutil::write_file("g.txt", "3 2 3\n0 1 2 0\n1 2 4 0\n");
  const std::string dir = testutil::temp_dir();
  for (const std::vector<std::string>& clash :
       {std::vector<std::string>{"--per-source", dir + "/x.csv", "--per-vertex", dir + "/x.csv"},
        std::vector<std::string>{"--values", dir + "/x.csv", "--per-vertex", dir + "/x.csv"},
        std::vector<std::string>{"--per-vertex", graph}}) {
    std::vector<std::string> args = {"-e", graph, "-a", "foremost", "--numsource", "3"};
    args.insert(args.end(), clash.begin(), clash.end());
    const testutil::RunResult r = testutil::run_lindrak(args);
    EXPECT_EQ(r.status, 1) << clash.back();
    EXPECT_NE(r.err.find("per-vertex file would overwrite"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find(",foremost,"), std::string::npos);  // no report line after an error
  }
  EXPECT_EQ(testutil::read_file(graph), "3 2 3\n0 1 2 0\n1 2 4 0\n");
}

// One tally holds one run: a sweep's runs would mix in it.
TEST(PerVertexFile, TakesOneRunNotASweep) {
  const std::string graph = testutil::write_file("g.txt", "3 2 3\n0 1 2 0\n1 2 4 0\n");
  const std::string file = testutil::temp_dir() + "/pv.csv";
  for (const std::vector<std::string>& sweep :
       {std::vector<std::string>{"-a", "foremost,fastest"}, std::vector<std::string>{"-a", "foremost", "-b", "0,inf"}}) {
    std::vector<std::string> args = {"-e", graph, "--numsource", "3", "--per-vertex", file};
    args.insert(args.end(), sweep.begin(), sweep.end());
    const testutil::RunResult r = testutil::run_lindrak(args);
    EXPECT_EQ(r.status, 2) << sweep.back();
    EXPECT_NE(r.err.find("--per-vertex takes one run"), std::string::npos) << r.err;
  }
}

}  // namespace
