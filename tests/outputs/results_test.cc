// Statistics (boxplot, visited counts), the run report line, and walk
// reconstruction: hand-made records, and rebuilt walks of random graphs
// checked against the graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference/brute_force.h"
#include "util/error.h"
#include "util/repeated_values.h"
#include "outputs/statistics.h"
#include "graph/graph.h"
#include "support/test_graph.h"
#include "support/test_util.h"

namespace {

using testutil::operator<<;

using testgraph::TestRun;

using testutil::run_lindrak;
using testutil::write_file;


using testutil::CoutCapture;

// ---- boxplot ---------------------------------------------------------------

struct BoxplotCase {
  const char* name;
  std::vector<double> values;
  std::string out;
};

class Boxplot : public ::testing::TestWithParam<BoxplotCase> {};

TEST_P(Boxplot, WritesSixFields) {
  const BoxplotCase& c = GetParam();
  TestRun g;
  std::vector<double> list = c.values;
  CoutCapture capture;
  boxplot(list);
  EXPECT_EQ(capture.text(), c.out);
  EXPECT_EQ(list, c.values);  // the caller's list keeps its order
  // The same values held as runs of equal ones give the same fields.
  RepeatedValues runs;
  for (double v : c.values) runs.add(v);
  std::ostringstream from_runs;
  print_summary(from_runs, summarize(runs));
  EXPECT_EQ(from_runs.str(), c.out);
}

// Runs of equal values (walk times: shares of a group's time) summarise to
// the bit as the values one by one do, and sum as they do in their order.
TEST(RepeatedValues, SummariseAndSumAsTheValuesOneByOne) {
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    RepeatedValues runs;
    std::vector<double> values;
    const int n_runs = std::uniform_int_distribution<int>(0, round % 50 == 0 ? 200 : 8)(rng);
    for (int r = 0; r < n_runs; ++r) {
      // Few distinct values, so that equal ones come in separate runs too.
      const double value = static_cast<float>(std::uniform_int_distribution<int>(1, 6)(rng) * 1e-6 / 3);
      const std::size_t count = std::uniform_int_distribution<std::size_t>(0, round % 7 == 0 ? 5000 : 40)(rng);
      runs.add(value, count);
      values.insert(values.end(), count, value);
    }
    ASSERT_EQ(runs.size(), values.size());
    double sum = 0.0;
    for (double v : values) sum += v;
    EXPECT_EQ(runs.sum(), sum) << "round " << round;
    const Summary a = summarize(values);
    const Summary b = summarize(runs);
    for (auto field : {&Summary::min, &Summary::max, &Summary::median, &Summary::first,
                       &Summary::third, &Summary::mean})
      EXPECT_EQ(a.*field, b.*field) << "round " << round << ", " << values.size() << " values";
  }
}

