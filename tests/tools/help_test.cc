#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_util.h"
#include "tools/lindrak_options.h"

using testutil::lines;
using testutil::read_file;
using testutil::run_lindrak;

namespace {

using testutil::operator<<;

std::string historic_help() { return read_file(LINDRAK_SOURCE_DIR "/tests/data/help.txt"); }
// The historic text, byte for byte, then the list of every option.
std::string expected_help() {
  return historic_help() + "All options:\n" + option_list(lindrak_options());
}

TEST(Help, FixtureHoldsTheFiftyEightLines) {
  const std::string text = historic_help();
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.back(), '\n');
  std::vector<std::string> l = lines(text);
  ASSERT_EQ(l.size(), 58u);
  // The whitespace-only lines are the easiest to lose in an editor.
  for (int n : {3, 24, 28, 31, 34, 38, 41, 44, 48}) EXPECT_EQ(l[n - 1], " ") << "line " << n;
  for (int n : {21, 58}) EXPECT_EQ(l[n - 1], "\t") << "line " << n;
  EXPECT_EQ(l[50], "") << "line 51";
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (l[i] == " " || l[i] == "\t") continue;
    if (!l[i].empty()) {
      EXPECT_TRUE(l[i].back() != ' ' && l[i].back() != '\t') << "trailing blank on line " << i + 1;
    }
    EXPECT_EQ(l[i].find('\r'), std::string::npos) << "line " << i + 1;
  }
  EXPECT_EQ(l[0], " h/help:");
  EXPECT_EQ(l[4],
            "\t\tThis flag expects a string containing the name of the single optimality "
            "criteria. The default for input is \"foremost\"");
  EXPECT_EQ(l[53], "algo n M avg_Degree t_start t_end |T| compression beta readintime");
}

struct HelpCase {
  const char* name;
  std::vector<std::string> args;
};

class HelpOutput : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpOutput, PrintsExactlyTheHelpText) {
  testutil::write_file("xxxxxxxxxroad.txt", "3 2 3\n0 1 1 1\n1 2 2 1\n");
  testutil::RunResult r = run_lindrak(GetParam().args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected_help());
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Help, HelpOutput,
    ::testing::Values(
        HelpCase{"Short", {"-h"}},
        HelpCase{"Long", {"--help"}},
        HelpCase{"ExplicitTrue", {"--help=true"}},
        HelpCase{"BeforeARun", {"-h", "-e", "xxxxxxxxxroad.txt", "-a", "foremost", "--print"}},
        HelpCase{"AfterARun", {"-e", "xxxxxxxxxroad.txt", "-a", "foremost", "-p", "-h"}},
        HelpCase{"MissingEdgeFile", {"-h", "-e", "does_not_exist.txt", "-s", "1"}},
        HelpCase{"WithCreateList", {"-e", "xxxxxxxxxroad.txt", "--createList", "4", "-h"}},
        HelpCase{"WithoutEdgeOption", {"-b", "5", "-h", "--linear"}}),
    [](const ::testing::TestParamInfo<HelpCase>& info) { return info.param.name; });

TEST(Help, StartsWithTheHistoricTextAndListsEveryOption) {
  testutil::RunResult r = run_lindrak({"--help"});
  ASSERT_EQ(r.out.compare(0, historic_help().size(), historic_help()), 0);
  const std::vector<std::string> list = lines(r.out.substr(historic_help().size()));
  ASSERT_EQ(list.size(), lindrak_options().size() + 1);
  EXPECT_EQ(list[0], "All options:");
  for (std::size_t i = 0; i < lindrak_options().size(); ++i) {
    const OptionSpec& o = lindrak_options()[i];
    const std::string& line = list[i + 1];
    EXPECT_NE(line.find(std::string("--") + o.name + " "), std::string::npos) << line;
    if (o.short_name != 0) {
      EXPECT_EQ(line.rfind(std::string("  -") + o.short_name + ", --", 0), 0u) << line;
    }
    EXPECT_NE(line.find(o.help), std::string::npos) << line;
  }
}

TEST(Help, WithCreateListWritesNoList) {
  testutil::write_file("xxxxxxxxxroad.txt", "3 2 3\n0 1 1 1\n1 2 2 1\n");
  testutil::RunResult r = run_lindrak({"-h", "-e", "xxxxxxxxxroad.txt", "--createList", "4"});
  EXPECT_EQ(r.out, expected_help());
  EXPECT_NE(access((testutil::temp_dir() + "/source_4.road.txt").c_str(), F_OK), 0);
}

TEST(Help, FalseValueDoesNotPrintIt) {
  testutil::RunResult r = run_lindrak({"--help=false"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "No input file detected! Run ./lindrak -e edgefile.\n");
}

}  // namespace
