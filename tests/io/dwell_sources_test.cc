// Dwell bounds from a file or one number, sources from a file, random draws
// or --source, and the messages for every bad dwell-time or source input.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "reference/brute_force.h"
#include "util/error.h"
#include "graph/graph.h"
#include "support/test_graph.h"
#include "support/test_util.h"

namespace {

using testutil::operator<<;

using testgraph::TestRun;

using testutil::run_lindrak;
using testutil::write_file;


using testutil::CoutCapture;

// A graph with `V` vertices, `original_V` of them the input's own, and one edge.
std::unique_ptr<TestRun> graph(int V, int original_V) {
  auto g = std::make_unique<TestRun>();
  g->read_input(write_file("g.txt", std::to_string(V) + " 1 " + std::to_string(original_V) +
                                        "\n0 0 1 0\n"),
                false, false);
  return g;
}

// ---- Dwell-time file --------------------------------------------------------

struct DwellFileCase {
  const char* name;
  int V;
  int original_V;
  std::string file;
  std::vector<long long> bounds;
  std::string out;  // what dwell_for_file writes to standard output
};

class DwellFile : public ::testing::TestWithParam<DwellFileCase> {};

TEST_P(DwellFile, SetsBounds) {
  const DwellFileCase& c = GetParam();
  std::unique_ptr<TestRun> g = graph(c.V, c.original_V);
  CoutCapture capture;
  g->dwell_for_file(write_file("d.txt", c.file));
  EXPECT_EQ(capture.text(), c.out);
  EXPECT_EQ(g->dwell_time, c.bounds);
}

const char* const mismatch = "Error: #Nodes of file do not correspond to #Nodes in graph!\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, DwellFile,
    ::testing::Values(
        DwellFileCase{"ThreeBounds", 3, 3, "3 0 5 5 7", {5, 5, 7}, ""},
        DwellFileCase{"CountDiffersFromV", 4, 4, "3 0 5 5 7", {0, 0, 0, 0}, mismatch},
        DwellFileCase{"CountBelowV", 3, 3, "2 0 5 5 7", {0, 0, 0}, mismatch},
        DwellFileCase{"ModeIgnored", 3, 3, "3 99 5 5 7", {5, 5, 7}, ""},
        DwellFileCase{"NegativeModeIgnored", 3, 3, "3 -8 1 2 3", {1, 2, 3}, ""},
        DwellFileCase{"AnyWhiteSpace", 3, 3, "3\n0\n\t1   2\n\n3\n", {1, 2, 3}, ""},
        DwellFileCase{"NumbersAfterTheLastIgnored", 2, 2, "2 0 4 6 8 10\n", {4, 6}, ""},
        DwellFileCase{"AuxiliaryVerticesGetTheirBound", 3, 1, "3 0 1 2 3", {1, 2, 3}, ""},
        DwellFileCase{"SixtyFourBitBounds", 2, 2, "2 0 4294967296 -1", {4294967296LL, -1}, ""},
        DwellFileCase{"ZeroAndUnbounded", 2, 2, "2 0 0 2147483647", {0, infinity}, ""}),
    [](const ::testing::TestParamInfo<DwellFileCase>& info) { return info.param.name; });

// ---- One bound for all ----------------------------------------------------

struct DwellNumberCase {
  const char* name;
  int V;
  int original_V;
  int x;
  std::vector<long long> bounds;
};

class DwellNumber : public ::testing::TestWithParam<DwellNumberCase> {};

