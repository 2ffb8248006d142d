// The progress line: its estimate from the recent rate, and its width on a
// real terminal (script(1) gives the run one, stty sets its size).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "outputs/progress.h"
#include "support/outputs_fixture.h"
#include "support/test_util.h"

namespace {

using testutil::read_file;
using testutil::temp_dir;
using testutil::write_file;

// A run that slows down: 50 sources in the first 10 s, then one every 2 s.
// The mean since the start would promise the rest at 5 a second.
TEST(RecentRate, EstimatesFromTheLastSecondsNotFromTheStart) {
  RecentRate rate;
  for (int i = 1; i <= 50; ++i) rate.record(0.2 * i, static_cast<std::size_t>(i));
  double t = 10.0;
  std::size_t done = 50;
  while (t < 60.0) {
    t += 2.0;
    rate.record(t, ++done);
  }
  // 75 done after 60 s, 25 left at one per 2 s: about 50 s; the mean since
  // the start says 20 s.
  const std::optional<double> left = rate.remaining(t, done, 100);
  ASSERT_TRUE(left.has_value());
  EXPECT_NEAR(*left, 50.0, 5.0);
  EXPECT_NEAR(60.0 / 75.0 * 25.0, 20.0, 1e-9);
}

TEST(RecentRate, NothingBeforeTheFirstSourceOrAfterTheLast) {
  RecentRate rate;
  EXPECT_FALSE(rate.remaining(3.0, 0, 10).has_value());
  rate.record(4.0, 2);
  ASSERT_TRUE(rate.remaining(4.0, 2, 10).has_value());
  EXPECT_DOUBLE_EQ(*rate.remaining(4.0, 2, 10), 16.0);
  // A stall stretches the estimate: the rate is measured up to now.
  EXPECT_DOUBLE_EQ(*rate.remaining(8.0, 2, 10), 32.0);
  rate.record(9.0, 10);
  EXPECT_FALSE(rate.remaining(9.0, 10, 10).has_value());
}

// A sweep counts runs times sources; the line shows that count.
TEST(Progress, TextWithAGivenEstimate) {
  EXPECT_EQ(Progress::text(370, 1800, 12.0, 40.0),
            "lindrak: 370/1800 sources, 12s elapsed, about 40s left");
  EXPECT_EQ(Progress::text(370, 1800, 12.0, std::nullopt), "lindrak: 370/1800 sources, 12s elapsed");
  EXPECT_EQ(Progress::text(1800, 1800, 61.0, 3.0), "lindrak: 1800/1800 sources, 1m01s elapsed");
}

TEST(Progress, FittedLeavesTheLastColumnFree) {
  const std::string line = "lindrak: 37/100 sources, 12s elapsed, about 20s left";
  EXPECT_EQ(Progress::fitted(line, 0), line);
  EXPECT_EQ(Progress::fitted(line, 200), line);
  EXPECT_EQ(Progress::fitted(line, line.size() + 1), line);
  EXPECT_EQ(Progress::fitted(line, line.size()), line.substr(0, line.size() - 1));
  EXPECT_EQ(Progress::fitted(line, 20), "lindrak: 37/100 sou");
  EXPECT_EQ(Progress::fitted(line, 1), "");
}

// On a terminal 30 columns wide every redraw fits in 29: a line that wrapped
// would scroll the screen a line at every redraw. Standard output is the same.
TEST(Progress, FitsANarrowTerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  std::mt19937 rng(11);
  write_file("g.txt", outputs::random_edge_file(rng, 300, 30000, 200));
  write_file("s.txt", outputs::random_sources(rng, 300, 300));
  const std::vector<std::string> args{"-e", "g.txt", "-f", "s.txt", "-a", "fastest", "-p"};
  const testutil::RunResult plain = testutil::run_lindrak(args);
  std::string command = "cd '" + temp_dir() + "' && script -qec \"stty cols 30 rows 5; " + LINDRAK_BIN;
  for (const std::string& a : args) command += " " + a;
  command += " > tty.out\" /dev/null > typescript";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string shown = read_file(temp_dir() + "/typescript");
  ASSERT_NE(shown.find("\rlindrak: 300/300 sources, 0"), std::string::npos) << shown;
  std::size_t redraws = 0;
  for (std::size_t at = 0, next; at < shown.size(); at = next + 1) {
    next = shown.find('\r', at);
    if (next == std::string::npos) next = shown.size();
    const std::string part = shown.substr(at, next - at);
    EXPECT_LE(part.size(), 29u) << "'" << part << "'";
    EXPECT_EQ(part.find('\n'), std::string::npos);
    redraws += part.rfind("lindrak: ", 0) == 0;
  }
  EXPECT_GE(redraws, 2u);
  EXPECT_EQ(testutil::mask_times(read_file(temp_dir() + "/tty.out")), testutil::mask_times(plain.out));
}

}  // namespace
