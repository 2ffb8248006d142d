// The edge-list reader: time steps, compression, out-edge lists, and the
// messages for every kind of bad file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "util/error.h"
#include "graph/graph.h"
#include "io/lexer.h"
#include "search/workspace.h"
#include "support/test_graph.h"
#include "support/test_util.h"

namespace {

using testutil::operator<<;

using testgraph::TestRun;

struct ReadCase {
  const char* name;
  std::string file;
  bool compression;
  std::vector<int> stored_times;  // of all edges, tail by tail, each list in file order
  std::vector<int> timestamps;
  int t_start;
  int t_last;
};

class ReaderTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReaderTable, BuildsTimeStepsAndEdgeLists) {
  const ReadCase& c = GetParam();
  TestRun g;
  g.read_input(testutil::write_file("g.txt", c.file), c.compression, false);

  std::vector<int> stored;
  for (int x = 0; x < g.V; ++x)
    for (const Edge& e : g.out_edges[x]) stored.push_back(e.t);
  EXPECT_EQ(stored, c.stored_times);
  EXPECT_EQ(g.timestamps, c.timestamps);
  // Every stored time finds its step.
  for (std::size_t k = 0; k < c.timestamps.size(); ++k)
    EXPECT_EQ(g.out_edges.step_of(g.timestamps, c.timestamps[k]), int(k)) << k;
  EXPECT_EQ(g.t_start, c.t_start);
  EXPECT_EQ(g.t_last, c.t_last);
  EXPECT_EQ(g.values.size(), std::size_t(g.V));
  EXPECT_EQ(g.dwell_time.size(), std::size_t(g.V));
}

