// Failures that must not pass for success: writes to standard output that
// fail, arguments too long for the option parser, an edge time that equals
// the unreached mark.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_util.h"

namespace {

using testutil::RunOptions;
using testutil::RunResult;
using testutil::Stdout;
using testutil::run_lindrak;
using testutil::run_lindrak_with;
using testutil::write_file;

const char* const graph = "4 4 4\n0 1 1 0\n1 2 2 1\n2 3 3 1\n0 3 4 2\n";

struct OutputRun {
  const char* name;
  std::vector<std::string> args;
  std::string err_before;  // what stderr holds ahead of the error
};

const std::string mismatch_warning =
    "lindrak: warning: d.txt: the file declares 2 vertices but the graph has 4; its dwell times "
    "are not read and every bound stays 0\n";

const std::vector<OutputRun> output_runs = {
    {"Report", {"-e", "g.txt", "-a", "foremost"}, ""},
    {"Values", {"-e", "g.txt", "-a", "foremost", "--print"}, ""},
    {"Walks", {"-e", "g.txt", "-a", "fastest", "-p", "--print"}, ""},
    {"Linear", {"-e", "g.txt", "--linear", "-p"}, ""},
    {"Help", {"-h"}, ""},
    {"HelpHint", {}, ""},
    {"NoEdgeFile", {"-b", "5"}, ""},
    {"DwellMismatchLine", {"-e", "g.txt", "-n", "d.txt", "-a", "foremost"}, mismatch_warning},
};

struct Sink {
  const char* name;
  Stdout to;
  std::string reason;
};

const std::vector<Sink> sinks = {
    {"DevFull", Stdout::dev_full, "No space left on device"},
    {"Closed", Stdout::closed, "Bad file descriptor"},
    {"PipeWithoutReader", Stdout::closed_pipe, "Broken pipe"},
    {"FileSizeLimit", Stdout::file_limit, "File too large"},
};

TEST(StandardOutput, EveryFailingWriteIsAnError) {
  write_file("g.txt", graph);
  write_file("d.txt", "2 0\n1 1\n");
  for (const Sink& sink : sinks) {
    for (const OutputRun& run : output_runs) {
      RunOptions options;
      options.stdout_to = sink.to;
      RunResult r = run_lindrak_with(run.args, options);
      EXPECT_EQ(r.status, 1) << sink.name << " " << run.name;
      EXPECT_EQ(r.err, run.err_before + "lindrak: error: standard output: " + sink.reason + "\n")
          << sink.name << " " << run.name;
      EXPECT_EQ(r.out, "") << sink.name << " " << run.name;
    }
  }
}

TEST(StandardOutput, WritesThatSucceedLeaveTheRunAsItWas) {
  write_file("g.txt", graph);
  write_file("d.txt", "2 0\n1 1\n");
  for (const OutputRun& run : output_runs) {
    RunResult plain = run_lindrak(run.args);
    RunResult forked = run_lindrak_with(run.args, RunOptions{});
    EXPECT_EQ(forked.status, 0) << run.name;
    EXPECT_EQ(forked.err, run.err_before) << run.name;
    EXPECT_EQ(testutil::lines(forked.out).size(), testutil::lines(plain.out).size()) << run.name;
    EXPECT_FALSE(forked.out.empty()) << run.name;
  }
}

// A graph whose --print output is many times the stream's buffer, so the
// write fails in the middle of the run, not at its last flush.
std::string long_path(int n) {
  std::string text = std::to_string(n) + " " + std::to_string(n - 1) + " " + std::to_string(n) + "\n";
  for (int i = 0; i + 1 < n; ++i)
    text += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 1) + " 1\n";
  return text;
}

TEST(StandardOutput, FailureMidRunIsAnError) {
  write_file("p.txt", long_path(5000));
  for (long limit : {1L, 4096L, 100000L}) {
    for (const char* algo : {"foremost", "cheapest"}) {
      RunOptions options;
      options.stdout_to = Stdout::file_limit;
      options.limit = limit;
      RunResult r = run_lindrak_with({"-e", "p.txt", "-a", algo, "-p", "--print"}, options);
      EXPECT_EQ(r.status, 1) << limit << " " << algo;
      EXPECT_EQ(r.err, "lindrak: error: standard output: File too large\n") << limit << " " << algo;
      EXPECT_EQ(r.out.size(), static_cast<std::size_t>(limit)) << "the file is cut at the limit";
    }
  }
}