// Billions of walk times fit in a few runs: their ranks and count go beyond
// 32 bits (3 (n + 1) / 4 from 715,827,882 values on, n itself from 2^31).
TEST(RepeatedValues, CountsBeyondThirtyTwoBits) {
  struct Case {
    std::vector<std::pair<double, std::size_t>> runs;
    Summary expected;
  };
  const Case cases[] = {
      {{{1.0, 400000000}, {2.0, 400000000}, {3.0, 10}}, {1.0, 3.0, 2.0, 1.0, 2.0, 1.50000001875}},
      {{{1.0, 1100000000}, {5.0, 1100000000}}, {1.0, 5.0, 3.0, 1.0, 5.0, 3.0}},
  };
  for (const Case& c : cases) {
    RepeatedValues values;
    for (const auto& [value, count] : c.runs) values.add(value, count);
    const Summary s = summarize(values);
    EXPECT_EQ(s.min, c.expected.min);
    EXPECT_EQ(s.max, c.expected.max);
    EXPECT_EQ(s.median, c.expected.median);
    EXPECT_EQ(s.first, c.expected.first);
    EXPECT_EQ(s.third, c.expected.third);
    EXPECT_NEAR(*s.mean, *c.expected.mean, 1e-9) << values.size() << " values";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Boxplot,
    ::testing::Values(
        BoxplotCase{"One", {5}, "5,5,5,5,5,5,"},
        BoxplotCase{"TwoUnsorted", {2, 1}, "1,2,1.5,1,2,1.5,"},
        BoxplotCase{"ThreeZeros", {0, 0, 0}, "0,0,0,0,0,0,"},
        BoxplotCase{"Three", {9, 1, 4}, "1,9,4,1,9,4.66667,"},
        BoxplotCase{"FourUnsorted", {4, 1, 3, 2}, "1,4,2.5,1.5,3.5,2.5,"},
        BoxplotCase{"Five", {1, 2, 3, 4, 5}, "1,5,3,1.5,4.5,3,"},
        BoxplotCase{"Six", {6, 5, 4, 3, 2, 1}, "1,6,3.5,1.5,5.5,3.5,"},
        // n + 1 a multiple of 4: the quartiles are v[k1] and v[k3] themselves.
        BoxplotCase{"Seven", {1, 2, 3, 4, 5, 6, 7}, "1,7,4,3,7,4,"},
        BoxplotCase{"Eight", {8, 7, 6, 5, 4, 3, 2, 1}, "1,8,4.5,2.5,6.5,4.5,"},
        BoxplotCase{"Eleven", {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, "1,11,6,4,10,6,"},
        BoxplotCase{"NegativesAndRepeats", {3, -1, 3, 0}, "-1,3,1.5,-0.5,3,1.25,"},
        BoxplotCase{"SmallTimes", {0.000123}, "0.000123,0.000123,0.000123,0.000123,0.000123,0.000123,"},
        BoxplotCase{"ExponentBelowMinusFour", {0.000015}, "1.5e-05,1.5e-05,1.5e-05,1.5e-05,1.5e-05,1.5e-05,"},
        BoxplotCase{"Count", {42}, "42,42,42,42,42,42,"},
        BoxplotCase{"SixSignificantDigits", {1234567, 100000}, "100000,1.23457e+06,667284,100000,1.23457e+06,667284,"},
        // Summed in ascending order, -1e17 + 1 loses the 1 and the mean is 0;
        // in the given order the sum would be 1.
        BoxplotCase{"SumInAscendingOrder", {1e17, -1e17, 1}, "-1e+17,1e+17,1,-1e+17,1e+17,0,"},
        BoxplotCase{"Empty", {}, ",,,,,,"}),
    [](const ::testing::TestParamInfo<BoxplotCase>& info) { return info.param.name; });

TEST(Boxplot, LeavesTheGraphsListsInRunOrder) {
  TestRun g;
  g.visited = {3, 1, 2};
  g.run_time = {0.5, 0.25};
  CoutCapture capture;
  boxplot(g.visited);
  boxplot(g.run_time);
  EXPECT_EQ(g.visited, (std::vector<double>{3, 1, 2}));
  EXPECT_EQ(g.run_time, (std::vector<double>{0.5, 0.25}));
  EXPECT_EQ(capture.text(), "1,3,2,1,3,2,0.25,0.5,0.375,0.25,0.5,0.375,");
}

// ---- count_visited -------------------------------------------------------

TEST(CountVisited, CountsOwnVerticesWithoutSentinels) {
  TestRun g;
  g.V = 5;
  g.original_V = 4;
  g.values = {-2147483647, 5, 2147483647, -3, 7};  // vertex 4 is auxiliary
  g.count_visited();
  EXPECT_EQ(g.visited, (std::vector<double>{2}));
}

TEST(CountVisited, ForemostFromSourceWithoutOutEdgeIsZero) {
  TestRun g;
  g.read_input(write_file("g.txt", "3 1 3\n0 1 1 0\n"), false, false);
  g.dwell_for_number(infinity);
  g.run_algo("foremost", 2);
  EXPECT_EQ(g.visited, (std::vector<double>{0}));
  g.run_algo("foremost", 0);  // the source counts: it has an out-edge
  EXPECT_EQ(g.visited, (std::vector<double>{0, 2}));
}

// ---- The run report line ---------------------------------------------------

// A ring 0 -> 1 -> ... -> 9 -> 0 walked around two and a half times, one
// edge per time step 0 to 24: V 10, E 25.
std::string ring() {
  std::ostringstream out;
  out << "10 25 10\n";
  for (int k = 0; k < 25; ++k) out << k % 10 << ' ' << (k + 1) % 10 << ' ' << k << " 1\n";
  return out.str();
}

std::string last_line(const std::string& out) { return testutil::lines(out).back(); }

struct ReportCase {
  const char* name;
  std::vector<std::string> args;  // besides -e g.txt
  std::string masked;             // the whole line, times masked
  std::size_t fields;             // comma-terminated values before the closing ","
};

class Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Report, LineHoldsTheFields) {
  const ReportCase& c = GetParam();
  write_file("g.txt", ring());
  write_file("s.txt", "9\n5\n");
  std::vector<std::string> args{"-e", "g.txt"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  testutil::RunResult r = run_lindrak(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string line = last_line(r.out);
  EXPECT_EQ(testutil::mask_times(line), c.masked);
  // n values with a comma each, one more comma, nothing after it.
  std::vector<std::string> f = testutil::split_fields(line);
  EXPECT_EQ(f.size(), c.fields + 2);
  EXPECT_EQ(f[c.fields], "");
  EXPECT_EQ(f[c.fields + 1], "");
  EXPECT_EQ(r.out.back(), '\n');
}

const std::string head = "g.txt,foremost,10,25,2.5,0,24,25,2147483647,T,";

INSTANTIATE_TEST_SUITE_P(
    Cases, Report,
    ::testing::Values(
        ReportCase{"OneSource", {"-a", "foremost"},
                   head + "1,10,10,10,10,10,10,T,T,T,T,T,T,0,,", 24},
        ReportCase{"OneSourceBacktracking", {"-a", "foremost", "-p"},
                   head + "1,10,10,10,10,10,10,T,T,T,T,T,T,1,0,0,0,0,0,0,T,T,T,T,T,T,,", 36},
        ReportCase{"BetaShown", {"-a", "foremost", "-b", "3"},
                   "g.txt,foremost,10,25,2.5,0,24,25,3,T,1,10,10,10,10,10,10,T,T,T,T,T,T,0,,", 24},
        // No search runs for the default name; the count reads the values
        // the reader left (all 0), so every vertex counts.
        ReportCase{"DefaultAlgo", {},
                   "g.txt,algo1,10,25,2.5,0,24,25,2147483647,T,1,10,10,10,10,10,10,,,,,,,0,,", 24},
        ReportCase{"NoSource", {"-a", "foremost", "--numsource", "0"},
                   head + "0,,,,,,,,,,,,,0,,", 24},
        ReportCase{"NoSourceBacktracking", {"-a", "foremost", "--numsource", "0", "-p"},
                   head + "0,,,,,,,,,,,,,1,,,,,,,,,,,,,,", 36},
        // Source 9 reaches 0 at 9 and everything by 17; source 5 leaves at 5.
        ReportCase{"TwoSources", {"-a", "foremost", "-f", "s.txt"},
                   head + "2,10,10,10,10,10,10,T,T,T,T,T,T,0,,", 24}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

TEST(Report, StatisticsOverSeveralSources) {
  // Path 0 -> 1 -> 2 -> 3: from 0 all four count, from 1 three, from 2 two,
  // from 3 (no out-edge) none.
  write_file("g.txt", "4 3 4\n0 1 1 0\n1 2 2 0\n2 3 3 0\n");
  write_file("s.txt", "0 1 2 3\n");
  testutil::RunResult r = run_lindrak({"-e", "g.txt", "-a", "foremost", "-f", "s.txt", "-p"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testutil::mask_times(last_line(r.out)),
            "g.txt,foremost,4,3,0.75,1,3,3,2147483647,T,4,0,4,2.5,1,3.5,2.25,T,T,T,T,T,T,1,"
            "0,0,0,0,0,0,T,T,T,T,T,T,,");
  // Six walks were rebuilt (3 + 2 + 1 + 0): their times are numbers.
  std::vector<std::string> f = testutil::split_fields(last_line(r.out));
  for (std::size_t p = 30; p < 36; ++p) EXPECT_FALSE(f[p].empty()) << "field " << p + 1;
}

// The edge file's path is the report's first field: a comma in it would
// shift every field, a newline split the line. Such a path is refused
// before anything is read or printed.
TEST(Report, EdgeFilePathThatWouldBreakTheLineIsRefused) {
  struct Case {
    std::string path;
    std::string err;
  };
  const std::string tail = ", which would break the report line that names it\n";
  for (const Case& c : {Case{"a,b.txt", "'a,b.txt': the path holds a comma" + tail},
                        Case{",", "',': the path holds a comma" + tail},
                        Case{"a\nb.txt", "'a\\nb.txt': the path holds a newline" + tail},
                        Case{"x,\n.txt", "'x,\\n.txt': the path holds a newline" + tail}}) {
    write_file(c.path, ring());
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"-a", "foremost"},
          std::vector<std::string>{"-a", "fastest", "-p", "--print"},
          std::vector<std::string>{"--linear", "-n", "missing.txt"}}) {
      std::vector<std::string> args{"-e", c.path};
      args.insert(args.end(), extra.begin(), extra.end());
      testutil::RunResult r = run_lindrak(args);
      EXPECT_EQ(r.status, 2) << c.path;
      EXPECT_EQ(r.out, "") << c.path;
      EXPECT_EQ(r.err, "lindrak: error: edge file " + c.err) << c.path;
    }
  }
  // The same graph under a plain name runs.
  write_file("ab.txt", ring());
  EXPECT_EQ(run_lindrak({"-e", "ab.txt", "-a", "foremost"}).status, 0);
}

TEST(Report, ComesLastAfterTheValuesAndWalks) {
  write_file("g.txt", "3 2 3\n0 1 1 0\n1 2 2 0\n");
  testutil::RunResult r = run_lindrak({"-e", "g.txt", "-a", "foremost", "-p", "--print"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> out = testutil::lines(r.out);
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0], "i: 0 opt: 1");
  EXPECT_EQ(out[1], "i: 1 opt: 1");
  EXPECT_EQ(out[2], "i: 2 opt: 2");
  EXPECT_EQ(out[3], "Path: ");
  EXPECT_EQ(out[4], "1->0");
  EXPECT_EQ(out[5], "Path: ");
  EXPECT_EQ(out[6], "2->1->0");
  EXPECT_EQ(testutil::mask_times(out[7]),
            "g.txt,foremost,3,2,0.666667,1,2,2,2147483647,T,1,3,3,3,3,3,3,T,T,T,T,T,T,1,"
            "0,0,0,0,0,0,T,T,T,T,T,T,,");
}

// A foremost walk with a cycle: 1 is reached first at 1 but may wait only one
// step, so 3 (at 4) is reached from 1's later reach at 3, via 2.
TEST(WalksThroughDriver, ForemostWalkWithCycle) {
  write_file("g.txt", "5 4 5\n0 1 1 0\n1 2 2 0\n2 1 3 0\n1 3 4 0\n");
  write_file("d.txt", "5 0\n0 1 9 9 9\n");
  testutil::RunResult r =
      run_lindrak({"-e", "g.txt", "-a", "foremost", "-n", "d.txt", "-p", "--print"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> out = testutil::lines(r.out);
  ASSERT_EQ(out.size(), 12u);
  EXPECT_EQ(out[4], "i: 4 opt: 2147483647");
  EXPECT_EQ(brute::parse_paths(r.out),
            (std::vector<std::vector<int>>{{1, 0}, {2, 1, 0}, {3, 1, 2, 1, 0}}));
  // One of the three walks has a cycle; vertex 4 gets no walk.
  EXPECT_EQ(testutil::mask_times(out[11]),
            "g.txt,foremost,5,4,0.8,1,4,4,2147483647,T,1,4,4,4,4,4,4,T,T,T,T,T,T,1,"
            "1,1,1,1,1,1,T,T,T,T,T,T,,");
}

TEST(WalksThroughDriver, WithoutPrintNoWalkIsShownButAllAreTimed) {
  write_file("g.txt", "5 4 5\n0 1 1 0\n1 2 2 0\n2 1 3 0\n1 3 4 0\n");
  write_file("d.txt", "5 0\n0 1 9 9 9\n");
  testutil::RunResult r = run_lindrak({"-e", "g.txt", "-a", "foremost", "-n", "d.txt", "-p"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(testutil::lines(r.out).size(), 1u);
  EXPECT_EQ(testutil::mask_times(r.out),
            "g.txt,foremost,5,4,0.8,1,4,4,2147483647,T,1,4,4,4,4,4,4,T,T,T,T,T,T,1,"
            "1,1,1,1,1,1,T,T,T,T,T,T,,\n");
  std::vector<std::string> f = testutil::split_fields(r.out);
  for (std::size_t p = 30; p < 36; ++p) EXPECT_FALSE(f[p].empty()) << "field " << p + 1;
}

// ---- pathing on hand-made records ------------------------------------------

struct WalkCase {
  const char* name;
  int V;
  int target;
  int source;
  Record opt;                               // backtracking_opt[target]
  std::vector<std::vector<Record>> records;  // predecessor, by vertex
  std::vector<int> path;
  int cycle;
};

// A graph that holds only what walk reconstruction reads: every vertex
// reached, the target's record, and the given records by vertex.
std::unique_ptr<TestRun> graph_with_records(int V, int target, Record opt,
                                            const std::vector<std::vector<Record>>& records) {
  auto run = std::make_unique<TestRun>();
  TestRun& g = *run;
  g.V = V;
  g.f_time.assign(static_cast<std::size_t>(V), 1);
  g.backtracking_opt.assign(static_cast<std::size_t>(V), Record(0, 0, 0));
  g.backtracking_opt[static_cast<std::size_t>(target)] = opt;
  std::vector<std::vector<Record>> lists = records;
  lists.resize(static_cast<std::size_t>(V));
  g.predecessor.assign(lists);
  return run;
}

class Pathing : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Pathing, FollowsTheRecords) {
  const WalkCase& c = GetParam();
  std::unique_ptr<TestRun> run = graph_with_records(c.V, c.target, c.opt, c.records);
  TestRun& g = *run;
  // Stale state of an earlier rebuild must not matter.
  g.path = {9, 9, 9};
  g.cycle = 5;
  g.pathing(c.target, c.source);
  EXPECT_EQ(g.path, c.path);
  EXPECT_EQ(g.cycle, c.cycle);
  // A second rebuild starts afresh.
  g.pathing(c.target, c.source);
  EXPECT_EQ(g.path, c.path);
  EXPECT_EQ(g.cycle, c.cycle);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pathing,
    ::testing::Values(
        WalkCase{"DirectFromSource", 2, 1, 0, {4, 0, 4}, {{}, {{4, 0, 4}}}, {1, 0}, 0},
        // source 0 -> a 1 (t1) -> b 2 (t2) -> a 1 (t3) -> target 3 (t4)
        WalkCase{"CycleThroughA", 4, 3, 0, {4, 1, 3},
                 {{}, {{1, 0, 1}, {3, 2, 2}}, {{2, 1, 1}}, {}}, {3, 1, 2, 1, 0}, 1},
        // source 0 -> target 1 (t1) -> x 2 (t2) -> target 1 (t3)
        WalkCase{"TargetPassedBefore", 3, 1, 0, {3, 2, 2}, {{}, {{1, 0, 1}, {3, 2, 2}}, {{2, 1, 1}}},
                 {1, 2, 1, 0}, 0},
        // After the target, 1 is passed three times (counts 2) and 2 twice
        // (counts 1).
        WalkCase{"EveryRepeatCounts", 4, 3, 0, {6, 1, 5},
                 {{}, {{1, 0, 1}, {3, 2, 2}, {5, 2, 4}}, {{2, 1, 1}, {4, 1, 3}}, {}},
                 {3, 1, 2, 1, 2, 1, 0}, 3},
        // Two records of 1 with field 0 = 5: the first appended wins.
        WalkCase{"FirstMatchingRecordUsed", 4, 3, 0, {6, 1, 5},
                 {{}, {{2, 0, 2}, {5, 2, 5}, {5, 0, 5}}, {{5, 0, 5}}, {}}, {3, 1, 2, 0}, 0},
        WalkCase{"MatchAfterNonMatching", 3, 2, 0, {6, 1, 5}, {{}, {{2, 0, 2}, {5, 0, 5}}, {}},
                 {2, 1, 0}, 0},
        // No record of 1 has field 0 = 4: the walk ends at 1.
        WalkCase{"MissingRecordEndsTheWalk", 3, 2, 0, {6, 1, 4}, {{}, {{2, 0, 2}}, {}}, {2, 1}, 0},
        WalkCase{"NoRecordsAtAll", 3, 2, 0, {6, 1, 4}, {{}, {}, {}}, {2, 1}, 0},
        // Walking back stops at the first source seen from the target.
        WalkCase{"SourceInTheMiddle", 3, 2, 0, {5, 1, 4},
                 {{{2, 1, 1}}, {{1, 0, 1}, {4, 0, 4}}, {}}, {2, 1, 0}, 0},
        // The predecessor of the target is the source: no record is read.
        WalkCase{"SourceWithoutRecords", 2, 1, 0, {0, 0, 0}, {{}, {}}, {1, 0}, 0}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// Records that lead round in a circle: the rebuild must end, within as many
// steps as there are records.
struct LoopCase {
  const char* name;
  int V;
  Record opt;
  std::vector<std::vector<Record>> records;
};

class PathingLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(PathingLoop, Ends) {
  const LoopCase& c = GetParam();
  std::unique_ptr<TestRun> run = graph_with_records(c.V, c.V - 1, c.opt, c.records);
  TestRun& g = *run;
  std::size_t total = 0;
  for (const auto& r : c.records) total += r.size();
  g.pathing(c.V - 1, 0);
  EXPECT_LE(g.path.size(), total + 2);
  EXPECT_GE(g.path.size(), 2u);
  EXPECT_NE(g.path.back(), 0);  // the source is never reached
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathingLoop,
    ::testing::Values(LoopCase{"SelfLoop", 3, {6, 1, 5}, {{}, {{5, 1, 5}}, {}}},
                      LoopCase{"TwoVertices", 4, {6, 1, 5}, {{}, {{5, 2, 5}}, {{5, 1, 5}}, {}}},
                      LoopCase{"ThroughTheTarget", 3, {6, 1, 5}, {{}, {{5, 2, 6}}, {{6, 1, 5}}}},
                      LoopCase{"LongerLoop", 5, {9, 1, 5},
                               {{}, {{5, 2, 5}, {7, 0, 7}}, {{5, 3, 5}}, {{5, 1, 5}}, {}}}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

TEST(Pathing, UnreachedTargetLeavesPathEmpty) {
  TestRun g;
  g.V = 3;
  g.f_time = {infinity, 1, infinity};
  g.backtracking_opt.assign(3, Record(4, 1, 4));
  g.predecessor.assign(std::vector<std::vector<Record>>(3, {Record(4, 1, 4)}));
  g.path = {1, 0};
  g.cycle = 2;
  g.pathing(2, 0);
  EXPECT_TRUE(g.path.empty());
  EXPECT_EQ(g.cycle, 0);
  EXPECT_EQ(g.predecessor[2].size(), 1u);
}

TEST(PrintPath, WritesTheWalkTargetFirst) {
  TestRun g;
  {
    g.path = {7, 3, 0};
    CoutCapture capture;
    g.print_path();
    EXPECT_EQ(capture.text(), "Path: \n7->3->0\n");
  }
  {
    g.path.clear();
    CoutCapture capture;
    g.print_path();
    EXPECT_EQ(capture.text(), "Path: \n\n");
  }
}

// ---- Rebuilt walks of random graphs ----------------------------------------

using Criterion = testgraph::TestCriterion;
// The single criteria: every one but the linear combination.
const std::vector<Criterion>& criteria() {
  static const std::vector<Criterion> single(testgraph::test_criteria().begin(),
                                             testgraph::test_criteria().end() - 1);
  return single;
}

// What one process printed for one source.
struct SourceOutput {
  int source;
  std::vector<long long> values;              // by vertex, original_V entries
  std::vector<std::vector<int>> paths;        // target first, as printed
};

// Splits --print --backtracking output into its sources' parts; false when
// the output does not have the expected shape.
bool split_runs(const std::string& out, const std::vector<int>& sources, int original_V,
                std::vector<SourceOutput>& runs, std::string& report) {
  std::vector<std::string> ls = testutil::lines(out);
  std::size_t k = 0;
  for (int s : sources) {
    SourceOutput run{s, {}, {}};
    for (int i = 0; i < original_V; ++i, ++k) {
      if (k >= ls.size()) return false;
      std::vector<brute::OptLine> l = brute::parse_opt_lines(ls[k] + "\n");
      if (l.size() != 1 || l[0].i != i) return false;
      run.values.push_back(l[0].value);
    }
    while (k + 1 < ls.size() && ls[k] == "Path: ") {
      run.paths.push_back(brute::parse_paths(ls[k] + "\n" + ls[k + 1] + "\n").at(0));
      k += 2;
    }
    runs.push_back(run);
  }
  if (k + 1 != ls.size()) return false;
  report = ls[k];
  return true;
}

// The cycle count of a rebuilt walk: repeats among the vertices after the
// target, the source excluded.
int cycles_of(const std::vector<int>& path) {
  int count = 0;
  for (std::size_t i = 1; i + 1 < path.size(); ++i)
    for (std::size_t j = 1; j < i; ++j)
      if (path[j] == path[i]) {
        ++count;
        break;
      }
  return count;
}

struct WalkFindings {
  int walks = 0;
  int not_real = 0;       // the vertex sequence is no walk of the graph
  int not_optimal = 0;    // the best walk along the sequence misses the value
  std::string first_not_real;
  std::string first_not_optimal;
};

brute::Graph random_case(unsigned seed, std::vector<std::string>& args) {
  std::mt19937 rng(seed);
  brute::GraphOptions o;
  o.negative_times = seed % 3 == 0;
  o.auxiliary = seed % 4 == 1;
  o.time_hi = seed % 2 == 0 ? 3 : 7;
  o.max_edges = 10;
  brute::Graph g = brute::random_graph(rng, o);
  const brute::DwellKind kinds[] = {brute::DwellKind::zero, brute::DwellKind::small,
                                    brute::DwellKind::unbounded, brute::DwellKind::mixed};
  g.dwell = brute::random_dwell(rng, g.V, kinds[(seed / 2) % 4]);
  args = {"-e", write_file("g.txt", brute::edge_file_text(g)), "-n",
          write_file("d.txt", brute::dwell_file_text(g)), "-p", "--print"};
  return g;
}

// Runs `c` from every vertex of random graph `seed` with --backtracking and
// checks the rebuilt walks: one per reached vertex but the source, target
// first and the source last, the cycle counts in the report. Returns what
// it found about the walks themselves.
WalkFindings check_rebuilt_walks(unsigned seed, const Criterion& c) {
  WalkFindings found;
  std::vector<std::string> args;
  brute::Graph g = random_case(seed, args);
  std::vector<int> sources;
  std::ostringstream list;
  for (int s = 0; s < g.V; ++s) {
    sources.push_back(s);
    list << s << '\n';
  }
  args.insert(args.end(), {"-a", c.name, "-f", write_file("s.txt", list.str())});
  testutil::RunResult r = run_lindrak(args);
  const std::string where = std::string(c.name) + ", seed " + std::to_string(seed) + "\n" +
                            brute::describe(g);
  if (r.status != 0) {
    ADD_FAILURE() << where << r.err;
    return found;
  }
  std::vector<SourceOutput> runs;
  std::string report;
  if (!split_runs(r.out, sources, g.original_V, runs, report)) {
    ADD_FAILURE() << "unexpected output shape: " << where << r.out;
    return found;
  }
  std::vector<double> cycles;
  for (const SourceOutput& run : runs) {
    std::vector<int> targets;
    for (int j = 0; j < g.original_V; ++j) {
      const long long v = run.values[static_cast<std::size_t>(j)];
      if (j != run.source && v != infinity && v != reverse_unreached) targets.push_back(j);
    }
    if (run.paths.size() != targets.size()) {
      ADD_FAILURE() << "source " << run.source << ": " << run.paths.size() << " walks for "
                    << targets.size() << " reached vertices; " << where;
      continue;
    }
    int with_cycle = 0;
    for (std::size_t k = 0; k < targets.size(); ++k) {
      const std::vector<int>& path = run.paths[k];
      const int j = targets[k];
      EXPECT_EQ(path.front(), j) << where;
      if (cycles_of(path) > 0) ++with_cycle;
      ++found.walks;
      std::ostringstream text;
      text << "source " << run.source << ", target " << j << ", value "
           << run.values[static_cast<std::size_t>(j)] << ", walk";
      for (int x : path) text << ' ' << x;
      text << "\n" << where;
      if (path.back() != run.source || path.size() < 2) {
        ++found.not_real;
        if (found.first_not_real.empty()) found.first_not_real = "does not end at the source: " + text.str();
        continue;
      }
      const std::vector<int> forward(path.rbegin(), path.rend());
      // The label-setting runs start the source at value 0 and skip the
      // steps before it, so only walks leaving at 0 or later are theirs.
      const long long earliest = std::string(c.name) == "foremost" ? -4294967296LL : 0;
      const std::optional<long long> along =
          brute::best_along(g, forward, c.objective, c.sense, earliest);
      if (!along) {
        ++found.not_real;
        if (found.first_not_real.empty()) found.first_not_real = text.str();
      } else if (*along != run.values[static_cast<std::size_t>(j)]) {
        ++found.not_optimal;
        if (found.first_not_optimal.empty())
          found.first_not_optimal = "best along the walk " + std::to_string(*along) + "; " + text.str();
      }
    }
    cycles.push_back(with_cycle);
  }
  // The report's cycle statistics are those of the per-source counts.
  std::string expected;
  {
    CoutCapture capture;
    boxplot(cycles);
    expected = capture.text();
  }
  std::vector<std::string> f = testutil::split_fields(report);
  if (f.size() == 38) {
    std::string got;
    for (std::size_t p = 24; p < 30; ++p) got += f[p] + ",";
    EXPECT_EQ(got, expected) << where;
  } else {
    ADD_FAILURE() << "report: " << report;
  }
  return found;
}

// The rebuilt walk of `target` with the time of each of its vertices, read
// from the same records that pathing follows; source first. Empty when the
// records do not lead back to the source.
std::vector<brute::TimedVertex> timed_rebuild(const TestRun& g, int target, int source) {
  std::vector<brute::TimedVertex> back{{target, g.backtracking_opt[target].time}};
  int next = g.backtracking_opt[target].from;
  int next_time = g.backtracking_opt[target].from_time;
  std::size_t budget = 0;
  for (const auto& r : g.predecessor) budget += r.size();
  while (next != source) {
    back.push_back({next, next_time});
    const auto& records = g.predecessor[static_cast<std::size_t>(next)];
    auto match = std::find_if(records.begin(), records.end(),
                              [&](const Record& r) { return r.time == next_time; });
    if (match == records.end() || budget-- == 0) return {};
    next_time = match->from_time;
    next = match->from;
  }
  back.push_back({source, next_time});
  return {back.rbegin(), back.rend()};
}

struct Weights {
  int foremost, reverse, fastest, weight, hopcount, waiting;
};

long long linear_value(const Weights& c, const brute::Walk& w) {
  return c.foremost * w.arrival + c.fastest * (w.arrival - w.departure) - c.reverse * w.departure +
         c.hopcount * w.edges + c.weight * w.weight + c.waiting * w.waiting;
}

// In-process: runs `c` (or the linear combination with `weights`) from every
// vertex of random graph `seed` and checks each rebuilt walk with the times
// of its records. Returns what it found.
WalkFindings check_timed_walks(unsigned seed, const Criterion& c, const Weights* weights) {
  WalkFindings found;
  std::vector<std::string> args;
  brute::Graph bg = random_case(seed, args);
  TestRun g;
  g.read_input(args[1], false, true);
  g.dwell_for_file(args[3]);
  const std::string where = std::string(weights ? "linear" : c.name) + ", seed " +
                            std::to_string(seed) + "\n" + brute::describe(bg);
  for (int s = 0; s < g.V; ++s) {
    try {
      if (weights)
        g.run_algo_linear_combination(s, weights->foremost, weights->reverse, weights->fastest,
                                      weights->weight, weights->hopcount, weights->waiting);
      else
        g.run_algo(c.name, s);
    } catch (const Error&) {
      continue;  // a cost outside the 32-bit range: no values to check
    }
    for (int j = 0; j < g.original_V; ++j) {
      const long long value = g.values[static_cast<std::size_t>(j)];
      if (j == s || value == infinity || value == reverse_unreached) continue;
      g.pathing(j, s);
      ++found.walks;
      std::vector<brute::TimedVertex> walk = timed_rebuild(g, j, s);
      std::ostringstream text;
      text << "source " << s << ", target " << j << ", value " << value << ", walk";
      for (auto it = walk.rbegin(); it != walk.rend(); ++it)
        text << ' ' << it->vertex << '@' << it->time;
      text << " (pathing:";
      for (int x : g.path) text << ' ' << x;
      text << ")\n" << where;
      std::vector<int> vertices;
      for (auto it = walk.rbegin(); it != walk.rend(); ++it) vertices.push_back(it->vertex);
      EXPECT_TRUE(walk.empty() || vertices == g.path) << text.str();
      std::optional<brute::Walk> w = brute::timed_walk(bg, walk);
      if (!w) {
        ++found.not_real;
        if (found.first_not_real.empty()) found.first_not_real = text.str();
        continue;
      }
      const long long got = weights ? linear_value(*weights, *w) : c.objective(*w);
      if (got != value) {
        ++found.not_optimal;
        if (found.first_not_optimal.empty())
          found.first_not_optimal = "the walk's own value " + std::to_string(got) + "; " + text.str();
      }
    }
  }
  return found;
}

// Every criterion, through the binary: each printed walk follows edges of
// the graph and a timing along it attains the printed value.
class RebuiltWalks : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RebuiltWalks, AreRealAndAttainTheValue) {
  const Criterion& c = criteria()[GetParam()];
  int walks = 0;
  for (unsigned seed = 1; seed <= 250; ++seed) {
    WalkFindings f = check_rebuilt_walks(seed, c);
    walks += f.walks;
    EXPECT_EQ(f.not_real, 0) << f.first_not_real;
    EXPECT_EQ(f.not_optimal, 0) << f.first_not_optimal;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(walks, 300);  // the graphs do reach something
}

INSTANTIATE_TEST_SUITE_P(Criteria, RebuiltWalks, ::testing::Range<std::size_t>(0, 6),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(criteria()[info.param].name);
                         });

// In-process, with the times of the records: each rebuilt walk is a real
// walk whose own value is the target's value.
struct TimedCase {
  const char* name;
  std::size_t criterion;     // index into criteria(), unless linear
  bool linear;
  Weights weights;
};

class TimedWalks : public ::testing::TestWithParam<TimedCase> {};

TEST_P(TimedWalks, AreRealAndHaveTheValue) {
  const TimedCase& t = GetParam();
  int walks = 0;
  for (unsigned seed = 1; seed <= 250; ++seed) {
    WalkFindings f = check_timed_walks(seed, criteria()[t.criterion], t.linear ? &t.weights : nullptr);
    walks += f.walks;
    EXPECT_EQ(f.not_real, 0) << f.first_not_real;
    EXPECT_EQ(f.not_optimal, 0) << f.first_not_optimal;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(walks, 300);
}

INSTANTIATE_TEST_SUITE_P(
    Criteria, TimedWalks,
    ::testing::Values(TimedCase{"foremost", 0, false, {}}, TimedCase{"fastest", 1, false, {}},
                      TimedCase{"reverse", 2, false, {}}, TimedCase{"hopcount", 3, false, {}},
                      TimedCase{"cheapest", 4, false, {}}, TimedCase{"minwait", 5, false, {}},
                      TimedCase{"LinearAllOnes", 0, true, {1, 1, 1, 1, 1, 1}},
                      TimedCase{"LinearForemost", 0, true, {1, 0, 0, 0, 0, 0}},
                      TimedCase{"LinearWeight", 0, true, {0, 0, 0, 1, 0, 0}},
                      TimedCase{"LinearMixed", 0, true, {0, 2, 1, 0, 3, 1}}),
    [](const ::testing::TestParamInfo<TimedCase>& info) { return info.param.name; });

}  // namespace