const std::string times_3_3_8_10 = "4 4 4\n0 1 3 1\n1 2 3 1\n2 3 8 1\n0 3 10 1\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderTable,
    ::testing::Values(
        ReadCase{"Uncompressed", times_3_3_8_10, false, {3, 10, 3, 8}, {3, 8, 10}, 3, 10},
        ReadCase{"Compressed", times_3_3_8_10, true, {0, 2, 0, 1}, {0, 1, 2}, 0, 2},
        ReadCase{"CompressedTwoSteps", "2 3 2\n0 1 5 1\n1 0 5 1\n0 1 7 1\n", true, {0, 1, 0},
                 {0, 1}, 0, 1},
        ReadCase{"NegativeTimes", "2 3 2\n0 1 -4 1\n1 0 -4 1\n0 1 0 1\n", false, {-4, 0, -4},
                 {-4, 0}, -4, 0},
        ReadCase{"NegativeTimesCompressed", "2 3 2\n0 1 -4 1\n1 0 -4 1\n0 1 0 1\n", true,
                 {0, 1, 0}, {0, 1}, 0, 1},
        ReadCase{"OneEdge", "3 1 3\n2 0 7 5\n", false, {7}, {7}, 7, 7},
        ReadCase{"TrailingNumbersIgnored", "2 1 2\n0 1 4 1\n1 0 9 9\n7 x\n", false, {4}, {4}, 4,
                 4},
        ReadCase{"AnyWhiteSpace", "  2\t1\n\n 2 \r\n0\n1\t\t4 1", false, {4}, {4}, 4, 4}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// The integer lexer shared by the readers and the command line.
TEST(IntegerLexer, RangesSignsAndBases) {
  struct Case {
    const char* text;
    bool hex;
    std::int64_t lo, hi;
    IntegerLexer::Result result;
    std::int64_t value;
  };
  const Case cases[] = {
      {"0", false, int64_min, int64_max, IntegerLexer::ok, 0},
      {"-0", false, int64_min, int64_max, IntegerLexer::ok, 0},
      {"+17", false, int64_min, int64_max, IntegerLexer::ok, 17},
      {"0000000000000000000000000000042", false, int64_min, int64_max, IntegerLexer::ok, 42},
      {"9223372036854775807", false, int64_min, int64_max, IntegerLexer::ok, INT64_MAX},
      {"9223372036854775808", false, int64_min, int64_max, IntegerLexer::out_of_range, 0},
      {"-9223372036854775808", false, int64_min, int64_max, IntegerLexer::ok, INT64_MIN},
      {"-9223372036854775809", false, int64_min, int64_max, IntegerLexer::out_of_range, 0},
      {"18446744073709551616", false, int64_min, int64_max, IntegerLexer::out_of_range, 0},
      {"2147483647", false, int32_min, int32_max, IntegerLexer::ok, 2147483647},
      {"2147483648", false, int32_min, int32_max, IntegerLexer::out_of_range, 0},
      {"-2147483648", false, int32_min, int32_max, IntegerLexer::ok, -2147483648LL},
      {"0x7fffffff", true, int32_min, int32_max, IntegerLexer::ok, 2147483647},
      {"-0x80000000", true, int32_min, int32_max, IntegerLexer::ok, -2147483648LL},
      {"0x80000000", true, int32_min, int32_max, IntegerLexer::out_of_range, 0},
      {"0x10", false, int32_min, int32_max, IntegerLexer::not_integer, 0},
      {"0x", true, int32_min, int32_max, IntegerLexer::not_integer, 0},
      {"", false, int32_min, int32_max, IntegerLexer::not_integer, 0},
      {"-", false, int32_min, int32_max, IntegerLexer::not_integer, 0},
      {"1-", false, int32_min, int32_max, IntegerLexer::not_integer, 0},
      {"--1", false, int32_min, int32_max, IntegerLexer::not_integer, 0},
  };
  for (const Case& c : cases) {
    std::int64_t value = 0;
    const std::string text = c.text;
    EXPECT_EQ(lex_integer(text.data(), text.size(), c.lo, c.hi, value, c.hex), c.result) << text;
    if (c.result == IntegerLexer::ok) {
      EXPECT_EQ(value, c.value) << text;
    }
  }
}

TEST(Reader, KeepsEachTailsEdgesInFileOrderAndLeavesSinksEmpty) {
  TestRun g;
  g.read_input(testutil::write_file("g.txt",
                                    "4 4 3\n1 3 1 10\n0 2 1 20\n1 0 2 30\n1 3 2 40\n"),
               false, true);
  EXPECT_EQ(g.V, 4);
  EXPECT_EQ(g.dynamic_E, 4);
  EXPECT_EQ(g.original_V, 3);
  EXPECT_TRUE(g.backtracking);
  ASSERT_EQ(g.out_edges[1].size(), 3u);
  std::vector<int> weights;
  for (const Edge& e : g.out_edges[1]) {
    EXPECT_EQ(e.u, 1);
    EXPECT_EQ(e.o, 0);
    weights.push_back(e.w);
  }
  EXPECT_EQ(weights, (std::vector<int>{10, 30, 40}));
  EXPECT_EQ(g.out_edges[0].size(), 1u);
  EXPECT_TRUE(g.out_edges[2].empty());
  EXPECT_TRUE(g.out_edges[3].empty());
}

struct BadFile {
  const char* name;
  std::string content;
  std::string message;  // after "<path>:"
};

class BadEdgeFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadEdgeFile, IsRejectedWithFileLineAndReason) {
  const BadFile& c = GetParam();
  const std::string path = testutil::write_file("bad.txt", c.content);
  TestRun g;
  try {
    g.read_input(path, false, false);
    FAIL() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), path + ":" + c.message);
    EXPECT_EQ(e.status, Error::bad_input);
  }
}

// Header counts that do not fit together name the converter.
const std::string hint =
    "; an edge list as published has no header 'V E original_V': convert it with lindrak-import";

