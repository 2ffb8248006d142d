// The per-source and values files, progress, and shards merged, on a real
// network (email-Eu-core-temporal, converted here). Skipped without the data.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/outputs_fixture.h"
#include "support/test_util.h"

namespace {

using testutil::read_file;
using testutil::run_lindrak;
using testutil::split_fields;
using testutil::temp_dir;

std::string data_dir() {
  const char* env = std::getenv("LINDRAK_DATA");
  return env != nullptr ? env : std::string(LINDRAK_SOURCE_DIR) + "/../shared/data";
}

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string masked(const std::string& line) { return testutil::mask_times(line); }

TEST(RealNetwork, EmailFastestHundredSources) {
  const std::string raw = data_dir() + "/email-Eu-core-temporal/email-Eu-core-temporal.txt.gz";
  if (!exists(raw)) GTEST_SKIP() << "no " << raw;
  const std::string dir = temp_dir();
  const testutil::RunResult import = testutil::run_program(
      LINDRAK_IMPORT_BIN, {raw, "-o", dir + "/email-Eu-core-temporal.txt"});
  ASSERT_EQ(import.status, 0) << import.err;
  const std::string edge = "email-Eu-core-temporal.txt";

  // --createList names its list on standard error.
  const testutil::RunResult list = run_lindrak({"-e", edge, "--createList", "100"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "");
  EXPECT_EQ(list.err, "source_100.core-temporal.txt\n");
  const std::string sources = "source_100.core-temporal.txt";

  const std::vector<std::string> args{"-e", edge, "-a", "fastest", "-b", "3600", "-f", sources};
  std::vector<std::string> with_files = args;
  for (const char* a : {"--per-source", "ps.csv", "--values", "v.csv"}) with_files.push_back(a);
  const testutil::RunResult plain = run_lindrak(args);
  const testutil::RunResult r = run_lindrak(with_files);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(masked(r.out), masked(plain.out));
  const std::vector<std::string> report = split_fields(outputs::report_line(r.out));
  ASSERT_GE(report.size(), 17u);
  const int V = std::stoi(report[2]);
  EXPECT_EQ(V, 986);

  const outputs::Table ps = outputs::read_csv(dir + "/ps.csv");
  EXPECT_EQ(testutil::lines(read_file(dir + "/ps.csv")).size(), 101u);
  std::vector<double> visited;
  for (const std::string& v : outputs::column(ps, "visited")) visited.push_back(std::stod(v));
  const std::vector<std::string> stats = split_fields(outputs::report_summary(visited));
  EXPECT_EQ(stats[0], report[11]);  // minimum
  EXPECT_EQ(stats[1], report[12]);  // maximum
  EXPECT_EQ(stats[5], report[16]);  // mean
  EXPECT_EQ(testutil::lines(read_file(dir + "/v.csv")).size(), 100u * V + 1);

  // Under a terminal: progress up to 100/100, standard output unchanged.
  if (have("script")) {
    std::string command = "cd '" + dir + "' && script -qec \"" + LINDRAK_BIN;
    for (const std::string& a : args) command += " " + a;
    command += " > tty.out\" /dev/null > typescript";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(read_file(dir + "/typescript").find("lindrak: 100/100 sources, "), std::string::npos);
    EXPECT_EQ(masked(read_file(dir + "/tty.out")), masked(plain.out));
  }

  // Four shards run by GNU parallel and merged: the one run's line.
  if (have("parallel")) {
    std::string command = "cd '" + dir + "' && LINDRAK=" + LINDRAK_BIN +
                          " LINDRAK_MERGE=" + LINDRAK_MERGE_BIN + " " + LINDRAK_SOURCE_DIR +
                          "/examples/parallel_shards.sh 4 " + sources + " shards";
    for (std::size_t i = 0; i < 6; ++i) command += " " + args[i];
    command += " > merged.out";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string merged = read_file(dir + "/merged.out");
    EXPECT_EQ(masked(outputs::report_line(merged)), masked(plain.out.substr(0, plain.out.size() - 1)));
  }
}

}  // namespace
