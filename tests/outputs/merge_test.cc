// lindrak-merge: the report line of runs over parts of a source list, its
// refusals, and the shard recipes (GNU parallel, Slurm array) end to end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/outputs_fixture.h"
#include "support/test_util.h"

namespace {

using outputs::report_line;
using testutil::read_file;
using testutil::run_lindrak;
using testutil::split_fields;
using testutil::temp_dir;
using testutil::write_file;

// The time fields masked, and also the walk-time fields the merge leaves empty.
std::string masked(const std::string& line) {
  std::vector<std::string> f = split_fields(testutil::mask_times(line));
  if (f.size() > 36)
    for (std::size_t i = 30; i < 36; ++i) f[i] = "T";
  std::string joined;
  for (std::size_t i = 0; i < f.size(); ++i) joined += (i ? "," : "") + f[i];
  return joined;
}

testutil::RunResult run_merge(const std::vector<std::string>& files) {
  return testutil::run_program(LINDRAK_MERGE_BIN, files);
}

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> source_lines;

void write_graph() {
  std::mt19937 rng(2024);
  write_file("g.txt", outputs::random_edge_file(rng, 50, 600, 40, 3));
  write_file("s.txt", outputs::random_sources(rng, 50, 23));
  write_file("other.txt", outputs::random_edge_file(rng, 50, 600, 40, 3));
  source_lines = testutil::lines(read_file(temp_dir() + "/s.txt"));
}

// Sources [from, to) of s.txt as a file of their own.
std::string part(const std::string& name, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to && i < source_lines.size(); ++i) text += source_lines[i] + "\n";
  write_file(name, text);
  return name;
}

// Runs lindrak over one source file and returns its report line.
std::string run_part(const std::vector<std::string>& options, const std::string& sources,
                     const std::string& csv) {
  testutil::RunResult r =
      run_lindrak(plus({"-e", "g.txt", "-f", sources, "--per-source", csv}, options));
  EXPECT_EQ(r.status, 0) << r.err;
  return report_line(r.out);
}

struct MergeCase {
  const char* name;
  std::vector<std::string> options;
};

const MergeCase merge_cases[] = {
    {"Foremost", {"-a", "foremost"}},
    {"FastestBeta", {"-a", "fastest", "-b", "3"}},
    {"Reverse", {"-a", "reverse", "-b", "6"}},
    {"Hopcount", {"-a", "hopcount"}},
    {"Cheapest", {"-a", "cheapest"}},
    {"Minwait", {"-a", "minwait", "-b", "2"}},
    {"Linear", {"--linear", "-u", "2", "-y", "0"}},
    {"ForemostWalks", {"-a", "foremost", "-p"}},
    {"CheapestWalksBeta", {"-a", "cheapest", "-p", "-b", "5"}},
    {"NoCriterion", {}},
    {"NoCriterionWalks", {"-p"}},
};

class Merge : public ::testing::TestWithParam<MergeCase> {};

// One file merged alone gives the run's own line: every field exact, read-in
// and search times included, but the walk-time median and quartiles, which
// the file does not keep, and the walk-time mean, summed in another order.
TEST_P(Merge, OneFileGivesTheRunsOwnLine) {
  write_graph();
  const std::string line = run_part(GetParam().options, "s.txt", "all.csv");
  const testutil::RunResult m = run_merge({"all.csv"});
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(m.err, "");
  ASSERT_EQ(testutil::lines(m.out).size(), 1u);
  std::vector<std::string> want = split_fields(line);
  std::vector<std::string> got = split_fields(report_line(m.out));
  ASSERT_EQ(got.size(), want.size());
  if (want.size() > 36 && !want[30].empty()) {
    for (std::size_t i = 32; i <= 34; ++i) {
      EXPECT_EQ(got[i], "") << "field " << i + 1;
      want[i] = "";
    }
    EXPECT_NEAR(std::stod(got[35]), std::stod(want[35]), 1e-5 * std::stod(want[35]) + 1e-12);
    got[35] = want[35];
  }
  EXPECT_EQ(got, want);
}

// Parts run one by one give the line of the whole run but for its times.
TEST_P(Merge, PartsGiveTheWholeRunsLine) {
  write_graph();
  const std::vector<std::string>& o = GetParam().options;
  const std::string whole = run_part(o, "s.txt", "all.csv");
  run_part(o, part("p0", 0, 7), "p0.csv");
  run_part(o, part("p1", 7, 8), "p1.csv");
  run_part(o, part("p2", 8, 23), "p2.csv");
  // A part without sources adds nothing.
  run_part(o, part("p3", 23, 23), "p3.csv");
  const testutil::RunResult m = run_merge({"p0.csv", "p1.csv", "p2.csv", "p3.csv"});
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(masked(report_line(m.out)), masked(whole));
  // The search-time statistics are those of the parts' rows, exactly.
  std::vector<double> times;
  for (const char* f : {"p0.csv", "p1.csv", "p2.csv"})
    for (const std::string& t : outputs::column(outputs::read_csv(temp_dir() + "/" + f), "search_s"))
      if (!t.empty()) times.push_back(static_cast<double>(std::stof(t)));
  EXPECT_EQ(outputs::fields(report_line(m.out), 18, 23), outputs::report_summary(times));
}