// lindrak-import and lindrak-merge print their product on standard output
// too: a write that fails there is an error of theirs as well.
struct ProgramRun {
  const char* name;
  std::string binary;
  std::string program;
  std::vector<std::string> args;
  std::string what;  // the error's text before the reason
};

const std::vector<ProgramRun> program_runs = {
    {"ImportHelp", LINDRAK_IMPORT_BIN, "lindrak-import", {"-h"}, "standard output: "},
    {"ImportEdges", LINDRAK_IMPORT_BIN, "lindrak-import", {"snap.txt"}, "standard output: "},
    {"MergeHelp", LINDRAK_MERGE_BIN, "lindrak-merge", {"-h"}, "standard output: "},
    {"MergeReport", LINDRAK_MERGE_BIN, "lindrak-merge", {"ps.csv"}, "standard output: "},
};

TEST(StandardOutput, EveryProgramReportsAFailingWrite) {
  write_file("g.txt", graph);
  write_file("snap.txt", "10 20 5\n20 30 6\n");
  ASSERT_EQ(run_lindrak({"-e", "g.txt", "-a", "foremost", "--per-source", "ps.csv"}).status, 0);
  for (const ProgramRun& run : program_runs) {
    RunOptions fine;
    fine.binary = run.binary;
    RunResult ok = run_lindrak_with(run.args, fine);
    EXPECT_EQ(ok.status, 0) << run.name << ": " << ok.err;
    EXPECT_FALSE(ok.out.empty()) << run.name;
    for (const Sink& sink : sinks) {
      RunOptions options;
      options.binary = run.binary;
      options.stdout_to = sink.to;
      RunResult r = run_lindrak_with(run.args, options);
      EXPECT_EQ(r.status, 1) << sink.name << " " << run.name;
      EXPECT_EQ(r.err, run.program + ": error: " + run.what + sink.reason + "\n")
          << sink.name << " " << run.name;
      EXPECT_EQ(r.out, "") << sink.name << " " << run.name;
    }
  }
}

TEST(StandardOutput, DefaultSigpipeStillEndsTheRun) {
  write_file("g.txt", graph);
  write_file("d.txt", "2 0\n1 1\n");
  for (const OutputRun& run : output_runs) {
    RunOptions options;
    options.stdout_to = Stdout::closed_pipe_signal;
    RunResult r = run_lindrak_with(run.args, options);
    EXPECT_EQ(r.status, 128 + SIGPIPE) << run.name;
  }
}

struct LongArgument {
  const char* name;
  std::vector<std::string> args;
  std::string err;
};

const std::string a40000(40000, 'a');
const std::string digits40000(40000, '1');

class LongArguments : public ::testing::TestWithParam<LongArgument> {};

