// The per-source file, the values file, the header line and the progress
// line: what they hold agrees with the report line and --print, and the
// standard output stays the same with them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "outputs/progress.h"
#include "outputs/report.h"
#include "outputs/run_outputs.h"
#include "support/outputs_fixture.h"
#include "support/test_util.h"

extern char** environ;

namespace {

using outputs::column;
using outputs::fields;
using outputs::read_csv;
using outputs::report_line;
using outputs::report_summary;
using testutil::run_lindrak;
using testutil::split_fields;
using testutil::temp_dir;
using testutil::write_file;

constexpr int graph_V = 40;
constexpr int graph_aux = 5;
constexpr int source_count = 12;

// A graph with auxiliary vertices, a dwell-time file and sources (repeats
// included) in the test's folder.
void write_inputs() {
  std::mt19937 rng(1414);
  write_file("g.txt", outputs::random_edge_file(rng, graph_V, 400, 30, graph_aux));
  std::string dwell = std::to_string(graph_V) + " 0\n";
  for (int v = 0; v < graph_V; ++v) dwell += std::to_string(v % 4) + "\n";
  write_file("dwell.txt", dwell);
  write_file("s.txt", outputs::random_sources(rng, graph_V, source_count - 1) + "3\n");
}

struct OutputCase {
  const char* name;
  std::vector<std::string> args;  // besides -e g.txt -f s.txt
};

const OutputCase output_cases[] = {
    {"Foremost", {"-a", "foremost"}},
    {"FastestBeta", {"-a", "fastest", "-b", "3"}},
    {"Reverse", {"-a", "reverse"}},
    {"HopcountDwellFile", {"-a", "hopcount", "-n", "dwell.txt"}},
    {"Cheapest", {"-a", "cheapest", "-b", "2"}},
    {"Minwait", {"-a", "minwait"}},
    {"Linear", {"--linear", "-u", "1", "-v", "0", "-w", "2", "-x", "1", "-y", "3", "-z", "1"}},
    {"ForemostWalks", {"-a", "foremost", "-p"}},
    {"FastestWalksBeta", {"-a", "fastest", "-p", "-b", "4"}},
    {"ReverseWalks", {"-a", "reverse", "-p"}},
    {"LinearWalks", {"--linear", "-w", "0", "-p", "-b", "5"}},
    // No search runs: visited counts but no search times.
    {"NoCriterion", {}},
};

std::vector<std::string> with_inputs(const std::vector<std::string>& args) {
  std::vector<std::string> all{"-e", "g.txt", "-f", "s.txt"};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<double> numbers(const std::vector<std::string>& cells) {
  std::vector<double> x;
  for (const std::string& c : cells)
    if (!c.empty()) x.push_back(std::stod(c));
  return x;
}

// What --print shows: each source's block of "i: v opt: x" lines.
std::vector<std::string> printed_values(const std::string& out) {
  std::vector<std::string> values;
  for (const std::string& line : testutil::lines(out)) {
    if (line.rfind("i: ", 0) != 0) continue;
    const std::string x = line.substr(line.find(" opt: ") + 6);
    values.push_back(x == "2147483647" || x == "-2147483647" ? "" : x);
  }
  return values;
}

bool has(const std::vector<std::string>& args, const std::string& a) {
  return std::find(args.begin(), args.end(), a) != args.end();
}

// The value after option `a`, or the weights' default.
std::string value_of(const std::vector<std::string>& args, const std::string& a) {
  const auto at = std::find(args.begin(), args.end(), a);
  return at == args.end() || at + 1 == args.end() ? "1" : *(at + 1);
}

class OutputFiles : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputFiles, AgreeWithTheReportLineAndPrint) {
  const OutputCase& c = GetParam();
  write_inputs();
  const std::vector<std::string> args = with_inputs(c.args);
  const testutil::RunResult plain = run_lindrak(plus(args, {"--print"}));
  const testutil::RunResult r =
      run_lindrak(plus(args, {"--print", "--per-source", "ps.csv", "--values", "v.csv"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, plain.err);
  EXPECT_EQ(testutil::mask_times(r.out), testutil::mask_times(plain.out));
  const std::string report = report_line(r.out);
  const bool walks = has(c.args, "-p");

  const outputs::Table ps = read_csv(temp_dir() + "/ps.csv");
  ASSERT_EQ(ps.size(), source_count + 1u);
  for (const auto& row : ps) EXPECT_EQ(row.size(), ps[0].size());
  const std::vector<std::string> sources = testutil::lines(testutil::read_file(temp_dir() + "/s.txt"));
  EXPECT_EQ(column(ps, "source"), sources);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(column(ps, "index")[i], std::to_string(i));
    EXPECT_EQ(column(ps, "run_sources")[i], std::to_string(source_count));
    EXPECT_EQ(column(ps, "edge_file")[i], "g.txt");
    EXPECT_EQ(column(ps, "V")[i], std::to_string(graph_V));
    EXPECT_EQ(column(ps, "original_V")[i], std::to_string(graph_V - graph_aux));
    EXPECT_EQ(column(ps, "backtracking")[i], walks ? "1" : "0");
    EXPECT_EQ(column(ps, "criterion")[i],
              has(c.args, "--linear") ? "linear" : c.args.empty() ? "algo1" : c.args[1]);
    EXPECT_EQ(column(ps, "node_file")[i], has(c.args, "-n") ? "dwell.txt" : "");
    EXPECT_EQ(column(ps, "c_fastest")[i], has(c.args, "--linear") ? value_of(c.args, "-w") : "");
    EXPECT_EQ(column(ps, "c_weight")[i], has(c.args, "--linear") ? value_of(c.args, "-x") : "");
    EXPECT_EQ(column(ps, "beta")[i], has(c.args, "-b") ? value_of(c.args, "-b") : "2147483647");
  }
  // The six statistics of the visited and search-time columns are the report's.
  EXPECT_EQ(report_summary(numbers(column(ps, "visited"))), fields(report, 12, 17));
  EXPECT_EQ(report_summary(numbers(column(ps, "search_s"))), fields(report, 18, 23));
  // The file keeps every digit of the read-in time; the report prints six.
  EXPECT_EQ(outputs::as_report(numbers(column(ps, "readin_s"))[0]), split_fields(report)[9]);
  if (walks) {
    EXPECT_EQ(report_summary(numbers(column(ps, "cycles"))), fields(report, 25, 30));
    const std::vector<double> lo = numbers(column(ps, "walk_min_s"));
    const std::vector<double> hi = numbers(column(ps, "walk_max_s"));
    ASSERT_FALSE(lo.empty());
    // The file writes these two in single precision, in the fewest digits that
    // read back as the same float: read them as floats, or a value near a
    // six-digit rounding boundary would print differently.
    EXPECT_EQ(outputs::as_report(static_cast<float>(*std::min_element(lo.begin(), lo.end()))),
              split_fields(report)[30]);
    EXPECT_EQ(outputs::as_report(static_cast<float>(*std::max_element(hi.begin(), hi.end()))),
              split_fields(report)[31]);
    // One walk per reached input vertex but the source, as the values file shows.
    const outputs::Table v = read_csv(temp_dir() + "/v.csv");
    const std::size_t n = graph_V - graph_aux;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      int reached = 0;
      for (std::size_t k = 1 + i * n; k < 1 + (i + 1) * n && k < v.size(); ++k)
        if (!v[k][2].empty() && v[k][1] != sources[i]) ++reached;
      EXPECT_EQ(column(ps, "walks")[i], std::to_string(reached)) << "source " << i;
    }
  } else {
    for (const char* name : {"cycles", "walks", "walk_total_s", "walk_min_s", "walk_max_s"})
      EXPECT_TRUE(numbers(column(ps, name)).empty()) << name;
  }