INSTANTIATE_TEST_SUITE_P(
    Cases, BadEdgeFile,
    ::testing::Values(
        BadFile{"Empty", "", "1: header: vertex count: the file ends"},
        BadFile{"HeaderCut", "3 2\n", "1: header: original vertex count: the file ends"},
        BadFile{"HeaderNotNumeric", "3 two 3\n", "1: header: edge count: 'two' is not an integer"},
        BadFile{"HeaderOutOfRange", "3000000000 1 1\n0 0 0 0\n",
                "1: header: vertex count: 3000000000 is out of range"},
        BadFile{"NoVertices", "0 1 0\n0 0 0 0\n", "1: header: vertex count 0 is below 1" + hint},
        BadFile{"NoEdges", "2 0 2\n", "1: header: edge count 0 is below 1" + hint},
        // 30 bytes would cost gigabytes of per-vertex arrays.
        BadFile{"VerticesFarBeyondTheEdges", "200000000 1 200000000\n0 1 5 1\n",
                "1: header: vertex count 200000000 is far beyond what 1 edge can name: at most "
                "16777218 (2 per edge and 16777216 without edges) are read"},
        BadFile{"NegativeOriginal", "2 1 -1\n0 1 0 0\n",
                "1: header: original vertex count -1 is outside 0 to the vertex count 2" + hint},
        BadFile{"OriginalAboveV", "2 1 3\n0 1 0 0\n",
                "1: header: original vertex count 3 is outside 0 to the vertex count 2" + hint},
        BadFile{"EndsBeforeLastEdge", "2 3 2\n0 1 0 0\n1 0 1 1\n",
                "3: edge 3 of 3: the file ends"},
        BadFile{"EndsInsideEdge", "2 2 2\n0 1 0 0\n1 0\n", "3: edge 2 of 2: the file ends"},
        BadFile{"TokenNotInteger", "2 2 2\n0 1 0 0\n1 0 1x 1\n",
                "3: edge 2 of 2: '1x' is not an integer"},
        BadFile{"WeightOutOfRange", "2 1 2\n0 1 0 2147483648\n",
                "2: edge 1 of 1: 2147483648 is out of range"},
        // A token longer than the read block (and than any message should
        // be) is quoted by its first 40 characters.
        BadFile{"HugeTokenQuotedShort", "2 1 2\n0 1 " + std::string(3000000, '9') + " 0\n",
                "2: edge 1 of 1: " + std::string(40, '9') + "... is out of range"},
        BadFile{"LowestSixtyFourBitToken", "2 1 2\n0 1 -9223372036854775808 0\n",
                "2: edge 1 of 1: -9223372036854775808 is out of range"},
        BadFile{"TailOutside", "2 2 2\n0 1 0 0\n2 0 1 1\n",
                "3: edge 2 of 2: tail vertex 2 outside 0 to 1"},
        BadFile{"HeadNegative", "2 1 2\n0 -1 0 0\n",
                "2: edge 1 of 1: head vertex -1 outside 0 to 1"},
        BadFile{"TimesDecrease", "2 3 2\n0 1 5 0\n1 0 8 0\n0 1 3 0\n",
                "4: edge 3 of 3: time 3 is earlier than the previous edge's time 8"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(Reader, MissingFileIsNamed) {
  const std::string path = testutil::temp_dir() + "/missing.txt";
  TestRun g;
  try {
    g.read_input(path, false, false);
    FAIL() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), path + ": cannot open edge file: No such file or directory");
  }
}

TEST(Reader, DirectoryIsNotAnEdgeFile) {
  const std::string path = testutil::temp_dir();
  TestRun g;
  try {
    g.read_input(path, false, false);
    FAIL() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), path + ": cannot open edge file: Is a directory");
  }
}

TEST(Reader, BadFileEndsTheRunWithStatusOneAndNoReport) {
  testutil::write_file("bad.txt", "2 2 2\n0 1 0 0\n1 5 1 1\n");
  testutil::RunResult r = testutil::run_lindrak({"-e", "bad.txt", "-a", "foremost", "--print"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "lindrak: error: bad.txt:3: edge 2 of 2: head vertex 5 outside 0 to 1\n");
}

}  // namespace