INSTANTIATE_TEST_SUITE_P(Cases, Merge, ::testing::ValuesIn(merge_cases),
                         [](const ::testing::TestParamInfo<MergeCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- refusals ----------------------------------------------------------------

struct Refusal {
  const char* name;
  std::vector<std::string> second;  // options of the second part's run
  std::string err;                  // after "lindrak-merge: error: "
};

const Refusal refusals[] = {
    {"OtherCriterion", {"-a", "fastest"},
     "b.csv:2: algo is 'fastest' but 'foremost' in a.csv; only runs of one graph, criterion and "
     "options can be merged"},
    {"OtherBeta", {"-a", "foremost", "-b", "4"},
     "b.csv:2: beta is '4' but '2147483647' in a.csv; only runs of one graph, criterion and "
     "options can be merged"},
    {"Backtracking", {"-a", "foremost", "-p"},
     "b.csv:2: backtracking is '1' but '0' in a.csv; only runs of one graph, criterion and "
     "options can be merged"},
    {"Linear", {"-a", "foremost", "--linear"},
     "b.csv:2: criterion is 'linear' but 'foremost' in a.csv; only runs of one graph, criterion "
     "and options can be merged"},
    {"Strict", {"-a", "foremost", "--strict"},
     "b.csv:2: strict is '1' but '0' in a.csv; only runs of one graph, criterion and "
     "options can be merged"},
    {"Window", {"-a", "foremost", "--from", "3"},
     "b.csv:2: from is '3' but '' in a.csv; only runs of one graph, criterion and "
     "options can be merged"},
    {"OtherGraph", {"-a", "foremost", "-e", "other.txt"},
     "b.csv:2: edge_file is 'other.txt' but 'g.txt' in a.csv; only runs of one graph, criterion "
     "and options can be merged"},
};

class MergeRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(MergeRefuses, AMixOfExperiments) {
  write_graph();
  run_part({"-a", "foremost"}, part("pa", 0, 10), "a.csv");
  // A later -e wins over the first.
  run_part(GetParam().second, part("pb", 10, 23), "b.csv");
  const testutil::RunResult m = run_merge({"a.csv", "b.csv"});
  EXPECT_EQ(m.status, 1);
  EXPECT_EQ(m.out, "");
  EXPECT_EQ(m.err, "lindrak-merge: error: " + GetParam().err + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeRefuses, ::testing::ValuesIn(refusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                           return std::string(info.param.name);
                         });

TEST(MergeRefuses, BrokenFiles) {
  write_graph();
  run_part({"-a", "fastest"}, "s.txt", "all.csv");
  const std::string all = read_file(temp_dir() + "/all.csv");
  const std::vector<std::string> rows = testutil::lines(all);
  auto join = [](const std::vector<std::string>& l, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n && i < l.size(); ++i) text += l[i] + "\n";
    return text;
  };
  std::string bad_number = all;
  bad_number.replace(bad_number.find(",fastest,fastest,"), 0, "");
  {
    // The visited count of the first row, made text.
    std::vector<std::string> f = split_fields(rows[1]);
    f[25] = "many";
    std::string row;
    for (std::size_t i = 0; i < f.size(); ++i) row += (i ? "," : "") + f[i];
    bad_number = rows[0] + "\n" + row + "\n";
  }
  struct Case {
    const char* name;
    std::string content;
    std::string err;
  };
  const Case cases[] = {
      {"Interrupted", join(rows, 6),
       "x.csv: holds 5 of the 23 sources of its run; an interrupted run cannot be merged"},
      {"NotPerSource", "source,vertex,value\n1,2,3\n",
       "x.csv:1: not a per-source file of lindrak: the header differs"},
      {"Empty", "", "x.csv:1: not a per-source file of lindrak: the header differs"},
      {"ShortRow", join(rows, 2) + "g.txt,fastest\n", "x.csv:3: 2 fields where the header has 32"},
      {"RowsTwice", join(rows, 3) + join(std::vector<std::string>(rows.begin() + 1, rows.end()), 23),
       "x.csv:4: rows out of order or from more than one run"},
      {"NotANumber", bad_number, "x.csv:2: visited: 'many' is not a number"},
      {"HeaderOnly", join(rows, 1), "the files hold no source"},
  };
  for (const Case& c : cases) {
    write_file("x.csv", c.content);
    const testutil::RunResult m = run_merge({"x.csv"});
    EXPECT_EQ(m.status, 1) << c.name;
    EXPECT_EQ(m.out, "") << c.name;
    EXPECT_EQ(m.err, "lindrak-merge: error: " + c.err + "\n") << c.name;
  }
  const testutil::RunResult twice = run_merge({"all.csv", "./all.csv"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.out, "");
  EXPECT_EQ(twice.err, "lindrak-merge: error: ./all.csv: given twice; each part's sources would "
                       "count twice\n");
  const testutil::RunResult missing = run_merge({"all.csv", "none.csv"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "lindrak-merge: error: none.csv: cannot open per-source file: No such file or "
            "directory\n");
}

TEST(MergeCommandLine, UsageErrorsAndHelp) {
  const testutil::RunResult none = run_merge({});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err.rfind("lindrak-merge: error: no per-source file given\nUsage: lindrak-merge FILE...", 0), 0u);
  const testutil::RunResult unknown = run_merge({"--frobnicate", "a.csv"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err.rfind("lindrak-merge: error: unknown option '--frobnicate'\n", 0), 0u);
  const testutil::RunResult help = run_merge({"-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: lindrak-merge FILE...\n", 0), 0u);
  EXPECT_EQ(help.err, "");
  // After "--" every argument is a file.
  const testutil::RunResult dash = run_merge({"--", "-h"});
  EXPECT_EQ(dash.status, 1);
  EXPECT_EQ(dash.err, "lindrak-merge: error: -h: cannot open per-source file: No such file or directory\n");
}

// ---- the shard recipes ---------------------------------------------------------

std::string shell_quote(const std::string& s) { return "'" + s + "'"; }

bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(ShardRecipes, GnuParallelMatchesOneRun) {
  if (!have("parallel")) GTEST_SKIP() << "GNU parallel is not installed";
  write_graph();
  const std::vector<std::string> options{"-a", "fastest", "-b", "5", "-p"};
  const std::string whole = run_part(options, "s.txt", "all.csv");
  std::string command = "cd " + shell_quote(temp_dir()) + " && LINDRAK=" + LINDRAK_BIN +
                        " LINDRAK_MERGE=" + LINDRAK_MERGE_BIN + " JOBS=4 " +
                        LINDRAK_SOURCE_DIR + "/examples/parallel_shards.sh 4 s.txt shards -e g.txt";
  for (const std::string& o : options) command += " " + o;
  command += " > merged.out 2> merged.err";
  ASSERT_EQ(std::system(command.c_str()), 0) << read_file(temp_dir() + "/merged.err");
  EXPECT_EQ(read_file(temp_dir() + "/merged.err"), "");
  const std::string merged = read_file(temp_dir() + "/merged.out");
  EXPECT_EQ(testutil::lines(merged).size(), 1u);
  EXPECT_EQ(masked(report_line(merged)), masked(whole));
  for (const char* shard : {"shard.00.csv", "shard.01.csv", "shard.02.csv", "shard.03.csv"})
    EXPECT_GT(outputs::read_csv(temp_dir() + "/shards/" + shard).size(), 1u) << shard;
}

TEST(ShardRecipes, GnuParallelStopsAtAFailedShard) {
  if (!have("parallel")) GTEST_SKIP() << "GNU parallel is not installed";
  write_graph();
  const std::string command = "cd " + shell_quote(temp_dir()) + " && LINDRAK=" + LINDRAK_BIN +
                              " LINDRAK_MERGE=" + LINDRAK_MERGE_BIN + " " + LINDRAK_SOURCE_DIR +
                              "/examples/parallel_shards.sh 2 s.txt shards -e missing.txt "
                              "-a foremost > merged.out 2> merged.err";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_EQ(read_file(temp_dir() + "/merged.out"), "");
  EXPECT_NE(read_file(temp_dir() + "/merged.err").find("lindrak: error: missing.txt"),
            std::string::npos);
}

// The Slurm script, run as the array's tasks would run it, one after another.
TEST(ShardRecipes, SlurmArrayTasksMatchOneRun) {
  write_graph();
  const std::vector<std::string> options{"-a", "reverse", "-b", "7"};
  const std::string whole = run_part(options, "s.txt", "all.csv");
  std::string files;
  for (int task = 0; task < 4; ++task) {
    std::string command = "cd " + shell_quote(temp_dir()) + " && SLURM_ARRAY_TASK_ID=" +
                          std::to_string(task) + " SOURCES=s.txt SHARD_SIZE=6 LINDRAK=" +
                          LINDRAK_BIN + " bash " + LINDRAK_SOURCE_DIR +
                          "/examples/slurm_shards.sh -e g.txt";
    for (const std::string& o : options) command += " " + o;
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::vector<std::string> csvs;
  for (const char* f : {"shard.0000.csv", "shard.0001.csv", "shard.0002.csv", "shard.0003.csv"})
    csvs.push_back("shards/" + std::string(f));
  EXPECT_EQ(outputs::read_csv(temp_dir() + "/" + csvs[3]).size(), 6u);  // 23 = 3 * 6 + 5
  const testutil::RunResult m = run_merge(csvs);
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(masked(report_line(m.out)), masked(whole));
}

}  // namespace