  // The values file holds what --print shows, unreached vertices empty.
  const outputs::Table v = read_csv(temp_dir() + "/v.csv");
  ASSERT_EQ(v.size(), source_count * (graph_V - graph_aux) + 1u);
  EXPECT_EQ(v[0], (std::vector<std::string>{"source", "vertex", "value"}));
  EXPECT_EQ(column(v, "value"), printed_values(r.out));
  for (std::size_t k = 1; k < v.size(); ++k) {
    const std::size_t i = (k - 1) / (graph_V - graph_aux);
    EXPECT_EQ(v[k][0], sources[i]);
    EXPECT_EQ(v[k][1], std::to_string((k - 1) % (graph_V - graph_aux)));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFiles, ::testing::ValuesIn(output_cases),
                         [](const ::testing::TestParamInfo<OutputCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(OutputFiles, SingleSourceAndNumsourceRuns) {
  write_inputs();
  for (const std::vector<std::string>& how :
       {std::vector<std::string>{"-s", "7"}, std::vector<std::string>{"--numsource", "5"}}) {
    testutil::RunResult r =
        run_lindrak(plus({"-e", "g.txt", "-a", "fastest", "--per-source", "ps.csv"}, how));
    ASSERT_EQ(r.status, 0) << r.err;
    const outputs::Table ps = read_csv(temp_dir() + "/ps.csv");
    EXPECT_EQ(ps.size(), how[0] == "-s" ? 2u : 6u);
    EXPECT_EQ(report_summary(numbers(column(ps, "visited"))), fields(report_line(r.out), 12, 17));
    if (how[0] == "-s") {
      EXPECT_EQ(column(ps, "source")[0], "7");
    }
  }
}

TEST(OutputFiles, PathWithACommaIsQuoted) {
  write_inputs();
  std::rename((temp_dir() + "/dwell.txt").c_str(), (temp_dir() + "/d,\"x\".txt").c_str());
  testutil::RunResult r = run_lindrak(
      with_inputs({"-a", "foremost", "-n", "d,\"x\".txt", "--per-source", "ps.csv"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = testutil::read_file(temp_dir() + "/ps.csv");
  EXPECT_NE(testutil::lines(text)[1].find(",2147483647,\"d,\"\"x\"\".txt\",0,"),
            std::string::npos);
  EXPECT_EQ(column(read_csv(temp_dir() + "/ps.csv"), "node_file")[0], "d,\"x\".txt");
}

// ---- header line -------------------------------------------------------------

TEST(HeaderLine, NamesEveryFieldOfTheReportLine) {
  write_inputs();
  for (bool walks : {false, true}) {
    std::vector<std::string> args = with_inputs({"-a", "cheapest"});
    if (walks) args.push_back("-p");
    const testutil::RunResult plain = run_lindrak(args);
    const testutil::RunResult r = run_lindrak(plus(args, {"--header"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> l = testutil::lines(r.out);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(testutil::mask_times(l[1]), testutil::mask_times(plain.out.substr(0, plain.out.size() - 1)));
    const std::vector<std::string> names = split_fields(l[0]);
    ASSERT_EQ(names.size(), split_fields(l[1]).size());
    EXPECT_EQ(names.size(), walks ? 38u : 26u);
    // The same trailing commas: the last two names are empty, no other is.
    for (std::size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(names[i].empty(), i + 2 >= names.size()) << i;
    EXPECT_EQ(l[0], report_header(walks));
    EXPECT_EQ(names[11], "visited_min");
    EXPECT_EQ(names[16], "visited_mean");
    EXPECT_EQ(names[17], "search_s_min");
    EXPECT_EQ(names[23], "backtracking");
    if (walks) {
      EXPECT_EQ(names[35], "walk_s_mean");
    }
  }
}

TEST(HeaderLine, ComesAfterPrintedValuesRightBeforeTheReport) {
  write_inputs();
  const testutil::RunResult r =
      run_lindrak(with_inputs({"-a", "foremost", "--print", "-p", "--header"}));
  const std::vector<std::string> l = testutil::lines(r.out);
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[l.size() - 2], report_header(true));
  EXPECT_EQ(l[0].rfind("i: 0 opt: ", 0), 0u);
}

// The header and the report lines of 42 runs, as a study collects them, load
// with pandas into 42 rows of as many columns as the lines have fields.
TEST(HeaderLine, StudyTableLoadsWithPandas) {
  std::string python;
  for (const char* p : {"python3", "/usr/bin/python3"})
    if (python.empty() &&
        std::system((std::string(p) + " -c 'import pandas' >/dev/null 2>&1").c_str()) == 0)
      python = p;
  if (python.empty()) GTEST_SKIP() << "no python3 with pandas";
  write_inputs();
  const char* const criteria[] = {"foremost", "fastest", "reverse", "hopcount", "cheapest", "minwait"};
  std::string table;
  std::size_t fields = 0;
  for (int run = 0; run < 42; ++run) {
    std::vector<std::string> args =
        with_inputs({"-a", criteria[run % 6], "-b", std::to_string(1 + run / 6)});
    if (run == 0) args.push_back("--header");
    const testutil::RunResult r = run_lindrak(args);
    ASSERT_EQ(r.status, 0) << r.err;
    table += r.out;
    fields = split_fields(report_line(r.out)).size();
  }
  write_file("study.csv", table);
  const std::string script = python +
                             " -c 'import pandas; t = pandas.read_csv(\"study.csv\"); "
                             "print(t.shape[0], t.shape[1], t[\"visited_max\"].dtype.kind, "
                             "t[\"algo\"][5])' > shape.txt";
  ASSERT_EQ(std::system(("cd '" + temp_dir() + "' && " + script).c_str()), 0);
  EXPECT_EQ(testutil::read_file(temp_dir() + "/shape.txt"),
            "42 " + std::to_string(fields) + " i minwait\n");
}

// ---- errors ------------------------------------------------------------------

TEST(OutputFiles, CannotCreateIsAnInputError) {
  write_inputs();
  for (const char* option : {"--per-source", "--values"}) {
    testutil::RunResult r = run_lindrak(with_inputs({"-a", "foremost", option, "nodir/o.csv"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string what = option == std::string("--values") ? "values file" : "per-source file";
    EXPECT_EQ(r.err, "lindrak: error: nodir/o.csv: cannot create " + what +
                         ": No such file or directory\n");
  }
}

TEST(OutputFiles, EmptyFileNameIsACommandLineError) {
  write_inputs();
  for (const char* option : {"per-source", "values"}) {
    testutil::RunResult r =
        run_lindrak(with_inputs({"-a", "foremost", std::string("--") + option + "="}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lindrak: error: option '--" + std::string(option) + "' needs a file name\n");
  }
}

TEST(OutputFiles, FullDeviceIsAWriteErrorWithoutReportLine) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  write_inputs();
  for (const char* option : {"--per-source", "--values"}) {
    testutil::RunResult r = run_lindrak(with_inputs({"-a", "foremost", option, "/dev/full"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string what = option == std::string("--values") ? "values file" : "per-source file";
    EXPECT_EQ(r.err, "lindrak: error: /dev/full: cannot write " + what +
                         ": No space left on device\n");
  }
}

TEST(OutputFiles, NeverOverwriteAnInputOrEachOther) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
    std::string left_out = "";  // an output that must not have been created
  };
  const Case cases[] = {
      {{"--per-source", "g.txt"}, "g.txt: the per-source file would overwrite the edge file"},
      {{"--values", "./s.txt"}, "./s.txt: the values file would overwrite the source file"},
      {{"-n", "dwell.txt", "--values", "dwell.txt"},
       "dwell.txt: the values file would overwrite the dwell-time file"},
      {{"--per-source", "o.csv", "--values", "o.csv"},
       "o.csv: the values file would overwrite the other output file", "o.csv"},
      // One new file under two names: found by its folder and name.
      {{"--per-source", "o.csv", "--values", "./o.csv"},
       "./o.csv: the values file would overwrite the other output file", "o.csv"},
      // Neither output is created or emptied when the other cannot be written.
      {{"--per-source", "o.csv", "--values", "."}, ".: cannot create values file: Is a directory",
       "o.csv"},
  };
  for (const Case& c : cases) {
    write_inputs();
    const std::string g = testutil::read_file(temp_dir() + "/g.txt");
    const std::string s = testutil::read_file(temp_dir() + "/s.txt");
    const std::string d = testutil::read_file(temp_dir() + "/dwell.txt");
    testutil::RunResult r = run_lindrak(with_inputs(plus({"-a", "foremost"}, c.args)));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lindrak: error: " + c.err + "\n");
    EXPECT_EQ(testutil::read_file(temp_dir() + "/g.txt"), g);
    EXPECT_EQ(testutil::read_file(temp_dir() + "/s.txt"), s);
    EXPECT_EQ(testutil::read_file(temp_dir() + "/dwell.txt"), d);
    if (!c.left_out.empty()) {
      EXPECT_NE(access((temp_dir() + "/" + c.left_out).c_str(), F_OK), 0) << c.left_out;
    }
  }
}

// An output that is the file standard output goes to would get the report
// line written into it; refused before anything is written. A link is
// followed to the file it leads to, as for every output.
TEST(OutputFiles, StandardOutputsFileIsRefusedAndLinksAreFollowed) {
  write_inputs();
  for (const char* option : {"--per-source", "--values"}) {
    testutil::RunOptions to_file;
    const testutil::RunResult r =
        testutil::run_lindrak_with(with_inputs({"-a", "foremost", option, ".stdout"}), to_file);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string what = option == std::string("--values") ? "values file" : "per-source file";
    EXPECT_EQ(r.err, "lindrak: error: .stdout: the " + what + " is the file standard output goes to\n");
  }
  write_file("target.csv", "old\n");
  unlink((temp_dir() + "/link.csv").c_str());
  ASSERT_EQ(symlink("target.csv", (temp_dir() + "/link.csv").c_str()), 0);
  const testutil::RunResult r = run_lindrak(with_inputs({"-a", "foremost", "--per-source", "link.csv"}));
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(lstat((temp_dir() + "/link.csv").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(testutil::read_file(temp_dir() + "/target.csv").rfind(per_source_header(), 0), 0u);
}

// A run killed midway leaves whole rows only, each written as its source ended.
TEST(OutputFiles, KilledRunKeepsItsFinishedRows) {
  std::mt19937 rng(77);
  write_file("big.txt", outputs::random_edge_file(rng, 3000, 60000, 2000));
  write_file("many.txt", outputs::random_sources(rng, 3000, 4000));
  const std::string dir = temp_dir();
  std::vector<std::string> text{LINDRAK_BIN, "-e", "big.txt", "-f", "many.txt", "-a", "minwait",
                                "--per-source", "ps.csv", "--quiet"};
  std::vector<char*> argv;
  for (std::string& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Wait for a few rows, or the end of the run on a fast machine.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int wstatus = 0;
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &wstatus, WNOHANG) == pid) {
      ended = true;
      break;
    }
    if (testutil::lines(testutil::read_file(dir + "/ps.csv")).size() > 3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
  }
  const std::string content = testutil::read_file(dir + "/ps.csv");
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(content.back(), '\n');
  const outputs::Table ps = read_csv(dir + "/ps.csv");
  ASSERT_GT(ps.size(), 3u);
  for (std::size_t i = 1; i < ps.size(); ++i) {
    ASSERT_EQ(ps[i].size(), ps[0].size());
    EXPECT_EQ(ps[i][23], std::to_string(i - 1));
    EXPECT_FALSE(ps[i][26].empty());
  }
}

// ---- progress ----------------------------------------------------------------

TEST(Progress, TextShowsCountElapsedAndRest) {
  EXPECT_EQ(Progress::text(0, 100, 0.0), "lindrak: 0/100 sources, 0.0s elapsed");
  EXPECT_EQ(Progress::text(25, 100, 3.0), "lindrak: 25/100 sources, 3.0s elapsed, about 9.0s left");
  EXPECT_EQ(Progress::text(50, 100, 30.0), "lindrak: 50/100 sources, 30s elapsed, about 30s left");
  EXPECT_EQ(Progress::text(1, 3, 100.0),
            "lindrak: 1/3 sources, 1m40s elapsed, about 3m20s left");
  EXPECT_EQ(Progress::text(1, 2, 7300.0),
            "lindrak: 1/2 sources, 2h01m elapsed, about 2h01m left");
  EXPECT_EQ(Progress::text(100, 100, 61.0), "lindrak: 100/100 sources, 1m01s elapsed");
}

TEST(Progress, OnRequestEndsWithTheTotalAndClearsTheLine) {
  write_inputs();
  const std::vector<std::string> args = with_inputs({"-a", "fastest"});
  const testutil::RunResult plain = run_lindrak(args);
  const testutil::RunResult r = run_lindrak(plus(args, {"--progress"}));
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(testutil::mask_times(r.out), testutil::mask_times(plain.out));
  EXPECT_EQ(plain.err, "") << "no progress when stderr is no terminal";
  const std::string total = "\rlindrak: 12/12 sources, ";
  EXPECT_EQ(r.err.rfind("\rlindrak: 0/12 sources, ", 0), 0u) << r.err;
  const std::size_t last = r.err.rfind(total);
  ASSERT_NE(last, std::string::npos) << r.err;
  const std::string line_end = r.err.substr(last + 1);
  const std::size_t width = line_end.find_last_not_of(" \r") + 1;
  // The last line drawn, then spaces over it and back to the line start.
  EXPECT_EQ(r.err.substr(r.err.size() - width - 2), "\r" + std::string(width, ' ') + "\r");
  EXPECT_EQ(r.err.find('\n'), std::string::npos);
}

TEST(Progress, QuietWins) {
  write_inputs();
  const testutil::RunResult r = run_lindrak(with_inputs({"-a", "fastest", "--progress", "--quiet"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST(Progress, ClearedBeforeAnErrorMessage) {
  write_inputs();
  const testutil::RunResult r =
      run_lindrak(with_inputs({"-a", "fastest", "--progress", "--values", "/dev/full"}));
  EXPECT_EQ(r.status, 1);
  const std::string message = "lindrak: error: /dev/full: cannot write values file: ";
  const std::size_t at = r.err.find(message);
  ASSERT_NE(at, std::string::npos) << r.err;
  ASSERT_GT(at, 0u);
  EXPECT_EQ(r.err[at - 1], '\r');
}

// Under a terminal (script(1) gives the run one) progress shows by itself;
// standard output, sent to a file, stays that of a run without one.
TEST(Progress, ShowsUnderATerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  std::mt19937 rng(9);
  write_file("g.txt", outputs::random_edge_file(rng, 200, 4000, 100));
  write_file("s.txt", outputs::random_sources(rng, 200, 100));
  const std::vector<std::string> args{"-e", "g.txt", "-f", "s.txt", "-a", "fastest", "-p"};
  const testutil::RunResult plain = run_lindrak(args);
  std::string command = "cd '" + temp_dir() + "' && script -qec \"" + LINDRAK_BIN;
  for (const std::string& a : args) command += " " + a;
  const std::string quiet = command + " --quiet > tty-quiet.out\" /dev/null > typescript-quiet";
  command += " > tty.out\" /dev/null > typescript";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_EQ(std::system(quiet.c_str()), 0);
  const std::string shown = testutil::read_file(temp_dir() + "/typescript");
  EXPECT_NE(shown.find("lindrak: 100/100 sources, "), std::string::npos) << shown;
  EXPECT_EQ(testutil::mask_times(testutil::read_file(temp_dir() + "/tty.out")),
            testutil::mask_times(plain.out));
  EXPECT_EQ(testutil::read_file(temp_dir() + "/typescript-quiet"), "");
  EXPECT_EQ(testutil::mask_times(testutil::read_file(temp_dir() + "/tty-quiet.out")),
            testutil::mask_times(plain.out));
}

}  // namespace
