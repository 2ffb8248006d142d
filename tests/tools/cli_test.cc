// The command line end to end: early exits, parser errors and option rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_util.h"

namespace {

using testutil::operator<<;

using testutil::run_lindrak;

const char* const help_hint = "Run ./lindrak --help for a documentation.\n";
const char* const no_edge = "No input file detected! Run ./lindrak -e edgefile.\n";

struct EarlyExit {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  std::string err = "";
};

class EarlyExits : public ::testing::TestWithParam<EarlyExit> {};

TEST_P(EarlyExits, PrintTheirLineAndSucceed) {
  const EarlyExit& c = GetParam();
  testutil::RunResult r = run_lindrak(c.args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EarlyExits,
    ::testing::Values(EarlyExit{"Empty", {}, help_hint},
                      EarlyExit{"UnknownWordsOnly", {"foo", "--bar", "-q", "--baz=3"}, help_hint,
                                "lindrak: warning: stray argument 'foo' ignored\n"
                                "lindrak: warning: unknown option '--bar' ignored\n"
                                "lindrak: warning: unknown option '-q' ignored\n"
                                "lindrak: warning: unknown option '--baz' ignored\n"},
                      EarlyExit{"BetaWithoutEdge", {"--beta", "5"}, no_edge},
                      EarlyExit{"ShortBetaWithoutEdge", {"-b", "5"}, no_edge},
                      EarlyExit{"CreateListWithoutEdge", {"--createList", "10"}, no_edge}),
    [](const ::testing::TestParamInfo<EarlyExit>& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpWinsOverEveryOtherOption) {
  testutil::write_file("g.txt", "2 1 2\n0 1 0 0\n");
  testutil::RunResult alone = run_lindrak({"-h"});
  testutil::RunResult mixed =
      run_lindrak({"-e", "g.txt", "-a", "foremost", "--print", "-h", "--createList", "3"});
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(mixed.status, 0);
  EXPECT_EQ(mixed.out, alone.out);
  EXPECT_EQ(mixed.out.find("g.txt,"), std::string::npos);
}

struct ParserError {
  const char* name;
  std::vector<std::string> args;
  std::string err;
};

class ParserErrors : public ::testing::TestWithParam<ParserError> {};

TEST_P(ParserErrors, ExitWithStatusTwoAndNothingOnStdout) {
  const ParserError& c = GetParam();
  testutil::write_file("g.txt", "2 1 2\n0 1 0 0\n");
  testutil::RunResult r = run_lindrak(c.args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "lindrak: error: " + c.err + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParserErrors,
    ::testing::Values(
        ParserError{"ValueMissingAtEnd", {"-e", "g.txt", "-b"}, "Option \xE2\x80\x98" "b\xE2\x80\x99 is missing an argument"},
        ParserError{"NotAnInteger", {"-e", "g.txt", "-b", "abc"},
                    "Argument \xE2\x80\x98" "abc\xE2\x80\x99 failed to parse"},
        ParserError{"BeyondInt32Wrapped", {"-e", "g.txt", "--beta", "10000000000"},
                    "Argument '10000000000' for option '--beta' is not a 32-bit integer"},
        ParserError{"BeyondInt32Source", {"-e", "g.txt", "-s", "5000000000"},
                    "Argument '5000000000' for option '--source' is not a 32-bit integer"},
        // Values the parser itself sees overflow get its own message.
        ParserError{"JustAboveInt32", {"-e", "g.txt", "--numsource", "2147483648"},
                    "Argument \xE2\x80\x98" "2147483648\xE2\x80\x99 failed to parse"},
        ParserError{"WrappedWeight", {"-e", "g.txt", "-l", "-w", "10000000000"},
                    "Argument '10000000000' for option '--fastest' is not a 32-bit integer"},
        ParserError{"WrappedNegative", {"-e", "g.txt", "-b", "-5000000000"},
                    "Argument '-5000000000' for option '--beta' is not a 32-bit integer"},
        ParserError{"BadSwitchValue", {"-e", "g.txt", "--print=maybe"},
                    "Argument \xE2\x80\x98maybe\xE2\x80\x99 failed to parse"},
        ParserError{"NegativeThreads", {"-e", "g.txt", "-j", "-1"},
                    "Argument '-1' for option '--threads' is outside 0 to 1024"},
        ParserError{"TooManyThreads", {"-e", "g.txt", "--threads", "1025"},
                    "Argument '1025' for option '--threads' is outside 0 to 1024"},
        ParserError{"ThreadsWrapped", {"-e", "g.txt", "--threads", "10000000000"},
                    "Argument '10000000000' for option '--threads' is not a 32-bit integer"},
        ParserError{"ThreadsNotANumber", {"-e", "g.txt", "-j", "many"},
                    "Argument \xE2\x80\x98many\xE2\x80\x99 failed to parse"},
        // Checked before the help request and the missing edge file.
        ParserError{"BadThreadsWithHelp", {"-h", "-j", "-3"},
                    "Argument '-3' for option '--threads' is outside 0 to 1024"},
        // Sweeps and the source options, refused before any output.
        ParserError{"UnknownCriterionInList", {"-e", "g.txt", "-a", "foremost,fastes"},
                    "unknown criterion 'fastes'; the criteria are foremost, fastest, "
                    "reverse, hopcount, cheapest, minwait"},
        ParserError{"EmptyCriterion", {"-e", "g.txt", "-a", "foremost,"},
                    "unknown criterion ''; the criteria are foremost, fastest, reverse, "
                    "hopcount, cheapest, minwait"},
        ParserError{"RepeatedCriterion", {"-e", "g.txt", "-a", "foremost,hopcount,foremost"},
                    "option '--algo' lists 'foremost' twice"},
        ParserError{"Algo1InList", {"-e", "g.txt", "-a", "foremost,algo1"},
                    "-a 'foremost,algo1': algo1 runs no search and takes no part in a list"},
        ParserError{"ListWithLinear", {"-e", "g.txt", "-l", "-a", "foremost,fastest"},
                    "--linear runs the linear combination alone; -a 'foremost,fastest' lists "
                    "criteria"},
        ParserError{"EmptyBound", {"-e", "g.txt", "-a", "foremost", "-b", "1,,2"},
                    "Argument '1,,2' for option '--beta' has an empty entry"},
        ParserError{"BoundNotANumber", {"-e", "g.txt", "-a", "foremost", "-b", "1,x"},
                    "Argument \xE2\x80\x98x\xE2\x80\x99 failed to parse"},
        ParserError{"BoundBeyond32Bits", {"-e", "g.txt", "-a", "foremost", "-b", "inf,10000000000"},
                    "Argument '10000000000' for option '--beta' is not a 32-bit integer"},
        ParserError{"RepeatedBound", {"-e", "g.txt", "-a", "foremost", "-b", "3,inf,3"},
                    "option '--beta' lists '3' twice"},
        ParserError{"InfTwice", {"-e", "g.txt", "-a", "foremost", "-b", "inf,2147483647"},
                    "option '--beta' lists '2147483647' twice"},
        ParserError{"WalksWithoutBacktracking",
                    {"-e", "g.txt", "-a", "foremost", "--walks", "w.csv"},
                    "--walks writes the walks -p rebuilds; add -p (--backtracking)"},
        ParserError{"EmptyWalksName", {"-e", "g.txt", "-a", "foremost", "-p", "--walks", ""},
                    "option '--walks' needs a file name"},
        ParserError{"OutputWithoutCreateList", {"-e", "g.txt", "-a", "foremost", "-o", "list.txt"},
                    "-o names the file of --createList, which is not given"},
        ParserError{"SeedWithoutDraws",
                    {"-e", "g.txt", "-a", "foremost", "-f", "s.txt", "--seed", "4"},
                    "--seed and --distinct draw the sources of --numsource or --createList; "
                    "neither is given"},
        ParserError{"DistinctWithoutDraws", {"-e", "g.txt", "-a", "foremost", "--distinct"},
                    "--seed and --distinct draw the sources of --numsource or --createList; "
                    "neither is given"},
        ParserError{"AllSourcesWithSourceFile", {"-e", "g.txt", "--all-sources", "-f", "s.txt"},
                    "--all-sources and --sourcefile both choose the sources"},
        ParserError{"AllSourcesWithSource", {"-e", "g.txt", "--all-sources", "-s", "1"},
                    "--all-sources and --source both choose the sources"},
        // The walk models' options.
        ParserError{"FromAfterUntil", {"-e", "g.txt", "-a", "fastest", "--from", "5", "--until", "4"},
                    "--from 5 is later than --until 4: no edge would take part"},
        ParserError{"FromBeyond32Bits", {"-e", "g.txt", "--from", "2147483648"},
                    "Argument \xE2\x80\x98" "2147483648\xE2\x80\x99 failed to parse"},
        ParserError{"UntilWrapped", {"-e", "g.txt", "--until", "-10000000000"},
                    "Argument '-10000000000' for option '--until' is not a 32-bit integer"},
        ParserError{"FromNotANumber", {"-e", "g.txt", "--from", "noon"},
                    "Argument \xE2\x80\x98noon\xE2\x80\x99 failed to parse"},
        ParserError{"StrictWithValue", {"-e", "g.txt", "--strict=maybe"},
                    "Argument \xE2\x80\x98maybe\xE2\x80\x99 failed to parse"},
        ParserError{"MoreDistinctThanVertices", {"-e", "g.txt", "--numsource", "3", "--distinct"},
                    "--distinct: 3 sources asked for, but the graph has 2 input vertices"}),
    [](const ::testing::TestParamInfo<ParserError>& info) { return std::string(info.param.name); });

TEST(CommandLine, Int32BoundsAreAccepted) {
  testutil::write_file("g.txt", "2 1 2\n0 1 0 0\n");
  for (const char* beta : {"2147483647", "-2147483648"}) {
    testutil::RunResult r = run_lindrak({"-e", "g.txt", "-b", beta});
    EXPECT_EQ(r.status, 0) << beta << r.err;
    std::vector<std::string> f = testutil::split_fields(r.out);
    ASSERT_GT(f.size(), 9u);
    EXPECT_EQ(f[8], beta);
  }
}

TEST(CommandLine, SourceOutsideTheGraphIsRejected) {
  testutil::write_file("g.txt", "3 1 3\n0 1 0 0\n");
  for (const char* s : {"3", "-1"}) {
    testutil::RunResult r = run_lindrak({"-e", "g.txt", "-a", "foremost", "-s", s});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lindrak: error: source " + std::string(s) +
                         " is outside the vertices 0 to 2\n");
  }
}

TEST(CommandLine, PrintFalseSwitchesPrintingOff) {
  testutil::write_file("g.txt", "3 2 3\n0 1 0 0\n1 2 1 0\n");
  testutil::RunResult on = run_lindrak({"-e", "g.txt", "-a", "foremost", "--print"});
  testutil::RunResult off = run_lindrak({"-e", "g.txt", "-a", "foremost", "--print=false"});
  EXPECT_EQ(testutil::lines(on.out).size(), 4u);
  EXPECT_EQ(testutil::lines(off.out).size(), 1u);
  const std::string values = "i: 0 opt: 0\ni: 1 opt: 0\ni: 2 opt: 1\n";
  EXPECT_EQ(on.out.substr(0, values.size()), values);
}

TEST(CommandLine, SourceFileWinsOverNumsourceAndSource) {
  testutil::write_file("g.txt", "3 2 3\n0 1 0 0\n1 2 1 0\n");
  testutil::write_file("s.txt", "1\n");
  testutil::RunResult r = run_lindrak(
      {"-e", "g.txt", "-a", "foremost", "-f", "s.txt", "--numsource", "5", "-s", "2", "--print"});
  EXPECT_EQ(r.status, 0);
  const std::string values = "i: 0 opt: 2147483647\ni: 1 opt: 1\ni: 2 opt: 1\ng.txt,";
  EXPECT_EQ(r.out.substr(0, values.size()), values);
}

}  // namespace