TEST_P(LongArguments, AreRefusedBeforeTheParser) {
  const LongArgument& c = GetParam();
  write_file("g.txt", graph);
  RunResult r = run_lindrak(c.args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "lindrak: error: " + c.err + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, LongArguments,
    ::testing::Values(
        LongArgument{"LongOption", {"--" + a40000},
                     "argument 1 ('--aaaaaaaaaaaaaaaaaa...') has 40002 bytes; at most 4096 are "
                     "accepted"},
        LongArgument{"LongBeta", {"-e", "g.txt", "-b", digits40000},
                     "argument 4 ('11111111111111111111...') has 40000 bytes; at most 4096 are "
                     "accepted"},
        LongArgument{"LongPrintValue", {"-e", "g.txt", "--print=" + a40000},
                     "argument 3 ('--print=aaaaaaaaaaaa...') has 40008 bytes; at most 4096 are "
                     "accepted"},
        LongArgument{"LongShortOptionGroup", {"-" + std::string(5000, 'p')},
                     "argument 1 ('-ppppppppppppppppppp...') has 5001 bytes; at most 4096 are "
                     "accepted"},
        LongArgument{"ControlCharactersShownEscaped", {"-e", "a\nb\tc" + std::string(9000, 'x')},
                     "argument 2 ('a\\nb\\tcxxxxxxxxxxxxxxx...') has 9005 bytes; at most 4096 are "
                     "accepted"},
        LongArgument{"OneByteOverTheLimit", {"-e", std::string(4097, 'x')},
                     "argument 2 ('xxxxxxxxxxxxxxxxxxxx...') has 4097 bytes; at most 4096 are "
                     "accepted"}),
    [](const ::testing::TestParamInfo<LongArgument>& info) { return info.param.name; });

TEST(CommandLine, EveryProgramRefusesALongArgument) {
  for (const auto& [binary, program] : {std::pair<std::string, std::string>{LINDRAK_IMPORT_BIN, "lindrak-import"},
                                        {LINDRAK_MERGE_BIN, "lindrak-merge"}}) {
    RunResult r = testutil::run_program(binary, {"--" + a40000});
    EXPECT_EQ(r.status, 2) << program;
    EXPECT_EQ(r.out, "") << program;
    EXPECT_EQ(r.err, program + ": error: argument 1 ('--aaaaaaaaaaaaaaaaaa...') has 40002 bytes; at most 4096 are accepted\n");
  }
}

TEST(CommandLine, ArgumentsUpToTheLimitReachTheParser) {
  // 4096 bytes: the parser takes them, and what follows reports on them.
  RunResult path = run_lindrak({"-e", std::string(4096, 'x'), "-a", "foremost"});
  EXPECT_EQ(path.status, 1);
  EXPECT_NE(path.err.find(": cannot open edge file: File name too long\n"), std::string::npos)
      << path.err;
  // The longest path the system takes, one byte less, is read.
  std::string longest = "d";
  while (longest.size() + 200 < 4095) longest += "/" + std::string(199, 'd');
  longest += "/" + std::string(4095 - longest.size() - 1, 'g');
  ASSERT_EQ(longest.size(), 4095u);
  {
    // Only the relative path is short enough to open.
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(testutil::temp_dir());
    std::filesystem::create_directories(std::filesystem::path(longest).parent_path());
    std::ofstream(longest) << graph;
    std::filesystem::current_path(cwd);
  }
  RunResult longest_path = run_lindrak({"-e", longest, "-a", "foremost"});
  EXPECT_EQ(longest_path.status, 0) << longest_path.err.substr(0, 200);
  EXPECT_EQ(longest_path.out.rfind(longest + ",foremost,", 0), 0u);
  RunResult beta = run_lindrak({"-e", "g.txt", "-b", std::string(4096, '1')});
  EXPECT_EQ(beta.status, 2);
  EXPECT_EQ(beta.err.find("bytes; at most"), std::string::npos) << beta.err;
  EXPECT_EQ(beta.out, "");
}

// 2147483647 marks an unreached vertex in every criterion, so an edge may
// not carry it as its time.
TEST(EdgeTimes, TheUnreachedMarkIsRefusedWithItsLine) {
  struct Case {
    std::string file;
    std::string err;
  };
  const std::string mark = ": time 2147483647 is not below 2147483647, the mark of an unreached "
                           "vertex\n";
  const std::vector<Case> cases = {
      {"3 2 3\n0 1 1 0\n1 2 2147483647 0\n", "lindrak: error: g.txt:3: edge 2 of 2" + mark},
      {"3 1 3\n\n0 1 2147483647 0\n", "lindrak: error: g.txt:3: edge 1 of 1" + mark},
      {"3 2 3\n0 1 +2147483647 0\n1 2 2147483647 1\n", "lindrak: error: g.txt:2: edge 1 of 2" + mark},
      {"3 2 3\n0 1 02147483647 0 1 2 2147483647 1\n", "lindrak: error: g.txt:2: edge 1 of 2" + mark},
  };
  const std::vector<std::vector<std::string>> criteria = {
      {"-a", "foremost"}, {"-a", "fastest"},  {"-a", "reverse"}, {"-a", "hopcount"},
      {"-a", "cheapest"}, {"-a", "minwait"},  {"--linear"},      {"-a", "fastest", "-p", "--print"}};
  for (const Case& c : cases) {
    write_file("g.txt", c.file);
    for (const std::vector<std::string>& criterion : criteria) {
      std::vector<std::string> args{"-e", "g.txt"};
      args.insert(args.end(), criterion.begin(), criterion.end());
      RunResult r = run_lindrak(args);
      EXPECT_EQ(r.status, 1) << c.file << criterion.back();
      EXPECT_EQ(r.out, "") << c.file << criterion.back();
      EXPECT_EQ(r.err, c.err) << c.file << criterion.back();
    }
  }
}

TEST(EdgeTimes, TheLargestTimeBelowTheMarkIsReached) {
  write_file("g.txt", "3 2 3\n0 1 0 0\n1 2 2147483646 0\n");
  RunResult r = run_lindrak({"-e", "g.txt", "-a", "foremost", "--print"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> out = testutil::lines(r.out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[2], "i: 2 opt: 2147483646");
}

}  // namespace
