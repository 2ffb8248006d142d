// --strict, --from and --until on the command line: a window over the whole
// time span changes nothing, the report line keeps the graph as read, the
// per-source file says which walks counted, and several threads give what
// one does. (Their values against the brute force: search/walk_models_test.)
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "reference/brute_force.h"
#include "support/test_util.h"

namespace {

using testutil::lines;
using testutil::mask_times;
using testutil::read_file;
using testutil::run_lindrak;
using testutil::split_fields;
using testutil::temp_dir;
using testutil::write_file;
using testutil::operator<<;

// Standard output with the report lines' time fields masked.
std::vector<std::string> masked(const std::string& out) { return testutil::masked_lines(out); }

// A random graph with times 0 to 9, auxiliary vertices and parallel edges.
void write_random_graph(unsigned seed) {
  std::mt19937 rng(seed);
  brute::GraphOptions o;
  o.min_vertices = 5;
  o.max_vertices = 9;
  o.min_edges = 15;
  o.max_edges = 30;
  o.time_hi = 9;
  o.auxiliary = true;
  write_file("g.txt", brute::edge_file_text(brute::random_graph(rng, o)));
}

const char* const criteria[] = {"foremost", "fastest", "reverse", "hopcount", "cheapest", "minwait"};

TEST(WalkModelOptions, AWindowOverTheWholeSpanChangesNothing) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    write_random_graph(seed);
    for (const char* c : criteria)
      for (const char* b : {"2147483647", "1"}) {
        const std::vector<std::string> base{"-e", "g.txt", "--all-sources", "-a", c, "-b", b,
                                            "-p", "--print"};
        std::vector<std::string> window = base;
        for (const char* a : {"--from", "-2147483648", "--until", "2147483647"}) window.push_back(a);
        const testutil::RunResult plain = run_lindrak(base);
        const testutil::RunResult cut = run_lindrak(window);
        ASSERT_EQ(plain.status, 0) << plain.err;
        ASSERT_EQ(cut.status, 0) << cut.err;
        EXPECT_EQ(masked(cut.out), masked(plain.out)) << c << " -b " << b << ", seed " << seed;
      }
  }
}

// The report's graph fields (V, E, average degree, t_start, t_last, |T|) are
// those of the file, however narrow the window.
TEST(WalkModelOptions, TheReportDescribesTheGraphAsRead) {
  write_random_graph(4);
  for (const char* c : criteria) {
    const testutil::RunResult plain = run_lindrak({"-e", "g.txt", "--all-sources", "-a", c});
    const testutil::RunResult cut = run_lindrak(
        {"-e", "g.txt", "--all-sources", "-a", c, "--strict", "--from", "3", "--until", "5"});
    ASSERT_EQ(cut.status, 0) << cut.err;
    const std::vector<std::string> p = split_fields(lines(plain.out).back());
    const std::vector<std::string> w = split_fields(lines(cut.out).back());
    ASSERT_EQ(p.size(), w.size());
    // Fields 1 to 9: the file, the criterion, the graph and beta.
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(w[i], p[i]) << c << ", field " << i + 1;
  }
}

TEST(WalkModelOptions, PerSourceFileNamesTheModel) {
  write_random_graph(2);
  struct Case {
    std::vector<std::string> options;
    const char* strict;
    const char* from;
    const char* until;
  };
  const Case cases[] = {{{}, "0", "", ""},
                        {{"--strict"}, "1", "", ""},
                        {{"--from", "-3"}, "0", "-3", ""},
                        {{"--until", "6", "--strict"}, "1", "", "6"},
                        {{"--from", "2", "--until", "2"}, "0", "2", "2"}};
  for (const Case& c : cases) {
    std::vector<std::string> args{"-e", "g.txt", "-a", "hopcount", "--all-sources",
                                  "--per-source", "ps.csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const testutil::RunResult r = run_lindrak(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(read_file(temp_dir() + "/ps.csv"));
    ASSERT_GE(rows.size(), 2u);
    const std::vector<std::string> header = split_fields(rows[0]);
    std::size_t at = 0;
    while (at < header.size() && header[at] != "strict") ++at;
    ASSERT_LT(at + 2, header.size());
    EXPECT_EQ(header[at - 1], "time_steps");
    EXPECT_EQ(header[at + 1], "from");
    EXPECT_EQ(header[at + 2], "until");
    for (std::size_t k = 1; k < rows.size(); ++k) {
      const std::vector<std::string> f = split_fields(rows[k]);
      EXPECT_EQ(f[at], c.strict);
      EXPECT_EQ(f[at + 1], c.from);
      EXPECT_EQ(f[at + 2], c.until);
    }
  }
}

// Several threads: the same standard output, per-source rows and values.
TEST(WalkModelOptions, ThreadsGiveWhatOneThreadGives) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    write_random_graph(seed);
    for (const char* c : criteria) {
      std::vector<std::string> args{"-e", "g.txt", "--all-sources", "-a", c, "-b", "2", "--strict",
                                    "--from", "1", "--until", "8", "-p", "--print"};
      std::vector<std::string> one = args;
      for (const char* a : {"--values", "v1.csv"}) one.push_back(a);
      std::vector<std::string> four = args;
      for (const char* a : {"--values", "v4.csv", "-j", "4"}) four.push_back(a);
      const testutil::RunResult r1 = run_lindrak(one);
      const testutil::RunResult r4 = run_lindrak(four);
      ASSERT_EQ(r1.status, 0) << r1.err;
      EXPECT_EQ(masked(r4.out), masked(r1.out)) << c;
      EXPECT_EQ(read_file(temp_dir() + "/v4.csv"), read_file(temp_dir() + "/v1.csv")) << c;
    }
  }
}

}  // namespace