namespace {

// Numbers that straddle the reader's block boundaries must come out whole.
TEST(Reader, ReadsLargeFilesAcrossBlocksExactly) {
  const int V = 1000, E = 300000;
  std::string text = std::to_string(V) + " " + std::to_string(E) + " " + std::to_string(V) + "\n";
  std::vector<Edge> expected;
  unsigned state = 12345;
  auto next = [&]() { return state = state * 1103515245u + 12345u; };
  int time = -50000;
  for (int k = 0; k < E; ++k) {
    if (next() % 3 == 0) time += int(next() % 7);
    Edge e{int(next() % V), int(next() % V), time, int(next() % 2000000) - 1000000, 0};
    expected.push_back(e);
    // Vary the separators so tokens end at every offset of a block.
    text += std::to_string(e.u) + (k % 2 ? "\t" : " ") + std::to_string(e.v) + "  " +
            std::to_string(e.t) + " " + std::to_string(e.w) + (k % 5 ? "\n" : "\r\n");
  }
  TestRun g;
  g.read_input(testutil::write_file("big.txt", text), false, false);
  std::vector<std::vector<Edge>> by_tail(V);
  for (const Edge& e : expected) by_tail[e.u].push_back(e);
  for (int x = 0; x < V; ++x) {
    ASSERT_EQ(g.out_edges[x].size(), by_tail[x].size());
    for (std::size_t i = 0; i < by_tail[x].size(); ++i) {
      const Edge& a = g.out_edges[x][i];
      const Edge& b = by_tail[x][i];
      ASSERT_TRUE(a.u == b.u && a.v == b.v && a.t == b.t && a.w == b.w) << "vertex " << x;
    }
  }
  EXPECT_EQ(g.t_start, expected.front().t);
  EXPECT_EQ(g.t_last, expected.back().t);
}

}  // namespace

namespace {

// A label-setting criterion's steps are laid out on a second thread while
// the reader goes on. From a pipe the reader cannot size its buffer ahead,
// so the edges move several times under the thread's feet; the costs must
// come out as from the file, and a bad line read while the thread is busy
// must still win over an earlier bad cost, as the costs are checked last.
TEST(Reader, LaysOutStepsWhileReadingFromAFileOrAPipe) {
  const int V = 300, E = 200000;
  std::string body;
  unsigned state = 777;
  auto next = [&]() { return state = state * 1103515245u + 12345u; };
  for (int k = 0; k < E; ++k)
    body += std::to_string((next() >> 8) % V) + " " + std::to_string((next() >> 8) % V) + " " +
            std::to_string(k / 9) + " " + std::to_string(1 + (next() >> 8) % 50) + "\n";
  const std::string header =
      std::to_string(V) + " " + std::to_string(E) + " " + std::to_string(V) + "\n";
  const std::string dir = testutil::temp_dir();
  testutil::write_file("g.txt", header + body);
  // The same edges, the second one's cost negative and a line near the end
  // bad.
  std::string bad = body;
  const std::size_t second = bad.find('\n') + 1;
  const std::size_t third = bad.find('\n', second);
  bad.replace(bad.rfind(' ', third) + 1, third - bad.rfind(' ', third) - 1, "-5");
  const std::size_t late = bad.size() - 20 * 12;
  bad.insert(bad.find('\n', late) + 1, "1 x 2 3\n");
  testutil::write_file("bad.txt", header + bad);

  auto run = [&](const std::string& input) {
    const std::string command = "cd " + dir + " && " + input + " -s 0 --print -a cheapest" +
                                " > out.txt 2> err.txt";
    testutil::RunResult r;
    r.status = WEXITSTATUS(std::system(command.c_str()));
    r.out = testutil::read_file(dir + "/out.txt");
    r.err = testutil::read_file(dir + "/err.txt");
    return r;
  };
  // The report line names the file; the costs above it must agree.
  auto costs = [](const std::string& out) {
    return out.substr(0, out.rfind('\n', out.size() - 2));
  };
  const testutil::RunResult file = run(LINDRAK_BIN " -e g.txt");
  const testutil::RunResult pipe = run("cat g.txt | " LINDRAK_BIN " -e /dev/stdin");
  ASSERT_EQ(file.status, 0) << file.err;
  ASSERT_EQ(pipe.status, 0) << pipe.err;
  EXPECT_EQ(testutil::lines(file.out).size(), static_cast<std::size_t>(V) + 1);
  EXPECT_EQ(costs(pipe.out), costs(file.out));

  const int bad_line = 1 + static_cast<int>(std::count(bad.begin(), bad.begin() +
                                                       static_cast<std::ptrdiff_t>(bad.find("1 x")),
                                                       '\n')) + 1;
  const std::string where = ":" + std::to_string(bad_line) + ": edge " +
                            std::to_string(bad_line - 1) + " of " + std::to_string(E) +
                            ": 'x' is not an integer\n";
  const testutil::RunResult bad_file = run(LINDRAK_BIN " -e bad.txt");
  const testutil::RunResult bad_pipe = run("cat bad.txt | " LINDRAK_BIN " -e /dev/stdin");
  EXPECT_EQ(bad_file.status, 1);
  EXPECT_EQ(bad_file.err, "lindrak: error: bad.txt" + where);
  EXPECT_EQ(bad_pipe.status, 1);
  EXPECT_EQ(bad_pipe.err, "lindrak: error: /dev/stdin" + where);
}

}  // namespace

