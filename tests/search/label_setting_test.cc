// Label-setting search and its criteria: the edge cases of the search, the
// repaired faults (repeated arrivals in a step, parallel edges from the
// source, 32-bit overflow, negative costs) and the dispatch by name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "reference/brute_force.h"
#include "reference/reference_label_setting.h"
#include "graph/graph.h"
#include "support/test_graph.h"
#include "support/test_util.h"

namespace {

using testutil::operator<<;

using testgraph::TestRun;


using Labels = std::vector<std::pair<int, int>>;

Labels labels_of(const LabelList& list) {
  LabelList copy = list;
  Labels out;
  while (!copy.empty()) {
    out.push_back(copy.front());
    copy.pop_front();
  }
  return out;
}

using testgraph::load;

// Runs lindrak on the edge list `edges` (written as g.txt in the test's own
// folder, which is the working directory) with `args` and --print, source 0.
testutil::RunResult run(const std::string& edges, std::vector<std::string> args) {
  testutil::write_file("g.txt", edges);
  std::vector<std::string> all{"-e", "g.txt", "-s", "0", "--print"};
  all.insert(all.end(), args.begin(), args.end());
  return testutil::run_lindrak(all);
}

std::vector<long long> printed(const testutil::RunResult& r) {
  std::vector<long long> values;
  for (const brute::OptLine& l : brute::parse_opt_lines(r.out)) values.push_back(l.value);
  return values;
}

// ---- Values of single runs, through the command line ------------------

struct ValueCase {
  const char* name;
  std::string edges;
  std::vector<std::string> args;
  std::vector<long long> values;  // one per input vertex, source first
  std::string err = "";           // the run's warnings
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class Values : public ::testing::TestWithParam<ValueCase> {};

TEST_P(Values, AreThePrintedOptima) {
  const ValueCase& c = GetParam();
  const testutil::RunResult r = run(c.edges, c.args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(printed(r), c.values) << r.out;
}

const std::string linear_weight_only[] = {"--linear", "-u", "0", "-v", "0", "-w",
                                          "0",        "-x", "1", "-y", "0", "-z", "0"};
std::vector<std::string> linear(int u, int v, int w, int x, int y, int z) {
  return {"--linear", "-u", std::to_string(u), "-v", std::to_string(v), "-w", std::to_string(w),
          "-x", std::to_string(x), "-y", std::to_string(y), "-z", std::to_string(z)};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Values,
    ::testing::Values(
        // A label from step 3 at a vertex with dwell 2 serves step 5, not 6.
        ValueCase{"LabelUsableAtDwellBound", "4 3 4\n0 1 3 0\n1 2 5 0\n1 3 6 0\n",
                  {"-a", "hopcount", "-b", "2"}, {0, 1, 2, infinity}},
        ValueCase{"LabelStillUsableOneStepLater", "4 3 4\n0 1 3 0\n1 2 5 0\n1 3 6 0\n",
                  {"-a", "hopcount", "-b", "3"}, {0, 1, 2, 2}},
        // Dwell 0: a walk through 1 leaves at the step it arrived.
        ValueCase{"DwellZeroNeverUsesALabel", "4 3 4\n0 1 3 0\n1 2 3 0\n1 3 4 0\n",
                  {"-a", "hopcount", "-b", "0"}, {0, 1, 2, infinity}},
        // Arrivals (2, 10) then (5, 8): the later, cheaper one serves step 6.
        ValueCase{"CheaperLaterArrivalReplacesLabel", "3 3 3\n0 1 2 10\n0 1 5 8\n1 2 6 0\n",
                  {"-a", "cheapest", "-b", "3"}, {0, 8, 8}},
        // Arrivals (2, 10) then (5, 12): at step 6 with dwell 3, (2, 10) ran out.
        ValueCase{"ExpiredCheapLabelGivesWayToDearerOne",
                  "3 3 3\n0 1 2 10\n0 1 5 12\n1 2 6 0\n", {"-a", "cheapest", "-b", "3"},
                  {0, 10, 12}},
        ValueCase{"CheapLabelServesWhileItLasts", "3 3 3\n0 1 2 10\n0 1 5 12\n1 2 6 0\n",
                  {"-a", "cheapest", "-b", "4"}, {0, 10, 10}},
        // Label (4, 2) at vertex 2, left at step 9: 5 steps of waiting below
        // original_V ...
        ValueCase{"WaitingChargedAtInputVertex", "4 3 4\n0 1 2 0\n1 2 4 0\n2 3 9 0\n",
                  {"-a", "minwait", "-b", "5"}, {0, 0, 2, 7}},
        ValueCase{"WaitingChargedAtInputVertexLinear", "4 3 4\n0 1 2 0\n1 2 4 0\n2 3 9 0\n",
                  linear(0, 0, 0, 0, 0, 1), {0, 0, 2, 7}},
        // ... and free at an auxiliary vertex (3 here, unbounded dwell).
        ValueCase{"WaitingFreeAtAuxiliaryVertex", "4 3 3\n0 1 2 0\n1 3 4 0\n3 2 9 0\n",
                  {"-a", "minwait", "-b", "5"}, {0, 0, 2}},
        ValueCase{"WaitingFreeAtAuxiliaryVertexLinear", "4 3 3\n0 1 2 0\n1 3 4 0\n3 2 9 0\n",
                  linear(0, 0, 0, 0, 0, 1), {0, 0, 2}},
        // Vertex 1: arrivals (1, waiting 0) and (5, waiting 1). Leaving at 6
        // from the later costs 2, from the earlier 5: pruning must compare
        // the waiting-adjusted costs.
        ValueCase{"WaitingAdjustedPruning", "4 4 4\n0 1 1 0\n0 2 4 0\n2 1 5 0\n1 3 6 0\n",
                  {"-a", "minwait", "-b", "9"}, {0, 0, 0, 2}},
        ValueCase{"WaitingAdjustedPruningLinear",
                  "4 4 4\n0 1 1 0\n0 2 4 0\n2 1 5 0\n1 3 6 0\n", linear(0, 0, 0, 0, 0, 1),
                  {0, 0, 0, 2}},
        // Leave at 3, arrive at 7: 4; a later departure at 5 gives 2.
        ValueCase{"FastestSpan", "3 2 3\n0 1 3 0\n1 2 7 0\n", {"-a", "fastest"}, {0, 0, 4}},
        ValueCase{"FastestPrefersLaterDeparture", "3 3 3\n0 1 3 0\n0 1 5 0\n1 2 7 0\n",
                  {"-a", "fastest"}, {0, 0, 2}},
        // The source comes back at 2 after leaving at 1: its value becomes 1.
        ValueCase{"ReverseMarksUnreachedAndSourceReturn", "3 3 3\n0 1 1 0\n1 0 2 0\n0 1 4 0\n",
                  {"-a", "reverse"}, {1, 4, reverse_unreached}},
        ValueCase{"FastestMarksUnreachedWithInfinity", "3 3 3\n0 1 1 0\n1 0 2 0\n0 1 4 0\n",
                  {"-a", "fastest"}, {0, 0, infinity}},
        // Steps before the source's value 0 are skipped.
        ValueCase{"NegativeTimesSkipped", "3 2 3\n0 1 -1 0\n0 2 0 0\n", {"-a", "hopcount"},
                  {0, infinity, 1},
                  "lindrak: warning: g.txt: 1 edge before time 0 takes no part in the hopcount "
                  "search, which starts at time 0 (lindrak-import --rebase-time shifts the "
                  "times)\n"},
        ValueCase{"SourceWithoutOutEdges", "3 1 3\n1 2 0 0\n", {"-a", "cheapest"},
                  {0, infinity, infinity}},
        ValueCase{"SourceWithoutOutEdgesReverse", "3 1 3\n1 2 0 0\n", {"-a", "reverse"},
                  {0, reverse_unreached, reverse_unreached}},
        // Parallel edges from the source at one step: the cheapest counts,
        // whichever comes first in the file.
        ValueCase{"ParallelSourceEdgesCheaperSecond", "3 3 3\n0 1 1 5\n0 1 1 2\n1 2 1 0\n",
                  {"-a", "cheapest"}, {0, 2, 2}},
        ValueCase{"ParallelSourceEdgesCheaperFirst", "3 3 3\n0 1 1 2\n0 1 1 5\n1 2 1 0\n",
                  {"-a", "cheapest"}, {0, 2, 2}},
        ValueCase{"ParallelSourceEdgesLinear", "3 3 3\n0 1 1 5\n0 1 1 2\n1 2 1 0\n",
                  std::vector<std::string>(std::begin(linear_weight_only),
                                           std::end(linear_weight_only)),
                  {0, 2, 2}},
        // ... also against a usable label (cost 4) of the vertex.
        ValueCase{"ParallelSourceEdgesBeatLabel", "3 4 3\n0 1 0 4\n0 1 1 6\n0 1 1 1\n1 2 1 0\n",
                  {"-a", "cheapest"}, {0, 1, 1}},
        ValueCase{"LabelBeatsParallelSourceEdges",
                  "3 4 3\n0 1 0 1\n0 1 1 6\n0 1 1 4\n1 2 1 0\n", {"-a", "cheapest"}, {0, 1, 1}},
        // Waiting weight 2e9: label (0, 0) at 1 is dominated by (2, 1) and
        // must be pruned (its waiting-adjusted cost exceeds 32 bits), else
        // leaving from it at step 3 would overflow.
        ValueCase{"PruningComparesIn64Bits", "4 4 4\n0 1 0 0\n0 2 2 1\n2 1 2 0\n1 3 3 0\n",
                  linear(0, 0, 0, 1, 0, 2000000000), {0, 0, 1, 2000000001}},
        // Unix times: 2 x arrival passes 2^31; the values come out exact.
        ValueCase{"UnixTimesForemostWeightTwo",
                  "3 3 3\n0 1 1600000000 3\n1 2 1600000010 4\n0 2 1600000020 1\n",
                  {"--linear", "-u", "2"}, {0, 1600000004, 1600000022}},
        ValueCase{"UnixTimesBeyond32Bits",
                  "3 3 3\n0 1 1600000000 3\n1 2 1600000010 4\n0 2 1600000020 1\n",
                  {"--linear", "-u", "2", "-v", "0"}, {0, 3200000004, 3200000042}},
        // A walk back to the source at a Unix time: the source's value drops
        // below -2^31; the next step starts it clamped, without error.
        ValueCase{"SourceValueBelow32Bits", "3 3 3\n0 1 1600000000 0\n1 0 1600000000 0\n2 1 1600000005 0\n",
                  linear(0, 2, 0, 0, 0, 0), {-3200000000LL, -3200000000LL, infinity}},
        // Same at step 1600000000; at the next step a walk comes back to the
        // source (cost 1e9) while the source leaves over an edge of cost
        // 1.2e9. Narrowed without clamping, the source's value would wrap to
        // about 1.09e9, the return would look cheaper and the sum of the two
        // costs would overflow.
        ValueCase{"SourceValueClampedNoFalseOverflow",
                  "4 5 4\n0 3 1600000000 0\n3 0 1600000000 0\n0 1 1600000001 0\n"
                  "1 0 1600000001 1000000000\n0 2 1600000001 1200000000\n",
                  linear(0, 2, 0, 1, 0, 0),
                  {-3200000000LL, -3200000002LL, -2000000002LL, -3200000000LL}},
        // Arrivals (1, 0) then (5, 3) at vertex 1: the later one keeps no
        // label, yet where arriving later is worth more than it costs (a
        // negative foremost or fastest weight), it has the lower value.
        ValueCase{"LinearNegativeForemostWeight", "2 2 2\n0 1 1 0\n0 1 5 3\n",
                  linear(-2, 0, 0, 1, 0, 0), {0, -7}},
        ValueCase{"LinearNegativeFastestWeight", "2 2 2\n0 1 1 0\n0 1 5 3\n",
                  linear(0, 2, -2, 1, 0, 0), {0, -7}},
        // Negative weights whose time factor (foremost plus fastest) is not.
        ValueCase{"LinearNegativeWeightsRisingWithTime", "2 2 2\n0 1 1 0\n0 1 5 3\n",
                  linear(-1, -2, 2, 1, 0, 0), {0, 1}},
        // Weights of 2^30 in size: values beyond 32 bits either way.
        ValueCase{"LinearLargeForemostWeight", "2 2 2\n0 1 1 0\n0 1 5 3\n",
                  linear(1073741824, 0, 0, 1, 0, 0), {0, 1073741824}},
        ValueCase{"LinearLargeNegativeForemostWeight", "2 2 2\n0 1 1 0\n0 1 5 3\n",
                  linear(-1073741824, 0, 0, 1, 0, 0), {0, -5368709117LL}},
        ValueCase{"LinearLargeWeightsCancelling", "2 2 2\n0 1 1 0\n0 1 5 3\n",
                  linear(1500000000, 1500000000, -1500000000, 1, 0, 0), {0, 0}},
        // A first value of exactly 2147483647 reads as the unreached mark:
        // the next arrival, dearer and keeping no label, replaces it.
        ValueCase{"LinearValueAtTheUnreachedMark",
                  "2 2 2\n0 1 2147483000 647\n0 1 2147483100 1000\n",
                  linear(1, 0, 0, 1, 0, 0), {0, 2147484100LL}},
        // Vertex 1 waits from 0 to 1500000000 at waiting weight 2, beyond
        // the cost range, but only as a head: an arrival replaces its label
        // and nothing leaves from it, so no error.
        ValueCase{"LongWaitAtAHeadOnly",
                  "3 3 3\n0 1 0 0\n0 2 1500000000 0\n2 1 1500000000 0\n",
                  linear(0, 0, 0, 0, 0, 2), {0, 0, 0}},
        // The longest waiting that still fits.
        ValueCase{"LargestWaitingThatFits", "3 2 3\n0 1 0 0\n1 2 2147483646 0\n",
                  {"-a", "minwait"}, {0, 0, 2147483646}}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

// ---- Errors: negative costs and 32-bit overflow -----------------------

struct ErrorCase {
  const char* name;
  std::string edges;
  std::vector<std::string> args;
  std::string err;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class CostErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CostErrors, StopBeforeAnyOutput) {
  const ErrorCase& c = GetParam();
  const testutil::RunResult r = run(c.edges, c.args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "lindrak: error: " + c.err + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CostErrors,
    ::testing::Values(
        // The first negative edge in file order, not in the order of tails.
        ErrorCase{"NegativeWeightCheapest", "3 2 3\n1 2 0 -1\n0 1 0 -2\n", {"-a", "cheapest"},
                  "g.txt:2: cheapest: the cost of this edge, -1, is negative"},
        ErrorCase{"NegativeWeightLineAfterSplitHeader", "3 3\n3\n0 1 0 1\n\n1 2 0 -7\n0 2 1 -1\n",
                  {"-a", "cheapest"}, "g.txt:5: cheapest: the cost of this edge, -7, is negative"},
        // Lines of edges that share a line or stand after blank lines.
        ErrorCase{"NegativeWeightOnASharedLine", "3 3 3 0 1 0 1 1 2 0 -4\n0 2 1 1\n",
                  {"-a", "cheapest"}, "g.txt:1: cheapest: the cost of this edge, -4, is negative"},
        ErrorCase{"NegativeWeightAfterSharedAndBlankLines",
                  "3 4 3\n0 1 0 1 1 2 0 1\n\n\n0 2 1 1\n1 0 1 -3\n", {"-a", "cheapest"},
                  "g.txt:6: cheapest: the cost of this edge, -3, is negative"},
        ErrorCase{"NegativeWeightTailOnItsOwnLine", "3 2 3\n0 1 0 1\n1\n2 0 -3\n",
                  {"-a", "cheapest"}, "g.txt:3: cheapest: the cost of this edge, -3, is negative"},
        ErrorCase{"WeightReachingInfinity", "3 2 3\n0 1 0 1\n1 2 0 2147483647\n",
                  {"-a", "cheapest"},
                  "g.txt:3: cheapest: the cost of this edge, 2147483647, leaves the 32-bit "
                  "cost range 0 to 2147483646"},
        ErrorCase{"WeightSumOverflows", "3 2 3\n0 1 0 2000000000\n1 2 0 2000000000\n",
                  {"-a", "cheapest"},
                  "cheapest: the sum of a walk's edge costs leaves the 32-bit cost range 0 to "
                  "2147483646"},
        ErrorCase{"FastestSpanBeyond32Bits", "3 2 3\n0 1 -2000000000 0\n1 2 2000000000 0\n",
                  {"-a", "fastest"},
                  "g.txt:2: fastest: the cost of this edge as an edge of the source, "
                  "4000000000, leaves the 32-bit cost range 0 to 2147483646"},
        ErrorCase{"ReverseSpanBeyond32Bits", "3 2 3\n0 1 -2000000000 0\n1 2 2000000000 0\n",
                  {"-a", "reverse"},
                  "g.txt:2: reverse: the cost of this edge as an edge of the source, "
                  "4000000000, leaves the 32-bit cost range 0 to 2147483646"},
        // Times stay below 2147483647, the unreached mark, so the reader
        // refuses this walk's last edge before its waiting is charged.
        ErrorCase{"WaitingBeyond32Bits", "3 2 3\n0 1 0 0\n1 2 2147483647 0\n", {"-a", "minwait"},
                  "g.txt:3: edge 2 of 2: time 2147483647 is not below 2147483647, the mark of an "
                  "unreached vertex"},
        ErrorCase{"LinearWaitingBeyond32Bits", "3 2 3\n0 1 0 0\n1 2 1500000000 0\n",
                  {"--linear", "-u", "0", "-v", "0", "-w", "0", "-z", "2"},
                  "linear combination: a walk's cost plus its waiting charge leaves the 32-bit "
                  "cost range 0 to 2147483646"},
        // Unix times over decades with fastest weight 10: 4 + 1 + 11 x 6e8.
        ErrorCase{"LinearDecadesOfUnixTime", "3 2 3\n0 1 1000000000 4\n1 2 1600000000 4\n",
                  {"--linear", "-w", "10"},
                  "g.txt:2: linear combination: the cost of this edge as an edge of the source, "
                  "6600000005, leaves the 32-bit cost range 0 to 2147483646"},
        ErrorCase{"LinearWeightTermBeyond32Bits", "3 2 3\n0 1 0 4\n1 2 1 1000000000\n",
                  {"--linear", "-x", "3"},
                  "g.txt:3: linear combination: the cost of this edge as an edge of another "
                  "vertex, 3000000001, leaves the 32-bit cost range 0 to 2147483646"},
        ErrorCase{"LinearNegativeWeight", "3 2 3\n0 1 0 -3\n1 2 1 1\n", {"--linear"},
                  "g.txt:2: linear combination: the cost of this edge as an edge of another "
                  "vertex, -2, is negative"},
        // A negative reverse weight makes only the source form negative.
        ErrorCase{"LinearNegativeSourceForm", "3 2 3\n0 1 0 1\n1 2 4 1\n", {"--linear", "-v", "-5"},
                  "g.txt:2: linear combination: the cost of this edge as an edge of the source, "
                  "-14, is negative"},
        ErrorCase{"LinearNegativeWaitingWeight", "3 2 3\n0 1 0 1\n1 2 4 1\n",
                  {"--linear", "-z", "-1"},
                  "linear combination: the waiting weight -1 is negative"},
        // Steps are checked as a whole before their edges: still the first
        // failing edge in file order is named, whichever of its two forms
        // fails. Here the source form fails in the first step, another
        // vertex's form only in the second.
        ErrorCase{"SourceFormInAnEarlierStep", "3 2 3\n0 1 -2000000000 1\n1 2 2000000000 -5\n",
                  {"--linear", "-w", "1"},
                  "g.txt:2: linear combination: the cost of this edge as an edge of the source, "
                  "8000000002, leaves the 32-bit cost range 0 to 2147483646"},
        // Only the step's largest cost leaves the range as the source's.
        ErrorCase{"OnlyTheLargestCostOfAStep", "3 3 3\n0 1 0 5\n1 2 0 2147483000\n0 2 1000 1\n",
                  {"--linear", "-x", "1", "-w", "1"},
                  "g.txt:3: linear combination: the cost of this edge as an edge of the source, "
                  "2147485001, leaves the 32-bit cost range 0 to 2147483646"},
        // A negative reverse weight: only the step's smallest cost goes
        // below 0 as the source's.
        ErrorCase{"OnlyTheSmallestCostOfAStep", "3 3 3\n0 1 0 100\n1 2 0 3\n0 2 10 1\n",
                  {"--linear", "-v", "-5", "-x", "1"},
                  "g.txt:3: linear combination: the cost of this edge as an edge of the source, "
                  "-36, is negative"},
        // Another vertex's form fails on the step's second edge; the first
        // passes both.
        ErrorCase{"AnotherVertexsFormOnASecondEdge", "3 3 3\n0 1 0 1\n0 2 0 -7\n1 2 5 1\n",
                  {"--linear", "-x", "1"},
                  "g.txt:3: linear combination: the cost of this edge as an edge of another "
                  "vertex, -6, is negative"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(CostChecks, WeightsThatNoCostUsesAreNotChecked) {
  const std::string edges = "3 2 3\n0 1 0 -5\n1 2 1 -2147483648\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-a", "fastest"}, {"-a", "reverse"}, {"-a", "hopcount"},
        {"-a", "minwait"}, {"-a", "foremost"}, {"--linear", "-x", "0"}}) {
    const testutil::RunResult r = run(edges, args);
    EXPECT_EQ(r.status, 0) << args[1] << ": " << r.err;
    EXPECT_EQ(r.err, "");
  }
}

// The check names the line from what was read once: an edge file that can
// be read only once (a FIFO, standard input) gets the same message.
TEST(CostChecks, EdgeFileReadOnceFromAFifo) {
  const std::string dir = testutil::temp_dir();
  const std::string fifo = dir + "/edges";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string text = "3 3 3\n0 1 1 2\n\n1 2 2 -5\n2 0 3 1\n";
  const std::string file = testutil::write_file("g.txt", text);
  const std::string expected =
      "lindrak: error: edges:4: cheapest: the cost of this edge, -5, is negative\n";
  // Writer and reader both give up after a while, so that a reader opening
  // the FIFO a second time fails the test instead of hanging.
  const std::string writer = "timeout 10 sh -c 'cat " + file + " > " + fifo + "' &";
  ASSERT_EQ(std::system(writer.c_str()), 0);
  const std::string reader = "cd " + dir + " && timeout 10 " LINDRAK_BIN
                             " -e edges -a cheapest > out.txt 2> err.txt";
  EXPECT_EQ(WEXITSTATUS(std::system(reader.c_str())), 1);
  EXPECT_EQ(testutil::read_file(dir + "/out.txt"), "");
  EXPECT_EQ(testutil::read_file(dir + "/err.txt"), expected);
  // Through /dev/stdin as well.
  const std::string command = "cd " + dir + " && timeout 10 " LINDRAK_BIN
                              " -e /dev/stdin -a cheapest < g.txt 2> err.txt";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  EXPECT_EQ(testutil::read_file(dir + "/err.txt"),
            "lindrak: error: /dev/stdin:4: cheapest: the cost of this edge, -5, is negative\n");
}

// A bad source file is reported before a bad edge cost, as the sources are
// read before the costs are checked.
TEST(CostChecks, SourceErrorsComeFirst) {
  testutil::write_file("s.txt", "x\n");
  testutil::write_file("g.txt", "3 2 3\n0 1 0 -5\n1 2 1 1\n");
  const testutil::RunResult r =
      testutil::run_lindrak({"-e", "g.txt", "-a", "cheapest", "-f", "s.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lindrak: error: s.txt:1: source: 'x' is not an integer\n");
}

TEST(CostChecks, NoSourceNoCheck) {
  testutil::write_file("g.txt", "3 2 3\n0 1 0 -5\n1 2 1 1\n");
  const testutil::RunResult r =
      testutil::run_lindrak({"-e", "g.txt", "-a", "cheapest", "--numsource", "0"});
  EXPECT_EQ(r.status, 0) << r.err;
}

// ---- Dispatch by name -------------------------------------------------

TEST(RunAlgo, NameMustMatchExactly) {
  const std::string edges = "3 2 3\n0 1 1 0\n1 2 2 0\n";
  for (const char* name : {"Fastest", "fastes", "cheapest ", "HOPCOUNT", "min", "", "linear"}) {
    const testutil::RunResult r = run(edges, {"-a", name});
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, "lindrak: error: unknown criterion '" + std::string(name) +
                         "'; the criteria are foremost, fastest, reverse, hopcount, cheapest, "
                         "minwait\n")
        << name;
  }
}

// "algo1", the default of -a, names no criterion: nothing runs.
TEST(RunAlgo, DefaultNameRunsNothing) {
  const std::string edges = "3 2 3\n0 1 1 0\n1 2 2 0\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-a", "algo1"}, std::vector<std::string>{}}) {
    const testutil::RunResult r = run(edges, args);
    ASSERT_EQ(r.status, 0);
    // The starting zeros are left and counted; no run time is recorded.
    EXPECT_EQ(printed(r), (std::vector<long long>{0, 0, 0}));
    const std::vector<std::string> out = testutil::lines(r.out);
    ASSERT_EQ(out.size(), 4u);
    const std::vector<std::string> f = testutil::split_fields(out.back());
    ASSERT_GE(f.size(), 24u);
    EXPECT_EQ(f[1], "algo1");
    for (std::size_t i = 11; i < 17; ++i) EXPECT_EQ(f[i], "3") << " field " << i;
    for (std::size_t i = 17; i < 23; ++i) EXPECT_EQ(f[i], "") << " field " << i;
  }
}

TEST(RunAlgo, EveryNameRunsOnceAndCounts) {
  std::unique_ptr<TestRun> g = load("4 3 4\n0 1 1 3\n1 2 2 1\n2 0 3 1\n", false);
  const std::vector<std::pair<std::string, std::vector<long long>>> expected = {
      {"foremost", {1, 1, 2, infinity}}, {"fastest", {0, 0, 1, infinity}},
      {"reverse", {1, 1, 1, reverse_unreached}}, {"hopcount", {0, 1, 2, infinity}},
      {"cheapest", {0, 3, 4, infinity}}, {"minwait", {0, 0, 1, infinity}}};
  std::size_t runs = 0;
  for (const auto& [name, values] : expected) {
    g->run_algo(name, 0);
    ++runs;
    EXPECT_EQ(g->values, values) << name;
    EXPECT_EQ(g->run_time.size(), runs);
    EXPECT_EQ(g->visited.size(), runs);
    EXPECT_EQ(g->visited.back(), 3.0) << name;
  }
  // An unknown name leaves the last values and still appends a count.
  g->run_algo("Cheapest", 0);
  EXPECT_EQ(g->run_time.size(), runs);
  EXPECT_EQ(g->visited.size(), runs + 1);
  EXPECT_EQ(g->visited.back(), 3.0);
  EXPECT_EQ(g->weights.c_waiting, 1);
}

TEST(RunAlgo, LinearCombinationSetsWeightsAndCounts) {
  std::unique_ptr<TestRun> g = load("4 3 4\n0 1 1 3\n1 2 2 1\n2 0 3 1\n", false);
  g->run_algo_linear_combination(0, 1, 2, 3, 4, 5, 6);
  EXPECT_EQ(g->weights.c_foremost, 1);
  EXPECT_EQ(g->weights.c_reverse, 2);
  EXPECT_EQ(g->weights.c_fastest, 3);
  EXPECT_EQ(g->weights.c_weight, 4);
  EXPECT_EQ(g->weights.c_hopcount, 5);
  EXPECT_EQ(g->weights.c_waiting, 6);
  EXPECT_EQ(g->run_time.size(), 1u);
  EXPECT_EQ(g->visited, (std::vector<double>{3.0}));
  // Vertex 2: arrival 2, departure 1, 2 edges, weight 4, waiting 1.
  EXPECT_EQ(g->values[2], 1 * 2 + 3 * 1 - 2 * 1 + 5 * 2 + 4 * 4 + 6 * 1);
}

// ---- The search's own state, step by step -----------------------------

// Runs a criterion made of `prepare` and `f` with the given flags by the
// search the step layout replaced (reference_label_setting.h), whose state
// lies open between steps: its preparation, then the steps one by one,
// calling `after_step(k)` after step k. Then the search itself runs, which
// must end with the same values and the same stored labels (only the front
// one where none can run out).
template <typename F>
void step_through(TestRun& g, reference::LabelSetting& ref, bool cheapest, bool minwait,
                  Fold fold, Preparation prepare, F after_step) {
  const Criterion c{"test", false, false, Search::label_setting, prepare, nullptr, fold,
                    cheapest,   minwait, infinity};
  const CostFunction f = cost_function(c);
  g.prepare_costs(c, Weights{});
  g.set_criterion(c, Weights{});
  ref.initial_variations(0);
  for (std::size_t k = 0; k < g.timestamps.size(); ++k) {
    const int time = g.timestamps[k];
    if (time >= g.values[0]) {
      ref.mod_dijkstra(time, 0, static_cast<int>(k), cheapest, minwait, f);
      ref.node_list[k].clear();
    }
    after_step(k);
  }
  const std::vector<long long> values = g.values;
  const std::vector<long long> first_reach = g.f_time;
  run_source(g, c, 0);
  EXPECT_EQ(g.values, values);
  EXPECT_EQ(g.f_time, first_reach);
  bool expiring = false;
  for (long long bound : g.dwell_time) expiring = expiring || bound < g.t_last - g.t_start;
  // Without records, waiting charges and labels that run out, nothing reads
  // the front's arrival step (it reads as 0).
  const bool step_kept = g.backtracking || minwait || expiring;
  for (int x = 0; x < g.V; ++x) {
    Labels before = labels_of(ref.d_list[static_cast<std::size_t>(x)]);
    const Labels now = g.labels.labels(x);
    if (!step_kept && !before.empty()) before.front().first = 0;
    if (g.dwell_time[static_cast<std::size_t>(x)] >= g.t_last - g.t_start)
      EXPECT_EQ(now, before.empty() ? Labels{} : Labels{before.front()}) << x;
    else
      EXPECT_EQ(now, before) << x;
  }
}

// Labels that never run out, without records: the search keeps only the
// fronts, apart from the values, and folds a value only where an arrival
// undercuts the front (or takes it from the front after the run). Each
// case ends with the reference's values, first reaches and fronts, with
// and without waiting charges; the source also arrives as a head, and
// `cheapest` leaves it through a stored label.
TEST(Labels, FrontsAloneWithoutRecordsMatchTheReference) {
  struct Run {
    const char* name;
    bool cheapest;
    bool minwait;
    Fold fold;
    Preparation prepare;
  };
  const Run runs[] = {
      {"fastest", false, false, Fold::span, &cost_nothing},
      {"reverse", false, false, Fold::departure, &cost_nothing},
      {"hopcount", false, false, Fold::least_cost, &cost_one_hop},
      {"cheapest", true, false, Fold::least_cost, &cost_weight},
      {"minwait", false, true, Fold::least_cost, &cost_nothing},
      {"fastest, waiting", false, true, Fold::span, &cost_nothing},
      {"cheapest, waiting", true, true, Fold::least_cost, &cost_weight},
  };
  const char* const graphs[] = {
      // A later, cheaper walk to 2 and back to the source, which then
      // leaves again.
      "4 7 4\n0 1 1 4\n1 2 2 1\n0 2 3 9\n2 0 4 1\n0 1 5 1\n1 3 6 2\n2 3 6 7\n",
      // Chains within steps, parallel edges and a self-loop.
      "5 9 5\n0 1 2 3\n1 2 2 1\n2 3 2 1\n0 2 2 8\n1 1 3 0\n1 3 3 2\n1 3 3 5\n3 4 4 1\n0 4 4 6\n",
      // Negative times, also the last one: no reverse value follows from a
      // front there.
      "4 5 4\n0 1 -9 2\n1 2 -7 1\n0 2 -6 5\n2 3 -4 1\n1 3 -3 3\n",
  };
  for (const char* text : graphs) {
    for (const Run& r : runs) {
      SCOPED_TRACE(std::string(r.name) + " on " + text);
      std::unique_ptr<TestRun> g = load(text, false);
      reference::LabelSetting ref(*g);
      step_through(*g, ref, r.cheapest, r.minwait, r.fold, r.prepare, [](std::size_t) {});
    }
  }
}

TEST(Labels, CheaperLaterArrivalRemovesTheOlderLabel) {
  std::unique_ptr<TestRun> g = load("3 3 3\n0 1 2 10\n0 1 5 8\n1 2 6 0\n", false, 3);
  std::vector<Labels> seen;
  reference::LabelSetting ref(*g);
  step_through(*g, ref, true, false, Fold::least_cost, &cost_weight,
               [&](std::size_t) { seen.push_back(labels_of(ref.d_list[1])); });
  EXPECT_EQ(seen, (std::vector<Labels>{{{2, 10}}, {{5, 8}}, {{5, 8}}}));
}

TEST(Labels, DearerLaterArrivalIsKeptAndOlderRunsOut) {
  std::unique_ptr<TestRun> g = load("3 3 3\n0 1 2 10\n0 1 5 12\n1 2 6 0\n", false, 3);
  std::vector<Labels> seen;
  reference::LabelSetting ref(*g);
  step_through(*g, ref, true, false, Fold::least_cost, &cost_weight,
               [&](std::size_t) { seen.push_back(labels_of(ref.d_list[1])); });
  EXPECT_EQ(seen, (std::vector<Labels>{{{2, 10}}, {{2, 10}, {5, 12}}, {{5, 12}}}));
  EXPECT_EQ(g->values[2], 12);
}

TEST(Labels, BetweenStepsDistanceAndRecordsAreClear) {
  std::unique_ptr<TestRun> g = load("4 5 4\n0 1 1 2\n1 2 1 1\n0 2 1 5\n2 3 2 1\n1 3 3 1\n", true);
  reference::LabelSetting ref(*g);
  step_through(*g, ref, true, false, Fold::least_cost, &cost_weight,
               [&](std::size_t k) {
                 for (int v = 1; v < g->V; ++v) {
                   EXPECT_EQ(ref.distance[static_cast<std::size_t>(v)], infinity) << k << " " << v;
                   EXPECT_EQ(ref.reached_algo2[static_cast<std::size_t>(v)], Record(infinity, 0, 0));
                 }
               });
  EXPECT_EQ(g->values, (std::vector<long long>{0, 2, 3, 3}));
}

TEST(Labels, DwellTwoLabelRemovedAtStepSix) {
  std::unique_ptr<TestRun> g = load("4 3 4\n0 1 3 0\n1 2 5 0\n1 3 6 0\n", false, 2);
  std::vector<Labels> seen;
  reference::LabelSetting ref(*g);
  step_through(*g, ref, false, false, Fold::least_cost, &cost_one_hop,
               [&](std::size_t) { seen.push_back(labels_of(ref.d_list[1])); });
  EXPECT_EQ(seen, (std::vector<Labels>{{{3, 1}}, {{3, 1}}, {}}));
}

// Vertex 1 is reached at step 1 first over 0->1 (cost 5), then improved to
// 2 over 0->2->1: the arrival is settled once, with no second record or label.
TEST(RepeatedArrivals, SettledOncePerStep) {
  std::unique_ptr<TestRun> g = load("3 3 3\n0 1 1 5\n0 2 1 1\n2 1 1 1\n", true);
  g->run_algo("cheapest", 0);
  EXPECT_EQ(g->values, (std::vector<long long>{0, 2, 1}));
  EXPECT_EQ(g->predecessor[1], (std::vector<Record>{{1, 2, 1}}));
  EXPECT_EQ(g->backtracking_opt[1], Record(1, 2, 1));
  EXPECT_EQ(g->labels.labels(1), (Labels{{1, 2}}));
}

TEST(RepeatedArrivals, SettledOncePerStepWithWaiting) {
  // The same improvement under the linear combination, which charges
  // waiting, and a later arrival at 1 that compares with 1's labels.
  std::unique_ptr<TestRun> g = load("3 4 3\n0 1 1 5\n0 2 1 1\n2 1 1 1\n0 1 3 0\n", true);
  g->run_algo_linear_combination(0, 0, 0, 0, 1, 0, 1);
  EXPECT_EQ(g->values, (std::vector<long long>{0, 0, 1}));
  EXPECT_EQ(g->predecessor[1], (std::vector<Record>{{1, 2, 1}, {3, 0, 3}}));
  EXPECT_EQ(g->labels.labels(1), (Labels{{3, 0}}));
}

// A tail whose cost falls after its edges were first followed: at step 1,
// vertex 1 (cost 2000000000) comes before 2 (cost 0), whose edge to 1 then
// makes 1 cheaper. The sum over 1's edge from its first cost overflows, from
// its final cost only in the second case: an overflow is an error only
// there, with records kept or not.
TEST(StepCosts, OverflowOnlyFromTheFinalCost) {
  struct Case {
    std::string edges;
    std::string expected;  // an optimum line, or the error
  };
  const Case cases[] = {
      {"4 4 4\n0 1 0 2000000000\n0 2 0 0\n1 3 1 1000000000\n2 1 1 0\n",
       "i: 3 opt: 1000000000\n"},
      {"4 4 4\n0 1 0 2000000000\n0 2 0 0\n1 3 1 1000000000\n2 1 1 1500000000\n",
       "lindrak: error: cheapest: the sum of a walk's edge costs leaves the 32-bit cost range 0 "
       "to 2147483646\n"},
  };
  for (const Case& c : cases) {
    for (bool records : {false, true}) {
      std::vector<std::string> args{"-a", "cheapest", "-s", "0", "--print"};
      if (records) args.push_back("-p");
      const testutil::RunResult r = run(c.edges, args);
      EXPECT_NE((r.out + r.err).find(c.expected), std::string::npos)
          << c.edges << (records ? " -p" : "") << "\n"
          << r.out << r.err;
    }
  }
}

// Vertices 1 and 2 both leave step 1 with cost 1 (2 was pushed first) and
// both reach 3 with cost 2: the smaller vertex id comes out of the queue
// first, and the first equal-cost arrival keeps the record.
TEST(Queue, EqualCostsComeOutInVertexOrder) {
  const std::string edges = "4 4 4\n0 2 1 1\n0 1 1 1\n2 3 1 1\n1 3 1 1\n";
  std::unique_ptr<TestRun> g = load(edges, true);
  g->run_algo("cheapest", 0);
  EXPECT_EQ(g->values[3], 2);
  EXPECT_EQ(g->backtracking_opt[3], Record(1, 1, 1));
  EXPECT_EQ(g->predecessor[3], (std::vector<Record>{{1, 1, 1}}));
  testutil::write_file("g.txt", edges);
  const testutil::RunResult r =
      testutil::run_lindrak({"-e", "g.txt", "-a", "cheapest", "-s", "0", "-p", "--print"});
  const std::vector<std::vector<int>> paths = brute::parse_paths(r.out);
  ASSERT_EQ(paths.size(), 3u) << r.out;
  EXPECT_EQ(paths[2], (std::vector<int>{3, 1, 0}));
}

// Parallel edges from the source: the cheapest gives the arrival record, and
// backtracking_tmp names what gives the vertex's leaving cost.
TEST(ParallelSourceEdges, RecordAndLeavingStep) {
  struct Case {
    std::string edges;
    long long arr1, arr2;
    Record via1_at_1;  // record of 1 at step 1
    Record opt2;       // how 2 got its value
  };
  const Case cases[] = {
      // Label (0, 1) is cheaper than the edges (6, 4): 1 leaves from step 0.
      {"3 4 3\n0 1 0 1\n0 1 1 6\n0 1 1 4\n1 2 1 0\n", 1, 1, {1, 0, 1}, {1, 1, 0}},
      // Label (0, 5) is dearer than the edge of cost 2.
      {"3 4 3\n0 1 0 5\n0 1 1 6\n0 1 1 2\n1 2 1 0\n", 2, 2, {1, 0, 1}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TestRun> g = load(c.edges, true);
    g->run_algo("cheapest", 0);
    EXPECT_EQ(g->values[1], c.arr1) << c.edges;
    EXPECT_EQ(g->values[2], c.arr2) << c.edges;
    ASSERT_EQ(g->predecessor[1].size(), 2u) << c.edges;
    EXPECT_EQ(g->predecessor[1][1], c.via1_at_1) << c.edges;
    EXPECT_EQ(g->backtracking_opt[2], c.opt2) << c.edges;
  }
}

TEST(SourceValue, ClampedAtTheStartOfAStep) {
  std::unique_ptr<TestRun> g =
      load("3 3 3\n0 1 1600000000 0\n1 0 1600000000 0\n2 1 1600000005 0\n", false);
  g->run_algo_linear_combination(0, 0, 2, 0, 0, 0, 0);
  EXPECT_EQ(g->values[0], -3200000000LL);
  // The clamped start as the search before the step layout kept it.
  reference::LabelSetting ref(*g);
  ref.run(linear_criterion(), 0);
  EXPECT_EQ(g->values[0], -3200000000LL);
  EXPECT_EQ(ref.distance[0], INT_MIN);
}

TEST(CostFunctions, UnreachedMarkIsNoValueYet) {
  TestRun g;
  g.t_last = 10;
  g.weights.c_foremost = 3;
  auto fold = [](const char* name) {
    return cost_function(name == nullptr ? linear_criterion() : *find_criterion(name));
  };
  EXPECT_EQ(fold("fastest")(g, infinity, 5, 7), 2);
  EXPECT_EQ(fold("fastest")(g, 1, 5, 7), 1);
  EXPECT_EQ(fold("reverse")(g, reverse_unreached, 4, 0), 6);
  EXPECT_EQ(fold("reverse")(g, 7, 4, 0), 7);
  EXPECT_EQ(fold("cheapest")(g, infinity, 9, 0), 9);
  EXPECT_EQ(fold("hopcount")(g, 3, 9, 0), 3);
  EXPECT_EQ(fold("minwait")(g, infinity, 0, 0), 0);
  // A value beyond 32 bits replaces the mark, and is kept against a larger one.
  g.weights.c_foremost = 2;
  g.t_last = 1600000000;
  EXPECT_EQ(fold(nullptr)(g, infinity, 4, 1600000000), 3200000004LL);
  EXPECT_EQ(fold(nullptr)(g, 3200000004LL, 9, 1600000000), 3200000004LL);
  EXPECT_EQ(fold(nullptr)(g, 3200000004LL, 1, 1600000000), 3200000001LL);
}

TEST(Preparations, EdgeCostsPerCriterion) {
  std::unique_ptr<TestRun> g = load("3 3 3\n0 1 2 7\n1 2 4 3\n0 2 6 5\n", false);
  // The cost of each edge in a run from `source`: the prepared `o`, and on
  // the source's edges the span charge the search adds.
  Weights weights;
  auto costs = [&](const char* name, int source) {
    const Criterion& c = name == nullptr ? linear_criterion() : *find_criterion(name);
    g->prepare_costs(c, weights);
    g->set_criterion(c, weights);
    std::vector<int> o;
    for (const Edge& e : g->out_edges)
      o.push_back(static_cast<int>(e.o + (e.u == source ? g->span * (g->t_last - e.t) : 0)));
    return o;
  };
  // Tail order: 0->1 (t2), 0->2 (t6), 1->2 (t4); t_last 6.
  EXPECT_EQ(costs("fastest", 0), (std::vector<int>{4, 0, 0}));
  EXPECT_EQ(costs("fastest", 1), (std::vector<int>{0, 0, 2}));
  EXPECT_EQ(costs("reverse", 0), (std::vector<int>{4, 0, 0}));
  EXPECT_EQ(costs("hopcount", 0), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(costs("cheapest", 0), (std::vector<int>{7, 5, 3}));
  EXPECT_EQ(costs("minwait", 0), (std::vector<int>{0, 0, 0}));
  weights.c_weight = 2;
  weights.c_hopcount = 3;
  weights.c_reverse = 1;
  weights.c_fastest = 4;
  EXPECT_EQ(costs(nullptr, 0), (std::vector<int>{2 * 7 + 3 + 5 * 4, 2 * 5 + 3, 2 * 3 + 3}));
}

// ---- The linear combination reproduces single criteria ----------------

TEST(LinearCombination, ReproducesForemostCheapestAndHopCount) {
  struct Pair {
    const char* algo;
    std::vector<std::string> weights;
  };
  const Pair pairs[] = {
      {"foremost", {"-u", "1", "-v", "0", "-w", "0", "-x", "0", "-y", "0", "-z", "0"}},
      {"cheapest", {"-u", "0", "-v", "0", "-w", "0", "-x", "1", "-y", "0", "-z", "0"}},
      {"hopcount", {"-u", "0", "-v", "0", "-w", "0", "-x", "0", "-y", "1", "-z", "0"}},
  };
  std::mt19937 rng(7);
  brute::GraphOptions o;
  o.max_vertices = 7;
  o.max_edges = 14;
  o.auxiliary = true;
  for (int i = 0; i < 40; ++i) {
    brute::Graph g = brute::random_graph(rng, o);
    testutil::write_file("g.txt", brute::edge_file_text(g));
    const std::string beta = std::to_string(i % 4 == 3 ? infinity : i % 4);
    for (const Pair& p : pairs) {
      std::vector<std::string> single{"-e", "g.txt", "-s", "0", "--print", "-b", beta, "-a", p.algo};
      std::vector<std::string> lin{"-e", "g.txt", "-s", "0", "--print", "-b", beta, "--linear"};
      lin.insert(lin.end(), p.weights.begin(), p.weights.end());
      std::vector<long long> a = printed(testutil::run_lindrak(single));
      std::vector<long long> b = printed(testutil::run_lindrak(lin));
      ASSERT_EQ(a.size(), b.size());
      ASSERT_FALSE(a.empty());
      a.erase(a.begin());  // the source's own value differs by definition
      b.erase(b.begin());
      EXPECT_EQ(a, b) << p.algo << " -b " << beta << "\n" << brute::describe(g);
    }
  }
}

}  // namespace

namespace {

// The graph is only read during runs: runs on separate workspaces over one
// graph, in any order, give what a fresh workspace per source gives, and
// leave the edge costs as prepared.
TEST(Workspaces, ShareOneReadOnlyGraph) {
  std::mt19937 rng(11);
  brute::GraphOptions o;
  o.max_vertices = 8;
  o.max_edges = 20;
  o.auxiliary = true;
  Weights weights{1, 2, 1, 1, 1, 1};
  for (std::size_t k = 0; k < criteria_count; ++k) {
    const Criterion& c = criteria[k];
    for (int i = 0; i < 20; ++i) {
      brute::Graph bg = brute::random_graph(rng, o);
      Graph g;
      const CostPlan plan{&c, &weights};
      g.read_input(testutil::write_file("g.txt", brute::edge_file_text(bg)), false, true, plan);
      g.dwell_for_number(2);
      std::vector<int> costs;
      for (const Edge& e : g.out_edges) costs.push_back(e.o);
      auto fresh_run = [&](int s) {
        Workspace w(g);
        w.set_criterion(c, weights);
        run_source(w, c, s);
        return w.values;
      };
      Workspace a(g), b(g);
      a.set_criterion(c, weights);
      b.set_criterion(c, weights);
      for (int s = g.V - 1; s >= 0; --s) {
        Workspace& w = s % 2 == 0 ? a : b;
        try {
          run_source(w, c, s);
        } catch (const Error&) {
          continue;  // a cost beyond 32 bits: no values to compare
        }
        EXPECT_EQ(w.values, fresh_run(s)) << c.name << " case " << i << " source " << s;
      }
      std::vector<int> after;
      for (const Edge& e : g.out_edges) after.push_back(e.o);
      EXPECT_EQ(after, costs) << c.name;
    }
  }
}

}  // namespace
