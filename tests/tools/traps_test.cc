// Runs that used to give a full-looking result without a word: misspelt
// options, no criterion, edges the search never sees, and -j 0 beyond the
// CPUs the process may use. Standard output stays as it was; standard
// error says what happened.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <dirent.h>
#include <string>
#include <thread>
#include <vector>

#include "support/test_util.h"

namespace {

using testutil::mask_times;
using testutil::run_lindrak;
using testutil::write_file;
using testutil::operator<<;

std::string masked(const std::string& out) {
  std::string text;
  for (const std::string& line : testutil::lines(out))
    text += (line.rfind("g.txt,", 0) == 0 ? mask_times(line) : line) + "\n";
  return text;
}

struct Unread {
  const char* name;
  std::vector<std::string> extra;  // words nothing reads
  std::string warnings;
};

class UnreadWords : public ::testing::TestWithParam<Unread> {};

TEST_P(UnreadWords, AreIgnoredWithAWarningEach) {
  write_file("g.txt", "3 2 3\n0 1 1 1\n1 2 2 1\n");
  const std::vector<std::string> args{"-e", "g.txt", "-a", "fastest", "--print"};
  std::vector<std::string> with = args;
  with.insert(with.end(), GetParam().extra.begin(), GetParam().extra.end());
  const testutil::RunResult clean = run_lindrak(args);
  const testutil::RunResult r = run_lindrak(with);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(masked(r.out), masked(clean.out));
  EXPECT_EQ(r.err, GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadWords,
    ::testing::Values(Unread{"MisspeltWithValue",
                             {"--betta", "3600"},
                             "lindrak: warning: unknown option '--betta' ignored\n"
                             "lindrak: warning: stray argument '3600' ignored\n"},
                      Unread{"MisspeltWithEquals",
                             {"--per_source=x.csv"},
                             "lindrak: warning: unknown option '--per_source' ignored\n"},
                      Unread{"UnknownShortsInAGroup",
                             {"-qQ"},
                             "lindrak: warning: unknown option '-q' ignored\n"
                             "lindrak: warning: unknown option '-Q' ignored\n"},
                      Unread{"StrayWordWithControlBytes",
                             {"a\x1b[2Jb"},
                             "lindrak: warning: stray argument 'a?[2Jb' ignored\n"},
                      Unread{"AfterTheEndOfOptions",
                             {"--", "-b", "5"},
                             "lindrak: warning: unknown option '-b' ignored\n"
                             "lindrak: warning: stray argument '5' ignored\n"}),
    [](const ::testing::TestParamInfo<Unread>& info) { return std::string(info.param.name); });

TEST(Traps, NoCriterionWarnsOnceAndReportsAsBefore) {
  write_file("g.txt", "3 2 3\n0 1 1 1\n1 2 2 1\n");
  write_file("s.txt", "0\n1\n2\n");
  const testutil::RunResult r = run_lindrak({"-e", "g.txt", "-f", "s.txt", "-j", "2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(testutil::lines(r.out).size(), 1u);
  EXPECT_EQ(testutil::split_fields(r.out)[1], "algo1");
  EXPECT_EQ(r.err,
            "lindrak: warning: no criterion was given (-a NAME or --linear), so no search ran; "
            "the report's visited counts are no search's results\n");
  // A criterion, and the linear combination, runs without it.
  for (const std::vector<std::string>& chosen :
       {std::vector<std::string>{"-a", "foremost"}, std::vector<std::string>{"-l"}}) {
    std::vector<std::string> args{"-e", "g.txt"};
    args.insert(args.end(), chosen.begin(), chosen.end());
    EXPECT_EQ(run_lindrak(args).err, "");
  }
}

struct NegativeTimes {
  const char* name;
  std::vector<std::string> args;
  std::string warnings;  // "%" stands for the warning's common end
};

class EdgesBeforeTimeZero : public ::testing::TestWithParam<NegativeTimes> {};

TEST_P(EdgesBeforeTimeZero, WarnOncePerCriterionThatSkipsThem) {
  write_file("g.txt", "4 5 4\n0 1 -3 1\n1 2 -3 1\n2 3 -1 1\n0 2 2 1\n2 3 5 1\n");
  write_file("s.txt", "0\n1\n0\n");
  std::vector<std::string> args{"-e", "g.txt", "-f", "s.txt", "-p", "--print"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const testutil::RunResult r = run_lindrak(args);
  EXPECT_EQ(r.status, 0);
  std::string expected;
  const std::string tail =
      " search, which starts at time 0 (lindrak-import --rebase-time shifts the times)\n";
  for (char c : GetParam().warnings) {
    if (c == '%')
      expected += tail;
    else
      expected += c;
  }
  EXPECT_EQ(r.err, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdgesBeforeTimeZero,
    ::testing::Values(
        NegativeTimes{"Foremost", {"-a", "foremost"}, ""},
        NegativeTimes{
            "Fastest",
            {"-a", "fastest", "-j", "2"},
            "lindrak: warning: g.txt: 3 edges before time 0 take no part in the fastest%"},
        // A window that leaves them out already, and one that keeps two.
        NegativeTimes{"WindowFromZero", {"-a", "fastest", "--from", "0"}, ""},
        NegativeTimes{
            "WindowFromBelowZero",
            {"-a", "cheapest", "--from", "-1", "--strict"},
            "lindrak: warning: g.txt: 1 edge before time 0 takes no part in the cheapest%"},
        NegativeTimes{"Linear",
                      {"-l"},
                      "lindrak: warning: g.txt: 3 edges before time 0 take no part in the linear%"},
        NegativeTimes{
            "Sweep",
            {"-a", "foremost,hopcount,reverse", "-b", "1,inf"},
            "lindrak: warning: g.txt: 3 edges before time 0 take no part in the hopcount%"
            "lindrak: warning: g.txt: 3 edges before time 0 take no part in the reverse%"}),
    [](const ::testing::TestParamInfo<NegativeTimes>& info) {
      return std::string(info.param.name);
    });

TEST(Traps, NoWarningWithoutEdgesBeforeTimeZero) {
  write_file("g.txt", "3 2 3\n0 1 0 1\n1 2 2 1\n");
  EXPECT_EQ(run_lindrak({"-e", "g.txt", "-a", "cheapest"}).err, "");
}

// The most threads the process had at once while it ran.
int most_threads_while_running(const testutil::Started& run, testutil::RunResult& r) {
  int most = 0;
  const std::string tasks = "/proc/" + std::to_string(run.pid) + "/task";
  while (!testutil::finished(run, r)) {
    if (DIR* d = opendir(tasks.c_str())) {
      int n = 0;
      while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
      closedir(d);
      most = std::max(most, n);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return most;
}

// The most threads `args` had at once, run under taskset on one CPU.
int most_threads_on_one_cpu(int cpu, const std::vector<std::string>& args) {
  std::vector<std::string> all{"-c", std::to_string(cpu), LINDRAK_BIN};
  all.insert(all.end(), args.begin(), args.end());
  const testutil::Started run =
      testutil::start_program("/usr/bin/taskset", all, testutil::temp_dir(), "");
  testutil::RunResult r;
  const int most = most_threads_while_running(run, r);
  EXPECT_EQ(r.status, 0) << r.err;
  return most;
}

// -j 0 takes as many threads as CPUs the process may run on: under taskset
// to one CPU, as many as -j 1 (the main thread, the reader's layout thread
// while the edges are read, and any a sanitizer runs), not one per core.
TEST(Traps, ThreadsZeroFollowsTheAffinityMask) {
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  if (CPU_COUNT(&mine) < 3) GTEST_SKIP() << "too few CPUs to tell one thread per CPU apart";
  if (access("/usr/bin/taskset", X_OK) != 0) GTEST_SKIP() << "no taskset";
  int cpu = 0;
  while (!CPU_ISSET(cpu, &mine)) ++cpu;
  // Many sources on a graph with many steps: long enough to be seen.
  std::string edges = "2000 60000 2000\n";
  for (int k = 0; k < 60000; ++k)
    edges += std::to_string(k % 2000) + " " + std::to_string((k * 7 + 1) % 2000) + " " +
             std::to_string(k / 10) + " 1\n";
  write_file("g.txt", edges);
  const std::vector<std::string> run{"-e", "g.txt", "-a", "hopcount", "--numsource", "400"};
  std::vector<std::string> zero = run, one = run;
  zero.insert(zero.end(), {"-j", "0"});
  one.insert(one.end(), {"-j", "1"});
  const int with_one = most_threads_on_one_cpu(cpu, one);
  const int with_zero = most_threads_on_one_cpu(cpu, zero);
  // One more for a thread the sampling of -j 1 may have missed.
  EXPECT_LE(with_zero, with_one + 1) << "-j 0 under one CPU, against -j 1";
}

}  // namespace