namespace {

// Where no second thread can be started (here: no process left under the
// user's limit), the reader lays out the steps itself; the run must not
// fail, and its costs are those of a run with the thread.
TEST(Reader, LaysOutStepsItselfWhereNoThreadCanStart) {
  const int V = 200, E = 150000;
  std::string text = std::to_string(V) + " " + std::to_string(E) + " " + std::to_string(V) + "\n";
  unsigned state = 4242;
  auto next = [&]() { return state = state * 1103515245u + 12345u; };
  for (int k = 0; k < E; ++k)
    text += std::to_string((next() >> 8) % V) + " " + std::to_string((next() >> 8) % V) + " " +
            std::to_string(k / 7) + " " + std::to_string(1 + (next() >> 8) % 90) + "\n";
  const std::string dir = testutil::temp_dir();
  testutil::write_file("g.txt", text);
  // Root is not held to the limit: the run is then made as nobody.
  const bool root = geteuid() == 0;
  if (std::system("command -v prlimit > /dev/null 2>&1") != 0 ||
      (root && std::system("command -v setpriv > /dev/null 2>&1") != 0))
    GTEST_SKIP() << "no prlimit, or running as root without setpriv";
  auto limited = [&](const std::string& command) {
    const std::string as = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string line = "chmod -R a+rX " + dir + " && cd " + dir + " && " + as +
                             "prlimit --nproc=1 " + command + " > out.txt 2> err.txt";
    testutil::RunResult r;
    r.status = WEXITSTATUS(std::system(line.c_str()));
    r.out = testutil::read_file(dir + "/out.txt");
    r.err = testutil::read_file(dir + "/err.txt");
    return r;
  };
  if (limited("true").status != 0 || limited("sh -c 'true & wait'").status == 0)
    GTEST_SKIP() << "the limit cannot be set, or does not hold";
  if (limited(LINDRAK_BIN " -e g.txt -s 0 -a foremost").status != 0)
    GTEST_SKIP() << "lindrak cannot run under the limit (a leak checker's own thread, "
                    "or a test folder nobody may read)";

  auto costs = [](const std::string& out) {
    return out.substr(0, out.rfind('\n', out.size() - 2));
  };
  for (const char* criterion : {"cheapest", "fastest"}) {
    const testutil::RunResult alone =
        limited(LINDRAK_BIN " -e g.txt -s 0 --print -j 1 -a " + std::string(criterion));
    const testutil::RunResult r =
        testutil::run_lindrak({"-e", "g.txt", "-s", "0", "--print", "-a", criterion});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(alone.status, 0) << criterion << ": " << alone.err;
    EXPECT_EQ(alone.err, "");
    EXPECT_EQ(costs(alone.out), costs(r.out)) << criterion;
  }
}

}  // namespace
