// --resume: a per-source file cut anywhere (as an interrupted run leaves
// it, a row maybe half written) is continued into the file of one
// uninterrupted run, and the resumed run's report line is that run's; the
// resumed run prints the optimum lines of the sources it runs. Files of
// another experiment or source list are refused.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "reference/brute_force.h"
#include "support/outputs_fixture.h"
#include "support/test_util.h"

namespace {

// The per-source file with the read-in and search times masked.
std::string masked_rows(const std::string& text) {
  std::string out;
  for (const std::string& row : testutil::lines(text)) {
    std::vector<std::string> f = testutil::split_fields(row);
    if (f.size() > 26 && f[21] != "readin_s") f[21] = f[26] = "T";  // readin_s, search_s
    for (const std::string& x : f) out += x + ",";
    out += "\n";
  }
  return out;
}

std::string report_of(const std::string& out) {
  const std::vector<std::string> l = testutil::lines(out);
  return l.empty() ? "" : testutil::mask_times(l.back());
}

struct RunFiles {
  std::string graph, sources, dir;
  int original_V = 0;
  int count = 0;
};

RunFiles make_setup() {
  std::mt19937 rng(8);
  brute::GraphOptions o;
  o.min_vertices = o.max_vertices = 30;
  o.min_edges = o.max_edges = 150;
  o.time_hi = 20;
  const brute::Graph bg = brute::random_graph(rng, o);
  RunFiles s;
  s.graph = testutil::write_file("g.txt", brute::edge_file_text(bg));
  s.count = 150;
  std::string list;
  for (int k = 0; k < s.count; ++k) list += std::to_string(rng() % static_cast<unsigned>(bg.V)) + "\n";
  s.sources = testutil::write_file("s.txt", list);
  s.dir = testutil::temp_dir();
  s.original_V = bg.original_V;
  return s;
}

class Resume : public ::testing::TestWithParam<const char*> {};

TEST_P(Resume, ContinuesACutFileIntoTheUninterruptedRun) {
  const RunFiles s = make_setup();
  const std::vector<std::string> base = {"-e", s.graph, "-f", s.sources, "-a", GetParam(), "-b", "4", "--quiet"};
  std::vector<std::string> whole_args = base;
  whole_args.insert(whole_args.end(), {"--per-source", s.dir + "/whole.csv", "--print", "--per-vertex",
                                       s.dir + "/whole_vertices.csv"});
  const testutil::RunResult whole = testutil::run_lindrak(whole_args);
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::string rows = testutil::read_file(s.dir + "/whole.csv");
  const std::vector<std::string> opt_lines = testutil::lines(whole.out);

  std::mt19937 rng(3);
  for (const char* threads : {"1", "3"}) {
    // Cut after the header, inside a row, at a row's end, and nothing cut.
    const std::size_t header_end = rows.find('\n') + 1;
    for (const std::size_t cut : {header_end, header_end + 1 + rng() % (rows.size() - header_end - 2),
                                  rows.rfind('\n', rows.size() / 2) + 1, rows.size()}) {
      const std::string file = testutil::write_file("cut.csv", rows.substr(0, cut));
      std::size_t done = 0;
      for (std::size_t i = header_end; i < cut; ++i) done += rows[i] == '\n';
      std::vector<std::string> args = base;
      args.insert(args.end(), {"--resume", file, "-j", threads, "--print", "--per-vertex",
                               s.dir + "/vertices.csv"});
      const testutil::RunResult r = testutil::run_lindrak(args);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(masked_rows(testutil::read_file(file)), masked_rows(rows)) << "cut at " << cut;
      // The sources done before count in the per-vertex file too.
      EXPECT_EQ(testutil::read_file(s.dir + "/vertices.csv"), testutil::read_file(s.dir + "/whole_vertices.csv"))
          << "cut at " << cut;
      EXPECT_EQ(report_of(r.out), report_of(whole.out)) << "cut at " << cut;
      // The optimum lines of the sources not done before.
      const std::vector<std::string> printed = testutil::lines(r.out);
      const std::size_t per_source = static_cast<std::size_t>(s.original_V);
      ASSERT_EQ(printed.size(), (static_cast<std::size_t>(s.count) - done) * per_source + 1);
      EXPECT_TRUE(std::equal(printed.begin(), printed.end() - 1,
                             opt_lines.begin() + static_cast<std::ptrdiff_t>(done * per_source)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Criteria, Resume, ::testing::Values("foremost", "fastest"));

// For real: a run killed while it writes its rows, resumed on 3 threads,
// leaves the file of one uninterrupted run.
TEST(Resume, AfterAKilledRun) {
  std::mt19937 rng(12);
  const std::string graph = testutil::write_file("big.txt", outputs::random_edge_file(rng, 3000, 60000, 2000));
  const std::string sources = testutil::write_file("many.txt", outputs::random_sources(rng, 3000, 1000));
  const std::string dir = testutil::temp_dir();
  const std::vector<std::string> base = {"-e", graph, "-f", sources, "-a", "minwait", "--quiet"};
  std::vector<std::string> whole = base;
  whole.insert(whole.end(), {"--per-source", dir + "/whole.csv"});
  const testutil::RunResult uninterrupted = testutil::run_lindrak(whole);
  ASSERT_EQ(uninterrupted.status, 0) << uninterrupted.err;

  std::vector<std::string> first = base;
  first.insert(first.end(), {"--per-source", dir + "/run.csv"});
  const testutil::Started run = testutil::start_lindrak(first, dir, "killed");
  testutil::RunResult ended;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool done = false;
  while (std::chrono::steady_clock::now() < deadline && !(done = testutil::finished(run, ended)) &&
         testutil::lines(testutil::read_file(dir + "/run.csv")).size() < 20)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_FALSE(done) << "the run ended before it could be stopped";
  kill(run.pid, SIGKILL);
  testutil::finish(run);
  const std::size_t rows_left = testutil::lines(testutil::read_file(dir + "/run.csv")).size();
  EXPECT_LT(rows_left, 1001u);
  std::vector<std::string> again = base;
  again.insert(again.end(), {"--resume", dir + "/run.csv", "-j", "3"});
  const testutil::RunResult resumed = testutil::run_lindrak(again);
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(masked_rows(testutil::read_file(dir + "/run.csv")), masked_rows(testutil::read_file(dir + "/whole.csv")));
  EXPECT_EQ(report_of(resumed.out), report_of(uninterrupted.out));
}

TEST(Resume, RefusesAnotherExperimentOrSourceList) {
  const RunFiles s = make_setup();
  const std::vector<std::string> base = {"-e", s.graph, "-f", s.sources, "-a", "foremost", "--quiet"};
  std::vector<std::string> first = base;
  first.insert(first.end(), {"--per-source", s.dir + "/run.csv"});
  ASSERT_EQ(testutil::run_lindrak(first).status, 0);
  const std::string rows = testutil::read_file(s.dir + "/run.csv");
  const std::string other_sources = testutil::write_file("other.txt", "5\n4\n3\n");
  struct Clash {
    std::vector<std::string> change;
    const char* message;
  };
  for (const Clash& c : {Clash{{"-b", "7"}, "beta is '2147483647' where this run has '7'"},
                         Clash{{"-a", "fastest"}, "algo is 'foremost' where this run has 'fastest'"}}) {
    const std::string file = testutil::write_file("again.csv", rows);
    std::vector<std::string> args = {"-e", s.graph, "-f", s.sources, "-a", "foremost", "--quiet"};
    args.insert(args.end(), c.change.begin(), c.change.end());
    args.insert(args.end(), {"--resume", file});
    const testutil::RunResult r = testutil::run_lindrak(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(testutil::read_file(file), rows);  // left as it was
  }
  const std::string file = testutil::write_file("again.csv", rows);
  const testutil::RunResult shorter =
      testutil::run_lindrak({"-e", s.graph, "-f", other_sources, "-a", "foremost", "--resume", file});
  EXPECT_EQ(shorter.status, 1);
  EXPECT_NE(shorter.err.find("lindrak: error: " + file + ":"), std::string::npos) << shorter.err;
  for (const char* other : {"--values"}) {
    std::vector<std::string> args = base;
    args.insert(args.end(), {"--resume", file, other, s.dir + "/x.csv"});
    EXPECT_EQ(testutil::run_lindrak(args).status, 2) << other;
  }
  std::vector<std::string> walks = base;
  walks.insert(walks.end(), {"--resume", file, "-p"});
  EXPECT_EQ(testutil::run_lindrak(walks).status, 2);
}

}  // namespace