TEST_P(DwellNumber, SetsOwnVerticesOnly) {
  const DwellNumberCase& c = GetParam();
  std::unique_ptr<TestRun> g = graph(c.V, c.original_V);
  g->dwell_for_number(c.x);
  EXPECT_EQ(g->dwell_time, c.bounds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DwellNumber,
    ::testing::Values(DwellNumberCase{"TwoAuxiliary", 5, 3, 4, {4, 4, 4, infinity, infinity}},
                      DwellNumberCase{"NoAuxiliary", 5, 5, 4, {4, 4, 4, 4, 4}},
                      DwellNumberCase{"AllAuxiliary", 3, 0, 4, {infinity, infinity, infinity}},
                      DwellNumberCase{"Zero", 2, 2, 0, {0, 0}},
                      DwellNumberCase{"Negative", 2, 1, -3, {-3, infinity}},
                      DwellNumberCase{"Unbounded", 2, 2, 2147483647, {infinity, infinity}}),
    [](const ::testing::TestParamInfo<DwellNumberCase>& info) { return info.param.name; });

// ---- Source file ---------------------------------------------------------

struct SourceFileCase {
  const char* name;
  int V;
  std::vector<int> before;  // already in sources
  std::string file;
  std::vector<int> sources;
};

class SourceFile : public ::testing::TestWithParam<SourceFileCase> {};

TEST_P(SourceFile, AppendsModuloV) {
  const SourceFileCase& c = GetParam();
  std::unique_ptr<TestRun> g = graph(c.V, c.V);
  g->sources = c.before;
  g->initial_file_query(write_file("s.txt", c.file));
  EXPECT_EQ(g->sources, c.sources);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceFile,
    ::testing::Values(SourceFileCase{"WrapsAndKeepsOrder", 10, {}, "3\n12\n3\n", {3, 2, 3}},
                      SourceFileCase{"Empty", 10, {}, "", {}},
                      SourceFileCase{"OnlyWhiteSpace", 10, {}, " \n\t\n", {}},
                      SourceFileCase{"AnyWhiteSpaceNoFinalNewline", 10, {}, "7\t8  \n\n9", {7, 8, 9}},
                      SourceFileCase{"VItselfWrapsToZero", 10, {}, "10 0", {0, 0}},
                      SourceFileCase{"LargestInt", 10, {}, "2147483647", {7}},
                      SourceFileCase{"DoesNotClear", 4, {1}, "2", {1, 2}}),
    [](const ::testing::TestParamInfo<SourceFileCase>& info) { return info.param.name; });

// ---- Random sources --------------------------------------------------------

TEST(RandomSources, NoneForZeroOrNegativeAmount) {
  std::unique_ptr<TestRun> g = graph(5, 5);
  g->initial_query(0);
  g->initial_query(-3);
  EXPECT_TRUE(g->sources.empty());
}

TEST(RandomSources, DrawsFromAllVerticesAuxiliaryIncluded) {
  std::unique_ptr<TestRun> g = graph(3, 1);
  g->initial_query(300);
  ASSERT_EQ(g->sources.size(), 300u);
  std::vector<int> seen(3, 0);
  for (int s : g->sources) {
    ASSERT_GE(s, 0);
    ASSERT_LT(s, 3);
    ++seen[static_cast<std::size_t>(s)];
  }
  for (int n : seen) EXPECT_GT(n, 0);
}

// The generator is never seeded: a process draws the sequence of srand(1),
// so its runs are those of the first rand() values modulo V, in order.
TEST(RandomSources, ProcessRunsTheUnseededSequence) {
  const std::string edges = "5 4 5\n0 1 1 0\n1 2 2 0\n2 3 3 0\n3 4 4 0\n";
  brute::Graph bg;
  bg.V = 5;
  bg.original_V = 5;
  bg.edges = {{0, 1, 1, 0}, {1, 2, 2, 0}, {2, 3, 3, 0}, {3, 4, 4, 0}};
  bg.dwell.assign(5, brute::unbounded);
  std::srand(1);
  std::vector<int> expected;
  for (int k = 0; k < 4; ++k) expected.push_back(std::rand() % 5);

  testutil::RunResult r =
      run_lindrak({"-e", write_file("g.txt", edges), "-a", "foremost", "--numsource", "4", "--print"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<brute::OptLine> got = brute::parse_opt_lines(r.out);
  ASSERT_EQ(got.size(), 20u);
  for (std::size_t run = 0; run < expected.size(); ++run) {
    const int s = expected[run];
    std::vector<std::optional<long long>> want = brute::foremost(bg, s);
    for (int i = 0; i < 5; ++i) {
      if (i == s) continue;
      const auto& w = want[static_cast<std::size_t>(i)];
      EXPECT_EQ(got[run * 5 + static_cast<std::size_t>(i)].value, w ? *w : brute::unreached)
          << "run " << run << " (source " << s << "), vertex " << i;
    }
  }
  std::vector<std::string> f = testutil::split_fields(testutil::lines(r.out).back());
  ASSERT_GT(f.size(), 11u);
  EXPECT_EQ(f[10], "4");
  // A second process draws the same.
  testutil::RunResult again =
      run_lindrak({"-e", write_file("g.txt", edges), "-a", "foremost", "--numsource", "4", "--print"});
  EXPECT_EQ(testutil::mask_times(again.out), testutil::mask_times(r.out));
}

// ---- Through the binary ---------------------------------------------------

// A path 0 -> 1 -> 2 -> 3 that needs waiting: 1 waits 2 steps, 2 waits 1.
const char* const path_graph = "4 3 4\n0 1 1 0\n1 2 3 0\n2 3 4 0\n";

std::vector<long long> values(const testutil::RunResult& r, int n) {
  return brute::opt_values(r.out, n);
}

TEST(DwellThroughDriver, FileDecidesAndBetaOnlyShowsInReport) {
  write_file("g.txt", path_graph);
  write_file("d.txt", "4 0\n0 2 0 0\n");
  testutil::RunResult r =
      run_lindrak({"-e", "g.txt", "-a", "foremost", "-n", "d.txt", "-b", "9", "--print"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(values(r, 4), (std::vector<long long>{1, 1, 3, infinity}));
  std::vector<std::string> f = testutil::split_fields(testutil::lines(r.out).back());
  ASSERT_GT(f.size(), 9u);
  EXPECT_EQ(f[8], "9");
}

TEST(DwellThroughDriver, BetaBoundsOwnVertices) {
  write_file("g.txt", path_graph);
  struct Case {
    const char* beta;
    std::vector<long long> arr;
  };
  for (const Case& c : {Case{"0", {1, 1, infinity, infinity}}, Case{"1", {1, 1, infinity, infinity}},
                        Case{"2", {1, 1, 3, 4}}}) {
    testutil::RunResult r = run_lindrak({"-e", "g.txt", "-a", "foremost", "-b", c.beta, "--print"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(values(r, 4), c.arr) << "beta " << c.beta;
  }
  // Without --beta and --node every vertex is unbounded.
  testutil::RunResult r = run_lindrak({"-e", "g.txt", "-a", "foremost", "--print"});
  EXPECT_EQ(values(r, 4), (std::vector<long long>{1, 1, 3, 4}));
}

TEST(DwellThroughDriver, AuxiliaryVertexUnboundedUnderBeta) {
  // Vertex 3 is auxiliary: it waits from 1 to 5 although beta is 0.
  write_file("g.txt", "4 3 2\n0 3 1 0\n3 1 5 0\n1 1 6 0\n");
  testutil::RunResult r = run_lindrak({"-e", "g.txt", "-a", "foremost", "-b", "0", "--print"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testutil::lines(r.out).size(), 3u);
  EXPECT_EQ(values(r, 2), (std::vector<long long>{1, 5}));
}

TEST(DwellThroughDriver, CountMismatchReportsAndRunsWithZeroBounds) {
  write_file("g.txt", path_graph);
  write_file("d.txt", "3 0\n9 9 9\n");
  testutil::RunResult r = run_lindrak({"-e", "g.txt", "-a", "foremost", "-n", "d.txt", "--print"});
  EXPECT_EQ(r.status, 0);
  // The line on stdout stays; stderr says which file and counts are meant.
  EXPECT_EQ(r.err,
            "lindrak: warning: d.txt: the file declares 3 vertices but the graph has 4; its dwell "
            "times are not read and every bound stays 0\n");
  std::vector<std::string> out = testutil::lines(r.out);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], "Error: #Nodes of file do not correspond to #Nodes in graph!");
  // Bound 0 everywhere: 1 cannot wait for its edge at 3.
  EXPECT_EQ(values(r, 4), (std::vector<long long>{1, 1, infinity, infinity}));
  EXPECT_EQ(testutil::mask_times(out[5]),
            "g.txt,foremost,4,3,0.75,1,4,3,2147483647,T,1,2,2,2,2,2,2,T,T,T,T,T,T,0,,");
}

TEST(SourcesThroughDriver, FileFirstThenNumsourceThenSource) {
  write_file("g.txt", path_graph);
  write_file("s.txt", "2\n6\n");
  // The source file wins over --numsource and an out-of-range --source.
  testutil::RunResult r = run_lindrak(
      {"-e", "g.txt", "-a", "foremost", "-f", "s.txt", "--numsource", "5", "-s", "99", "--print"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<brute::OptLine> got = brute::parse_opt_lines(r.out);
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got[3].value, 4);      // from 2: 3 at 4
  EXPECT_EQ(got[4 + 3].value, 4);  // 6 is vertex 2 again
  EXPECT_EQ(got[4 + 1].value, infinity);
  // --numsource wins over an out-of-range --source.
  r = run_lindrak({"-e", "g.txt", "-a", "foremost", "--numsource", "2", "-s", "99"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testutil::split_fields(r.out)[10], "2");
  // --numsource 0: no run at all.
  r = run_lindrak({"-e", "g.txt", "-a", "foremost", "--numsource", "0", "--print"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testutil::lines(r.out).size(), 1u);
  EXPECT_EQ(testutil::split_fields(r.out)[10], "0");
}

TEST(SourcesThroughDriver, EmptySourceFileGivesNoRun) {
  write_file("g.txt", path_graph);
  write_file("s.txt", "\n");
  testutil::RunResult r = run_lindrak({"-e", "g.txt", "-a", "foremost", "-f", "s.txt", "--print"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(testutil::lines(r.out).size(), 1u);
  EXPECT_EQ(testutil::split_fields(r.out)[10], "0");
}

// ---- Bad input: message on standard error, status 1, nothing on stdout ----

struct BadInputCase {
  const char* name;
  std::string dwell;    // content of d.txt; empty: no -n
  std::string sources;  // content of s.txt; empty: no -f
  std::vector<std::string> extra;
  std::string err;
};

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, IsReportedWithStatusOne) {
  const BadInputCase& c = GetParam();
  write_file("g.txt", "3 3 3\n0 1 1 0\n1 2 2 0\n2 0 3 0\n");
  std::vector<std::string> args{"-e", "g.txt", "-a", "foremost", "--print"};
  if (!c.dwell.empty()) {
    write_file("d.txt", c.dwell);
    args.insert(args.end(), {"-n", "d.txt"});
  }
  if (!c.sources.empty()) {
    write_file("s.txt", c.sources);
    args.insert(args.end(), {"-f", "s.txt"});
  }
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  testutil::RunResult r = run_lindrak(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "lindrak: error: " + c.err + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadInputCase{"DwellFileMissing", "", "", {"-n", "nope.txt"},
                     "nope.txt: cannot open dwell-time file: No such file or directory"},
        BadInputCase{"DwellFileEmpty", "\n", "", {}, "d.txt:1: header: vertex count: the file ends"},
        BadInputCase{"DwellHeaderNotANumber", "three 0 1 2 3", "", {},
                     "d.txt:1: header: vertex count: 'three' is not an integer"},
        BadInputCase{"DwellModeMissing", "3", "", {}, "d.txt:1: header: mode: the file ends"},
        BadInputCase{"DwellFileEndsEarly", "3 0\n5\n5\n\n", "", {},
                     "d.txt:3: dwell time of vertex 2 (the file declares 3 vertices): the file ends"},
        BadInputCase{"DwellFileEndsAfterHeader", "3 0", "", {},
                     "d.txt:1: dwell time of vertex 0 (the file declares 3 vertices): the file ends"},
        BadInputCase{"DwellNotANumber", "3 0\n5\nx 7\n", "", {},
                     "d.txt:3: dwell time of vertex 1 (the file declares 3 vertices): 'x' is not an "
                     "integer"},
        BadInputCase{"DwellFraction", "3 0 1 2.5 3", "", {},
                     "d.txt:1: dwell time of vertex 1 (the file declares 3 vertices): '2.5' is not "
                     "an integer"},
        BadInputCase{"DwellBeyondSixtyFourBits", "3 0 1 99999999999999999999 3", "", {},
                     "d.txt:1: dwell time of vertex 1 (the file declares 3 vertices): "
                     "99999999999999999999 is out of range"},
        // The 64-bit range is exact at both ends.
        BadInputCase{"DwellTwoToTheSixtyThree", "3 0 1 9223372036854775808 3", "", {},
                     "d.txt:1: dwell time of vertex 1 (the file declares 3 vertices): "
                     "9223372036854775808 is out of range"},
        BadInputCase{"DwellBelowSixtyFourBits", "3 0 1 -9223372036854775809 3", "", {},
                     "d.txt:1: dwell time of vertex 1 (the file declares 3 vertices): "
                     "-9223372036854775809 is out of range"},
        // A huge token is quoted by its first 40 characters only.
        BadInputCase{"DwellHugeNumberQuotedShort",
                     "3 0 1 " + std::string(100000, '7') + " 3", "", {},
                     "d.txt:1: dwell time of vertex 1 (the file declares 3 vertices): " +
                         std::string(40, '7') + "... is out of range"},
        BadInputCase{"SourceHugeWordQuotedShort", "", "1\n" + std::string(3000000, 'x') + "\n",
                     {}, "s.txt:2: source: '" + std::string(40, 'x') + "...' is not an integer"},
        BadInputCase{"SourceFileMissing", "", "", {"-f", "nope.txt"},
                     "nope.txt: cannot open source file: No such file or directory"},
        BadInputCase{"SourceNotAnInteger", "", "1\nabc\n2\n", {},
                     "s.txt:2: source: 'abc' is not an integer"},
        BadInputCase{"SourceFraction", "", "1.5\n", {}, "s.txt:1: source: '1.5' is not an integer"},
        BadInputCase{"SourceNegative", "", "1\n\n-4\n", {}, "s.txt:3: source -4 is negative"},
        BadInputCase{"SourceBeyondThirtyTwoBits", "", "4294967296\n", {},
                     "s.txt:1: source: 4294967296 is out of range"},
        BadInputCase{"SourceOptionTooLarge", "", "", {"-s", "3"},
                     "source 3 is outside the vertices 0 to 2"},
        BadInputCase{"SourceOptionNegative", "", "", {"-s", "-1"},
                     "source -1 is outside the vertices 0 to 2"},
        // A bad dwell-time file is found before the sources are looked at.
        BadInputCase{"DwellBeforeSources", "3 0 1", "abc", {},
                     "d.txt:1: dwell time of vertex 1 (the file declares 3 vertices): the file ends"},
        BadInputCase{"SourceFileAfterGoodDwellFile", "3 0 1 1 1", "", {"-f", "nope.txt"},
                     "nope.txt: cannot open source file: No such file or directory"}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

// The lowest 64-bit value is read as what it is (no negation of it as a
// signed number, which sanitizers report), and both ends are exact.
TEST(DwellFile, SixtyFourBitEndsAreReadExactly) {
  std::unique_ptr<TestRun> g = graph(3, 3);
  write_file("d.txt", "3 0 -9223372036854775808 9223372036854775807 -0");
  g->dwell_for_file(testutil::temp_dir() + "/d.txt");
  EXPECT_EQ(g->dwell_time, (std::vector<long long>{INT64_MIN, INT64_MAX, 0}));
}

// The mismatch line is no error: the run goes on, and a later bad source
// file is still reported, after the line.
TEST(BadInputAfterMismatch, SourceFileErrorFollowsTheLine) {
  write_file("g.txt", "3 3 3\n0 1 1 0\n1 2 2 0\n2 0 3 0\n");
  write_file("d.txt", "4 0 1 1 1 1");
  testutil::RunResult r =
      run_lindrak({"-e", "g.txt", "-a", "foremost", "-n", "d.txt", "-f", "nope.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, mismatch);
  EXPECT_EQ(r.err,
            "lindrak: warning: d.txt: the file declares 4 vertices but the graph has 3; its dwell "
            "times are not read and every bound stays 0\n"
            "lindrak: error: nope.txt: cannot open source file: No such file or directory\n");
}

}  // namespace
