// Sweeps (-a and -b lists) against the separate runs they stand for, their
// files and errors; and the source choices --seed, --distinct,
// --all-sources and --createList -o.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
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
using testutil::write_file;
using testutil::operator<<;

// Standard output with the report lines' time fields masked.
std::vector<std::string> masked(const std::string& out) { return testutil::masked_lines(out); }

// A random graph with auxiliary vertices and repeated times, written to g.txt.
void write_random_graph(unsigned seed) {
  std::mt19937 rng(seed);
  brute::GraphOptions o;
  o.min_vertices = 4;
  o.max_vertices = 8;
  o.max_edges = 20;
  o.auxiliary = true;
  write_file("g.txt", brute::edge_file_text(brute::random_graph(rng, o)));
  write_file("s.txt", "0\n1\n2\n1\n");
}

const std::vector<std::string> criteria{"foremost", "minwait",  "fastest",
                                        "reverse",  "hopcount", "cheapest"};
const std::vector<std::string> bounds{"inf", "0", "2"};

std::string joined(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& e : entries) text += (text.empty() ? "" : ",") + e;
  return text;
}

struct SweepCase {
  const char* name;
  std::vector<std::string> options;
};

class SweepOutput : public ::testing::TestWithParam<SweepCase> {};

// The sweep's standard output is that of the separate runs, criterion by
// criterion and each criterion's bounds in order, with a line naming the
// run before each run's --print output and the header once, before the
// first report line.
TEST_P(SweepOutput, IsThatOfTheSeparateRunsInOrder) {
  const std::vector<std::string>& options = GetParam().options;
  const bool print = std::find(options.begin(), options.end(), "--print") != options.end();
  for (unsigned seed = 1; seed <= 12; ++seed) {
    write_random_graph(seed);
    std::vector<std::string> args{"-e", "g.txt",          "-f", "s.txt",
                                  "-a", joined(criteria), "-b", joined(bounds)};
    args.insert(args.end(), options.begin(), options.end());
    const testutil::RunResult sweep = run_lindrak(args);
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    std::vector<std::string> expected;
    bool first = true;
    for (const std::string& c : criteria) {
      for (const std::string& b : bounds) {
        std::vector<std::string> one{"-e", "g.txt", "-f", "s.txt",
                                     "-a", c,       "-b", b == "inf" ? "2147483647" : b};
        for (const std::string& option : options)
          if (option != "--header" || first) one.push_back(option);
        const testutil::RunResult r = run_lindrak(one);
        ASSERT_EQ(r.status, 0) << r.err;
        if (print) expected.push_back("Sweep: " + c + ", beta " + one[7]);
        for (const std::string& line : masked(r.out)) expected.push_back(line);
        first = false;
      }
    }
    EXPECT_EQ(masked(sweep.out), expected) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Options, SweepOutput,
                         ::testing::Values(SweepCase{"ReportLinesOnly", {}},
                                           SweepCase{"Header", {"--header"}},
                                           SweepCase{"Print", {"--print"}},
                                           SweepCase{"WalksPrinted", {"-p", "--print", "--header"}},
                                           SweepCase{"WalksCounted", {"-p"}},
                                           SweepCase{"Threads", {"-p", "--print", "-j", "3"}},
                                           SweepCase{"StrictInAWindow",
                                                     {"--strict", "--from", "2", "--until", "7",
                                                      "-p", "--print", "-j", "2"}},
                                           SweepCase{"Until", {"--until", "4", "--print"}}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Sweep, LinearCombinationOverBounds) {
  write_random_graph(5);
  const std::vector<std::string> weights{"--linear", "-u", "2", "-x", "0", "-z", "3"};
  std::vector<std::string> args{"-e", "g.txt", "-f", "s.txt", "-b", "1,inf", "--print"};
  args.insert(args.end(), weights.begin(), weights.end());
  const testutil::RunResult sweep = run_lindrak(args);
  ASSERT_EQ(sweep.status, 0) << sweep.err;
  std::vector<std::string> expected;
  for (const char* b : {"1", "2147483647"}) {
    std::vector<std::string> one{"-e", "g.txt", "-f", "s.txt", "-b", b, "--print"};
    one.insert(one.end(), weights.begin(), weights.end());
    expected.push_back(std::string("Sweep: linear, beta ") + b);
    for (const std::string& line : masked(run_lindrak(one).out)) expected.push_back(line);
  }
  EXPECT_EQ(masked(sweep.out), expected);
}

// One criterion and one bound, written as lists, is today's run.
TEST(Sweep, OneCombinationIsTheHistoricRun) {
  write_random_graph(3);
  const testutil::RunResult listed =
      run_lindrak({"-e", "g.txt", "-f", "s.txt", "-a", "fastest", "-b", "inf", "-p", "--print"});
  const testutil::RunResult plain =
      run_lindrak({"-e", "g.txt", "-f", "s.txt", "-a", "fastest", "-p", "--print"});
  EXPECT_EQ(masked(listed.out), masked(plain.out));
  EXPECT_EQ(listed.out.find("Sweep:"), std::string::npos);
}

// The files of a sweep hold the rows of the separate runs, one after the
// other; the values and walks files begin each row with the run's columns.
TEST(Sweep, FilesHoldEveryRunsRowsWithTheirColumns) {
  write_random_graph(7);
  const testutil::RunResult sweep =
      run_lindrak({"-e", "g.txt", "-f", "s.txt", "-a", "hopcount,foremost", "-b", "1,inf", "-p",
                   "--values", "v.csv", "--walks", "w.csv", "--per-source", "p.csv", "-j", "3",
                   "--progress"});
  ASSERT_EQ(sweep.status, 0) << sweep.err;
  // Two criteria, two bounds, four sources.
  EXPECT_NE(sweep.err.find("lindrak: 16/16 sources"), std::string::npos) << sweep.err;
  const std::string dir = testutil::temp_dir() + "/";
  const std::vector<std::string> values = lines(read_file(dir + "v.csv"));
  const std::vector<std::string> walks = lines(read_file(dir + "w.csv"));
  const std::vector<std::string> per_source = lines(read_file(dir + "p.csv"));
  const std::string run_columns =
      "criterion,c_foremost,c_reverse,c_fastest,c_weight,c_hopcount,c_waiting,beta,node_file,";
  ASSERT_FALSE(values.empty());
  ASSERT_FALSE(walks.empty());
  EXPECT_EQ(values[0], run_columns + "source,vertex,value");
  EXPECT_EQ(walks[0], run_columns + "source,target,hop,tail,head,time");
  std::vector<std::string> expected_values{values[0]}, expected_walks{walks[0]};
  std::size_t per_source_rows = 0;
  for (const char* c : {"hopcount", "foremost"}) {
    for (const char* b : {"1", "2147483647"}) {
      const testutil::RunResult one =
          run_lindrak({"-e", "g.txt", "-f", "s.txt", "-a", c, "-b", b, "-p", "--values", "v1.csv",
                       "--walks", "w1.csv", "--per-source", "p1.csv"});
      ASSERT_EQ(one.status, 0) << one.err;
      const std::string prefix = std::string(c) + ",,,,,,," + b + ",,";
      const std::vector<std::string> v1 = lines(read_file(dir + "v1.csv"));
      const std::vector<std::string> w1 = lines(read_file(dir + "w1.csv"));
      EXPECT_EQ(v1[0], "source,vertex,value");
      EXPECT_EQ(w1[0], "source,target,hop,tail,head,time");
      for (std::size_t i = 1; i < v1.size(); ++i) expected_values.push_back(prefix + v1[i]);
      for (std::size_t i = 1; i < w1.size(); ++i) expected_walks.push_back(prefix + w1[i]);
      // The per-source rows agree but for the time columns.
      const std::vector<std::string> p1 = lines(read_file(dir + "p1.csv"));
      for (std::size_t i = 1; i < p1.size(); ++i) {
        ASSERT_LT(per_source_rows + 1, per_source.size());
        std::vector<std::string> got = split_fields(per_source[++per_source_rows]);
        std::vector<std::string> want = split_fields(p1[i]);
        for (std::size_t f : {21u, 26u, 29u, 30u, 31u}) got[f] = want[f] = "T";
        EXPECT_EQ(got, want) << c << " " << b << " row " << i;
      }
    }
  }
  EXPECT_EQ(per_source_rows + 1, per_source.size());
  EXPECT_EQ(values, expected_values);
  EXPECT_EQ(walks, expected_walks);
}

// Walk rows beyond a chunk go out while one thread runs the source; the
// file is the same as from several threads, which hand over whole sources.
TEST(Sweep, LongWalksFileIsTheSameOnOneThreadAsOnSeveral) {
  std::string edges = "900 899 900\n";
  for (int v = 0; v < 899; ++v)
    edges += std::to_string(v) + " " + std::to_string(v + 1) + " " + std::to_string(v) + " 1\n";
  write_file("g.txt", edges);
  write_file("s.txt", "0\n1\n");
  const std::string dir = testutil::temp_dir() + "/";
  std::vector<std::string> files;
  for (const char* threads : {"1", "2"}) {
    const std::string name = std::string("w") + threads + ".csv";
    const testutil::RunResult r =
        run_lindrak({"-e", "g.txt", "-f", "s.txt", "-a", "hopcount", "-b", "1,inf", "-p",
                     "--walks", name, "-j", threads});
    ASSERT_EQ(r.status, 0) << r.err;
    files.push_back(read_file(dir + name));
  }
  EXPECT_GT(files[0].size(), std::size_t{4} << 20);  // several chunks per source
  EXPECT_EQ(files[0], files[1]);
}

// A criterion of the sweep whose costs fail stops the sweep before any run,
// with the error its own run gives.
TEST(Sweep, CostErrorOfALaterCriterionComesFirst) {
  write_file("g.txt", "3 3 3\n0 1 1 1\n1 2 2 -4\n0 2 3 1\n");
  const testutil::RunResult alone = run_lindrak({"-e", "g.txt", "-a", "cheapest"});
  const testutil::RunResult sweep = run_lindrak({"-e", "g.txt", "-a", "foremost,hopcount,cheapest",
                                                 "-b", "1,inf", "--print", "--values", "v.csv"});
  EXPECT_EQ(alone.status, 1);
  EXPECT_NE(alone.err.find("g.txt:3:"), std::string::npos) << alone.err;
  EXPECT_EQ(sweep.status, 1);
  EXPECT_EQ(sweep.out, "");
  EXPECT_EQ(sweep.err, alone.err);
  EXPECT_NE(access((testutil::temp_dir() + "/v.csv").c_str(), F_OK), 0);
}

// ---- Sources ------------------------------------------------------------------

// The sources a run used, from its per-source file.
std::vector<int> sources_of(const std::vector<std::string>& args) {
  std::vector<std::string> all{"-e", "g.txt", "-a", "foremost", "--per-source", "p.csv"};
  all.insert(all.end(), args.begin(), args.end());
  const testutil::RunResult r = run_lindrak(all);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<int> sources;
  const std::vector<std::string> rows = lines(read_file(testutil::temp_dir() + "/p.csv"));
  for (std::size_t i = 1; i < rows.size(); ++i)
    sources.push_back(std::stoi(split_fields(rows[i])[24]));
  return sources;
}

// 1000 vertices, the last 100 auxiliary.
void write_large_graph() {
  std::string edges = "1000 999 900\n";
  for (int v = 0; v < 999; ++v) edges += std::to_string(v) + " " + std::to_string(v + 1) + " 1 1\n";
  write_file("g.txt", edges);
}

TEST(Sources, SeedGivesTheSameSourcesEveryRunAndOthersForAnotherSeed) {
  write_large_graph();
  const std::vector<int> a = sources_of({"--numsource", "50", "--seed", "7"});
  const std::vector<int> again = sources_of({"--numsource", "50", "--seed", "7"});
  const std::vector<int> other = sources_of({"--numsource", "50", "--seed", "8"});
  ASSERT_EQ(a.size(), 50u);
  EXPECT_EQ(a, again);
  EXPECT_NE(a, other);
  for (int s : a) {
    EXPECT_GE(s, 0);
    EXPECT_LT(s, 900);  // input vertices only
  }
  // The draws do not depend on the edge file beyond its input vertices.
  EXPECT_EQ(sources_of({"--numsource", "50", "--seed", "7", "-j", "4"}), a);
}

TEST(Sources, DistinctDrawsNoVertexTwice) {
  write_large_graph();
  for (const std::vector<std::string>& draw :
       {std::vector<std::string>{"--numsource", "900", "--distinct", "--seed", "1"},
        std::vector<std::string>{"--numsource", "300", "--distinct"}}) {
    const std::vector<int> s = sources_of(draw);
    const std::set<int> unique(s.begin(), s.end());
    EXPECT_EQ(unique.size(), s.size());
    EXPECT_EQ(s.size(), static_cast<std::size_t>(std::stoi(draw[1])));
    EXPECT_LT(*unique.rbegin(), 900);
  }
  const std::vector<int> all = sources_of({"--numsource", "900", "--distinct", "--seed", "1"});
  EXPECT_FALSE(std::is_sorted(all.begin(), all.end()));
}

TEST(Sources, AllSourcesIsASourceFileOfEveryInputVertex) {
  std::mt19937 rng(11);
  brute::GraphOptions o;
  o.auxiliary = true;
  o.max_vertices = 8;
  const brute::Graph g = brute::random_graph(rng, o);
  write_file("g.txt", brute::edge_file_text(g));
  std::string list;
  for (int v = 0; v < g.original_V; ++v) list += std::to_string(v) + "\n";
  write_file("all.txt", list);
  for (const char* c : {"foremost", "cheapest"}) {
    const testutil::RunResult all =
        run_lindrak({"-e", "g.txt", "-a", c, "--all-sources", "-p", "--print"});
    const testutil::RunResult file =
        run_lindrak({"-e", "g.txt", "-a", c, "-f", "all.txt", "-p", "--print"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(masked(all.out), masked(file.out));
  }
}

TEST(Sources, CreateListWithSeedAndOutputName) {
  write_large_graph();
  for (int round = 0; round < 2; ++round) {
    const testutil::RunResult r = run_lindrak(
        {"-e", "g.txt", "--createList", "20", "--seed", "5", "--distinct", "-o", "mine.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "mine.txt\n");
  }
  const std::vector<std::string> list = lines(read_file(testutil::temp_dir() + "/mine.txt"));
  ASSERT_EQ(list.size(), 20u);
  std::vector<int> drawn;
  for (const std::string& line : list) drawn.push_back(std::stoi(line));
  // The list is what --numsource draws from the same seed.
  EXPECT_EQ(drawn, sources_of({"--numsource", "20", "--seed", "5", "--distinct"}));
  // Into another folder, whose own name has nothing to drop.
  ASSERT_EQ(system(("mkdir -p '" + testutil::temp_dir() + "/d'").c_str()), 0);
  const testutil::RunResult r =
      run_lindrak({"-e", "g.txt", "--createList", "3", "-o", "d/x", "--seed", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(read_file(testutil::temp_dir() + "/d/x")).size(), 3u);
}

}  // namespace
