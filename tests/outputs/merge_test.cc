// lindrak-merge: the report line of runs over parts of a source list, its
// refusals, and the shard recipes (GNU parallel, Slurm array) end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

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
  std::string bad_vertex_count;
  {
    std::vector<std::string> f = split_fields(rows[1]);
    f[14] = "47x";  // original_V
    f[22] = "1";    // run_sources: a file of one row
    std::string row;
    for (std::size_t i = 0; i < f.size(); ++i) row += (i ? "," : "") + f[i];
    bad_vertex_count = rows[0] + "\n" + row + "\n";
  }
  struct Case {
    const char* name;
    std::string content;
    std::string err;
  };
  const Case cases[] = {
      {"VertexCountNotANumber", bad_vertex_count, "x.csv:2: original_V: '47x' is not a number"},
      {"Interrupted", join(rows, 6),
       "x.csv: holds 5 of the 23 sources of its run; an interrupted run cannot be merged"},
      {"NotPerSource", "vertex,value\n1,2\n",
       "x.csv:1: not a per-source or values file of lindrak: the header differs"},
      {"Empty", "", "x.csv: empty: not a per-source or values file of lindrak"},
      {"ShortRow", join(rows, 2) + "g.txt,fastest\n", "x.csv:3: 2 fields where the header has 32"},
      {"RowsTwice", join(rows, 3) + join(std::vector<std::string>(rows.begin() + 1, rows.end()), 23),
       "x.csv:4: rows out of order or from more than one run"},
      {"NotANumber", bad_number, "x.csv:2: visited: 'many' is not a number"},
      // lindrak runs no source and prints a line of empty statistics; the
      // merge cannot, as the graph's fields come from the rows.
      {"HeaderOnly", join(rows, 1),
       "no file holds a row (runs of no sources): the report line's graph fields come from the rows"},
      // A row cut short reads as another number: 2.5e-07 became 2.5.
      {"TornLastRow", all.substr(0, all.size() - 2),
       "x.csv:24: the last row has no line end: cut short, it cannot be trusted"},
      {"LastRowWithoutLineEnd", all.substr(0, all.size() - 1),
       "x.csv:24: the last row has no line end: cut short, it cannot be trusted"},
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
            "lindrak-merge: error: none.csv: cannot open: No such file or directory\n");
  ASSERT_EQ(::mkdir((temp_dir() + "/folder").c_str(), 0755), 0);
  const testutil::RunResult folder = run_merge({"all.csv", "folder"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "lindrak-merge: error: folder: is a folder, not a file\n");
}

// ---- sweeps, values files, parts given twice ------------------------------------

// The runs of a sweep, as one lindrak process writes them: each run's rows
// after the other's, under one header.
std::string concatenated(const std::vector<std::string>& files) {
  std::string text;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string f = read_file(temp_dir() + "/" + files[i]);
    text += i == 0 ? f : f.substr(f.find('\n') + 1);
  }
  return text;
}

// A sweep's values file from the values files of its runs: every row begins
// with the run's columns (criterion .. node_file) of its per-source file.
std::string sweep_values(const std::vector<std::string>& values, const std::vector<std::string>& csvs) {
  std::string text = "criterion,c_foremost,c_reverse,c_fastest,c_weight,c_hopcount,c_waiting,beta,"
                     "node_file,source,vertex,value\n";
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::vector<std::string> row = split_fields(testutil::lines(read_file(temp_dir() + "/" + csvs[i]))[1]);
    std::string run;
    for (std::size_t c = 2; c <= 10; ++c) run += row[c] + ",";
    const std::vector<std::string> l = testutil::lines(read_file(temp_dir() + "/" + values[i]));
    for (std::size_t r = 1; r < l.size(); ++r) text += run + l[r] + "\n";
  }
  return text;
}

const std::vector<std::vector<std::string>> sweep_runs = {
    {"-a", "foremost"}, {"-a", "fastest", "-b", "3"}, {"-a", "cheapest", "-b", "3"}};

// Runs every run of the sweep over `sources`, and writes `name`.csv and
// `name`.values as one sweep over those sources would.
void run_sweep_part(const std::string& sources, const std::string& name,
                    std::vector<std::string>* lines = nullptr) {
  std::vector<std::string> csvs, values;
  for (std::size_t i = 0; i < sweep_runs.size(); ++i) {
    csvs.push_back(name + "." + std::to_string(i) + ".csv");
    values.push_back(name + "." + std::to_string(i) + ".values");
    const std::string line = run_part(plus(sweep_runs[i], {"--values", values.back()}), sources, csvs.back());
    if (lines) lines->push_back(line);
  }
  write_file(name + ".csv", concatenated(csvs));
  write_file(name + ".values", sweep_values(values, csvs));
}

testutil::RunResult merge_sweep_parts(const std::vector<std::string>& parts, const std::string& out) {
  std::vector<std::string> args{"--header", "--values", out};
  for (const std::string& p : parts) args.push_back(p + ".csv");
  for (const std::string& p : parts) args.push_back(p + ".values");
  return run_merge(args);
}

// Parts of a sweep give one report line per run, in the sweep's order, the
// header once, and the values file of the whole sweep.
// A row's walk times that cannot belong together (the fuzzer made them:
// a minimum above the maximum, a total beyond what its walks can add up to)
// would give a merged mean outside the merged extremes.
TEST(MergeRefuses, WalkTimesThatCannotBelongTogether) {
  write_graph();
  run_part({"-a", "fastest", "-p"}, "s.txt", "w.csv");
  const std::vector<std::string> rows = testutil::lines(read_file(temp_dir() + "/w.csv"));
  const std::vector<std::string> names = split_fields(rows[0]);
  auto column = [&](const char* name) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  const std::size_t walks = column("walks"), total = column("walk_total_s"), least = column("walk_min_s");
  ASSERT_LT(least, names.size());
  std::size_t r = 1;
  while (r < rows.size() && split_fields(rows[r])[walks] == "0") ++r;
  ASSERT_LT(r, rows.size()) << "no source with walks";
  auto with = [&](std::size_t at_column, const std::string& value) {
    std::vector<std::string> f = split_fields(rows[r]);
    f[at_column] = value;
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::string row = rows[i];
      if (i == r) {
        row.clear();
        for (std::size_t k = 0; k < f.size(); ++k) row += (k ? "," : "") + f[k];
      }
      text += row + "\n";
    }
    return text;
  };
  const std::vector<std::string> f = split_fields(rows[r]);
  const std::string at = "x.csv:" + std::to_string(r + 1) + ": ";
  struct Case {
    std::string content;
    std::string err;
  };
  const Case cases[] = {
      {with(least, "1"), at + "walk_min_s is above walk_max_s"},
      {with(total, "1000"), at + "walk_total_s is not the sum of " + f[walks] +
                                " walk times between walk_min_s and walk_max_s"},
      {with(total, "0"), at + "walk_total_s is not the sum of " + f[walks] +
                             " walk times between walk_min_s and walk_max_s"},
  };
  for (const Case& c : cases) {
    write_file("x.csv", c.content);
    const testutil::RunResult m = run_merge({"x.csv"});
    EXPECT_EQ(m.status, 1) << c.err;
    EXPECT_EQ(m.err, "lindrak-merge: error: " + c.err + "\n");
  }
}

TEST(MergeSweeps, PartsGiveEveryRunsLineAndTheWholeValuesFile) {
  write_graph();
  std::vector<std::string> whole;
  run_sweep_part("s.txt", "whole", &whole);
  run_sweep_part(part("p0", 0, 7), "sweep0");
  run_sweep_part(part("p1", 7, 8), "sweep1");
  run_sweep_part(part("p2", 8, 23), "sweep2");
  const testutil::RunResult m = merge_sweep_parts({"sweep0", "sweep1", "sweep2"}, "joined.values");
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(m.err, "");
  const std::vector<std::string> out = testutil::lines(m.out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "edge_file,algo,V,E,avg_degree,t_start,t_last,time_steps,beta,readin_s,sources,"
                    "visited_min,visited_max,visited_median,visited_q1,visited_q3,visited_mean,"
                    "search_s_min,search_s_max,search_s_median,search_s_q1,search_s_q3,search_s_mean,"
                    "backtracking,,");
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(masked(out[i + 1]), masked(whole[i])) << i;
  // Run by run, each run's sources in order: what one sweep writes.
  EXPECT_TRUE(read_file(temp_dir() + "/joined.values") == read_file(temp_dir() + "/whole.values"));
}

// Shards of one lindrak sweep: the merge gives the sweep's own report lines,
// header and values file.
TEST(MergeSweeps, ShardsOfOneSweepGiveTheSweepsOutput) {
  write_graph();
  const std::vector<std::string> sweep{"-a", "foremost,fastest,cheapest", "-b", "0,3,inf", "-p", "--header"};
  auto run = [&](const std::string& sources, const std::string& name) {
    const testutil::RunResult r = run_lindrak(
        plus({"-e", "g.txt", "-f", sources, "--per-source", name + ".csv", "--values", name + ".values"}, sweep));
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  const std::vector<std::string> whole = testutil::lines(run("s.txt", "whole"));
  ASSERT_EQ(whole.size(), 10u);
  run(part("p0", 0, 7), "shard0");
  run(part("p1", 7, 8), "shard1");
  run(part("p2", 8, 23), "shard2");
  const testutil::RunResult m = run_merge({"--header", "shard0.csv", "shard1.csv", "shard2.csv", "--values",
                                           "joined.values", "shard0.values", "shard1.values", "shard2.values"});
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(m.err, "");
  const std::vector<std::string> merged = testutil::lines(m.out);
  ASSERT_EQ(merged.size(), whole.size());
  EXPECT_EQ(merged[0], whole[0]);
  for (std::size_t i = 1; i < whole.size(); ++i) EXPECT_EQ(masked(merged[i]), masked(whole[i])) << i;
  EXPECT_TRUE(read_file(temp_dir() + "/joined.values") == read_file(temp_dir() + "/whole.values"));
}

// One run's parts with today's three-column values files, joined with and
// without their per-source files.
TEST(MergeValues, JoinsTheValuesOfOneRunsParts) {
  write_graph();
  const std::vector<std::string> o{"-a", "fastest", "-b", "4"};
  run_part(plus(o, {"--values", "all.values"}), "s.txt", "all.csv");
  run_part(plus(o, {"--values", "p0.values"}), part("p0", 0, 10), "p0.csv");
  run_part(plus(o, {"--values", "p1.values"}), part("p1", 10, 10), "p1.csv");
  run_part(plus(o, {"--values", "p2.values"}), part("p2", 10, 23), "p2.csv");
  const testutil::RunResult both = run_merge(
      {"p0.csv", "p1.csv", "p2.csv", "--values", "j1.values", "p0.values", "p1.values", "p2.values"});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(testutil::lines(both.out).size(), 1u);
  EXPECT_TRUE(read_file(temp_dir() + "/j1.values") == read_file(temp_dir() + "/all.values"));
  // Values files alone: no report line.
  const testutil::RunResult alone = run_merge({"--values", "j2.values", "p0.values", "p1.values", "p2.values"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(alone.out, "");
  EXPECT_TRUE(read_file(temp_dir() + "/j2.values") == read_file(temp_dir() + "/all.values"));
}

struct ValuesRefusal {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string err;  // after "lindrak-merge: error: "
};

TEST(MergeValues, RefusesPartsThatDoNotBelongTogether) {
  write_graph();
  const std::vector<std::string> o{"-a", "foremost"};
  run_part(plus(o, {"--values", "p0.values"}), part("p0", 0, 10), "p0.csv");
  run_part(plus(o, {"--values", "p1.values"}), part("p1", 10, 23), "p1.csv");
  run_lindrak({"-e", "other.txt", "-a", "foremost", "-f", "p1", "--values", "other.values"});
  const std::string p1 = read_file(temp_dir() + "/p1.values");
  write_file("torn.values", p1.substr(0, p1.size() - 1));
  // The first source's block without its last vertex (47 input vertices).
  std::vector<std::string> l = testutil::lines(p1);
  l.erase(l.begin() + 47);
  std::string short_block;
  for (const std::string& x : l) short_block += x + "\n";
  write_file("short.values", short_block);
  const std::string s10 = source_lines[10], s0 = source_lines[0];
  const ValuesRefusal cases[] = {
      {"Swapped", {"p0.csv", "p1.csv", "--values", "J", "p1.values", "p0.values"}, 1,
       "p1.values:2: source " + s10 + " where p0.csv:2 has source " + s0 +
           "; give the values files in the order of the per-source files"},
      {"ShortBlock", {"--values", "J", "p0.values", "short.values"}, 1,
       "short.values:48: source " + s10 + " (from line 2) has 46 vertices, not 47: a part cut short "
       "or of another graph"},
      {"Torn", {"p0.csv", "p1.csv", "--values", "J", "p0.values", "torn.values"}, 1,
       "torn.values:612: the last row has no line end: cut short, it cannot be trusted"},
      {"WithoutValuesOption", {"p0.csv", "p0.values"}, 2,
       "p0.values is a values file; join values files with --values OUT"},
      {"NoValuesFile", {"p0.csv", "--values", "J"}, 2, "--values J but no values file is given"},
      {"CountsDiffer", {"p0.csv", "p1.csv", "--values", "J", "p0.values"}, 2,
       "1 values files for 2 per-source files; give each part's values file with its per-source file"},
      {"OutIsAnInput", {"p0.csv", "--values", "p0.values", "p0.values"}, 2,
       "--values p0.values is the input p0.values; the joined values file must be a new file"},
  };
  for (const ValuesRefusal& c : cases) {
    const testutil::RunResult m = run_merge(c.args);
    EXPECT_EQ(m.status, c.status) << c.name;
    EXPECT_EQ(m.out, "") << c.name;
    EXPECT_EQ(m.err, "lindrak-merge: error: " + c.err + "\n") << c.name;
    // Nothing is left behind, not even the temporary file.
    for (const auto& entry : std::filesystem::directory_iterator(temp_dir()))
      EXPECT_NE(entry.path().filename().string().rfind("J", 0), 0u) << c.name << ": " << entry.path();
  }
  // What the files cannot tell: the values of another graph of as many
  // vertices, over the same sources.
  EXPECT_EQ(run_merge({"p0.csv", "p1.csv", "--values", "J", "p0.values", "other.values"}).status, 0);
}

TEST(MergeSweeps, RefusesPartsOfAnotherSweep) {
  write_graph();
  run_sweep_part(part("p0", 0, 10), "a");
  run_sweep_part(part("p1", 10, 23), "b");
  const std::string b = read_file(temp_dir() + "/b.csv");
  const std::vector<std::string> rows = testutil::lines(b);
  auto file_of = [&](std::vector<std::size_t> picks) {
    std::string text = rows[0] + "\n";
    for (std::size_t i : picks) text += rows[i] + "\n";
    return text;
  };
  std::vector<std::size_t> first_two, swapped, interrupted;
  for (std::size_t i = 1; i <= 26; ++i) first_two.push_back(i);
  for (std::size_t i = 14; i <= 26; ++i) swapped.push_back(i);
  for (std::size_t i = 1; i <= 13; ++i) swapped.push_back(i);
  for (std::size_t i = 27; i <= 39; ++i) swapped.push_back(i);
  for (std::size_t i = 1; i <= 30; ++i) interrupted.push_back(i);
  write_file("first_two.csv", file_of(first_two));
  write_file("swapped.csv", file_of(swapped));
  write_file("interrupted.csv", file_of(interrupted));
  const Refusal cases[] = {
      {"ARunMissing", {"first_two.csv"},
       "first_two.csv: holds 2 of the 3 runs of a.csv; only runs of one graph, criterion and "
       "options can be merged"},
      {"OtherOrder", {"swapped.csv"},
       "swapped.csv:2: algo is 'fastest' but 'foremost' in a.csv; only runs of one graph, "
       "criterion and options can be merged"},
      {"Interrupted", {"interrupted.csv"},
       "interrupted.csv: holds 4 of the 13 sources of its run; an interrupted run cannot be merged"},
  };
  for (const Refusal& c : cases) {
    const testutil::RunResult m = run_merge({"a.csv", c.second[0]});
    EXPECT_EQ(m.status, 1) << c.name;
    EXPECT_EQ(m.err, "lindrak-merge: error: " + c.err + "\n") << c.name;
  }
  // The same for values files alone: b's runs cut to two, or in another order.
  const std::vector<std::string> v = testutil::lines(read_file(temp_dir() + "/b.values"));
  const std::size_t block = 47 * 13;  // input vertices times b's sources: one run
  auto values_of = [&](std::vector<std::size_t> runs) {
    std::string text = v[0] + "\n";
    for (std::size_t r : runs)
      for (std::size_t i = 1 + r * block; i < 1 + (r + 1) * block; ++i) text += v[i] + "\n";
    return text;
  };
  ASSERT_EQ(v.size(), 1 + 3 * block);
  write_file("two_runs.values", values_of({0, 1}));
  write_file("swapped.values", values_of({1, 0, 2}));
  const testutil::RunResult two = run_merge({"--values", "J", "a.values", "two_runs.values"});
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.err, "lindrak-merge: error: two_runs.values: holds 2 of the 3 runs of a.values; only "
                     "parts of one run or sweep can be joined\n");
  const testutil::RunResult swapped_values = run_merge({"--values", "J", "a.values", "swapped.values"});
  EXPECT_EQ(swapped_values.status, 1);
  EXPECT_EQ(swapped_values.err,
            "lindrak-merge: error: swapped.values:2: the run fastest,,,,,,,3, where a.values has "
            "foremost,,,,,,,2147483647,; only parts of one run or sweep can be joined\n");
  EXPECT_FALSE(std::ifstream(temp_dir() + "/J").good());
}

// A part given twice under two names (a copy) would count its sources
// twice: refused. Rows equal to an earlier file's, times included, that are
// not a whole copy, are only a warning. A part without rows adds nothing,
// with a warning: it may be a run stopped before its first source was done.
TEST(MergeRefuses, PartsGivenTwiceAndPartsWithoutRows) {
  write_graph();
  run_part({"-a", "foremost"}, part("p0", 0, 10), "p0.csv");
  run_part({"-a", "foremost"}, part("p1", 10, 23), "p1.csv");
  run_part({"-a", "foremost"}, part("p2", 0, 0), "none.csv");
  std::filesystem::copy_file(temp_dir() + "/p1.csv", temp_dir() + "/copy.csv");
  const testutil::RunResult copy = run_merge({"p0.csv", "p1.csv", "copy.csv"});
  EXPECT_EQ(copy.status, 1);
  EXPECT_EQ(copy.out, "");
  EXPECT_EQ(copy.err, "lindrak-merge: error: copy.csv: the same rows as p1.csv, times included: one "
                      "part given twice (a copy) would count its sources twice\n");

  // A part of 10 sources whose first row is p0's first row.
  const std::vector<std::string> p0 = testutil::lines(read_file(temp_dir() + "/p0.csv"));
  run_part({"-a", "foremost"}, part("p3", 10, 20), "p3.csv");
  std::vector<std::string> p3 = testutil::lines(read_file(temp_dir() + "/p3.csv"));
  const std::string readin = split_fields(p0[1])[21];
  std::string overlap = p0[0] + "\n" + p0[1] + "\n";
  for (std::size_t i = 2; i < p3.size(); ++i) {
    std::vector<std::string> f = split_fields(p3[i]);
    f[21] = readin;
    std::string row;
    for (std::size_t k = 0; k < f.size(); ++k) row += (k ? "," : "") + f[k];
    overlap += row + "\n";
  }
  write_file("overlap.csv", overlap);
  const testutil::RunResult warned = run_merge({"p0.csv", "overlap.csv"});
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(testutil::lines(warned.out).size(), 1u);
  EXPECT_EQ(warned.err, "lindrak-merge: warning: overlap.csv:2: 1 row(s) equal to rows of earlier "
                        "files, times included (the first: p0.csv:2); is one part given twice? "
                        "Their sources count twice\n");

  const testutil::RunResult empty = run_merge({"p0.csv", "none.csv", "p1.csv"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.err, "lindrak-merge: warning: none.csv: no rows (a run of no sources, or one "
                       "stopped before its first source was done); it adds nothing\n");
  EXPECT_EQ(masked(report_line(empty.out)), masked(report_line(run_merge({"p0.csv", "p1.csv"}).out)));
}

TEST(MergeCommandLine, UsageErrorsAndHelp) {
  const testutil::RunResult none = run_merge({});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err.rfind("lindrak-merge: error: no per-source file given\nUsage: lindrak-merge ", 0), 0u);
  const testutil::RunResult unknown = run_merge({"--frobnicate", "a.csv"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err.rfind("lindrak-merge: error: unknown option '--frobnicate'\n", 0), 0u);
  const testutil::RunResult help = run_merge({"-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: lindrak-merge [--header] [--values OUT] FILE...\n", 0), 0u);
  EXPECT_NE(help.out.find("  --values OUT"), std::string::npos);
  EXPECT_EQ(help.err, "");
  // After "--" every argument is a file.
  const testutil::RunResult dash = run_merge({"--", "-h"});
  EXPECT_EQ(dash.status, 1);
  EXPECT_EQ(dash.err, "lindrak-merge: error: -h: cannot open: No such file or directory\n");
  const testutil::RunResult no_value = run_merge({"a.csv", "--values"});
  EXPECT_EQ(no_value.status, 2);
  const testutil::RunResult empty_value = run_merge({"a.csv", "--values", ""});
  EXPECT_EQ(empty_value.status, 2);
  EXPECT_EQ(empty_value.err, "lindrak-merge: error: --values needs a file name\n");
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
  const std::string whole = run_part(plus(options, {"--values", "all.values"}), "s.txt", "all.csv");
  std::string command = "cd " + shell_quote(temp_dir()) + " && LINDRAK=" + LINDRAK_BIN +
                        " LINDRAK_MERGE=" + LINDRAK_MERGE_BIN + " JOBS=4 VALUES=1 " +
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
  EXPECT_TRUE(read_file(temp_dir() + "/shards/values.csv") == read_file(temp_dir() + "/all.values"));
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

// ---- the Slurm recipe on a real scheduler ----------------------------------------

// A one-node cluster of scripts/slurm_cluster.sh, stopped at the end. Its
// folder is short (the job steps' sockets lie in it). Where Slurm cannot start
// (not root, not installed) the test is skipped with the script's reason.
class SlurmCluster {
 public:
  SlurmCluster() {
    char name[] = "/tmp/lindrak-slurm.XXXXXX";
    if (mkdtemp(name) == nullptr) {
      trouble_ = "cannot make a folder for the cluster";
      return;
    }
    dir_ = name;
    const std::string err = temp_dir() + "/cluster.err";
    const int status = std::system((script() + " start " + shell_quote(dir_) + " > /dev/null 2> " +
                                    shell_quote(err)).c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    trouble_ = read_file(err);
    if (code == 0) {
      started_ = true;
    } else {
      std::filesystem::remove_all(dir_);
      if (code != cannot_start_here_status)
        trouble_ = "slurm_cluster.sh start failed (" + std::to_string(code) + "): " + trouble_;
    }
  }
  ~SlurmCluster() {
    if (!started_) return;
    EXPECT_EQ(std::system((script() + " stop " + shell_quote(dir_)).c_str()), 0);
  }
  SlurmCluster(const SlurmCluster&) = delete;
  SlurmCluster& operator=(const SlurmCluster&) = delete;

  bool started() const { return started_; }
  bool cannot_start_here() const {
    return !started_ && trouble_.rfind("slurm_cluster.sh: cannot start Slurm here", 0) == 0;
  }
  const std::string& trouble() const { return trouble_; }
  // A shell command run in the test's folder with this cluster's clients,
  // given a minute at most.
  int run(const std::string& command) const {
    const int status = std::system(("cd " + shell_quote(temp_dir()) + " && SLURM_CONF=" +
                                    shell_quote(dir_ + "/slurm.conf") +
                                    " PATH=$PATH:/usr/sbin timeout 60 " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The queue and the end of slurmd's log, for a failure's message.
  std::string state() const {
    run("squeue > squeue.txt 2>&1");
    return read_file(temp_dir() + "/squeue.txt") + read_file(dir_ + "/slurmd.log");
  }

 private:
  static constexpr int cannot_start_here_status = 77;
  static std::string script() { return std::string(LINDRAK_SOURCE_DIR) + "/scripts/slurm_cluster.sh"; }

  std::string dir_;
  bool started_ = false;
  std::string trouble_;
};

#define START_SLURM_OR_SKIP(cluster)                                        \
  SlurmCluster cluster;                                                     \
  if (cluster.cannot_start_here()) GTEST_SKIP() << cluster.trouble();       \
  ASSERT_TRUE(cluster.started()) << cluster.trouble()

// The contents of the array tasks' logs (slurm-JOB_NNNN.log) in a folder, in
// task order.
std::vector<std::string> task_logs(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("slurm-", 0) == 0 && name.size() > 9 && name.substr(name.size() - 4) == ".log")
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> logs;
  for (const std::string& name : names) logs.push_back(read_file(folder + "/" + name));
  return logs;
}

// The part of `text` after "Key=" up to the next space or line end.
std::string value_of(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key + "=");
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size() + 1;
  return text.substr(from, text.find_first_of(" \n", from) - from);
}

// Submits examples/slurm_shards.sh as an array of 4 tasks over s.txt (23
// sources, 6 a task) and the merge as a job depending on it, waits for the
// merge and returns its final state (COMPLETED when it ran and succeeded).
std::string submit_shards_and_merge(const SlurmCluster& cluster, const std::string& outdir,
                                    const std::string& lindrak_options) {
  const std::string array_id = outdir + ".array";
  EXPECT_EQ(cluster.run("env VALUES=1 SOURCES=s.txt SHARD_SIZE=6 OUTDIR=" + outdir + " LINDRAK=" +
                        LINDRAK_BIN + " sbatch --parsable --array=0-3 --mem=100M " +
                        LINDRAK_SOURCE_DIR + "/examples/slurm_shards.sh " + lindrak_options +
                        " > " + array_id),
            0);
  std::string id = read_file(temp_dir() + "/" + array_id);
  id = id.substr(0, id.find_first_of(";\n"));
  // A failed task would leave an afterok job pending for ever; with
  // --kill-on-invalid-dep it is cancelled. sbatch --wait then exits 0 all the
  // same (it gives the job's exit code), so the state tells.
  const std::string merge_id = outdir + ".merge";
  cluster.run("sbatch --parsable --wait --dependency=afterok:" + id +
              " --kill-on-invalid-dep=yes --mem=100M -o " + outdir + "/merge.log --wrap " +
              shell_quote(std::string(LINDRAK_MERGE_BIN) + " " + outdir + "/shard.*.csv --values " +
                          outdir + "/values.csv " + outdir + "/shard.*.values > " + outdir +
                          "/merged.out") +
              " > " + merge_id);
  cluster.run("scontrol show job $(cut -d';' -f1 " + merge_id + ") > " + merge_id + ".state");
  return value_of(read_file(temp_dir() + "/" + merge_id + ".state"), "JobState");
}

TEST(SlurmScheduler, ArrayJobAndDependentMergeMatchOneRun) {
  START_SLURM_OR_SKIP(cluster);
  write_graph();
  const std::string options = "-e g.txt -a fastest -b 4 -p";
  const std::string whole =
      run_part({"-a", "fastest", "-b", "4", "-p", "--values", "all.values"}, "s.txt", "all.csv");
  ASSERT_EQ(submit_shards_and_merge(cluster, "shards", options), "COMPLETED")
      << read_file(temp_dir() + "/shards/merge.log") << cluster.state();
  const std::string merged = read_file(temp_dir() + "/shards/merged.out");
  EXPECT_EQ(testutil::lines(merged).size(), 1u);
  EXPECT_EQ(masked(report_line(merged)), masked(whole));
  EXPECT_TRUE(read_file(temp_dir() + "/shards/values.csv") == read_file(temp_dir() + "/all.values"));
  for (const char* task : {"0000", "0001", "0002", "0003"})
    EXPECT_EQ(outputs::read_csv(temp_dir() + "/shards/shard." + task + ".csv").size(),
              task == std::string("0003") ? 6u : 7u) << task;
  // Each task's log went into the output folder, and holds nothing.
  const std::vector<std::string> logs = task_logs(temp_dir() + "/shards");
  EXPECT_EQ(logs, std::vector<std::string>(4, ""));
}

// A task that fails (here: no such edge file) cancels the merge, and no merged
// line appears.
TEST(SlurmScheduler, AFailedTaskCancelsTheMerge) {
  START_SLURM_OR_SKIP(cluster);
  write_graph();
  EXPECT_EQ(submit_shards_and_merge(cluster, "bad", "-e missing.txt -a foremost"), "CANCELLED")
      << cluster.state();
  EXPECT_FALSE(std::ifstream(temp_dir() + "/bad/merged.out").good());
  const std::vector<std::string> logs = task_logs(temp_dir() + "/bad");
  ASSERT_EQ(logs.size(), 4u);
  for (const std::string& log : logs)
    EXPECT_EQ(log.rfind("lindrak: error: missing.txt", 0), 0u) << log;
}

}  // namespace
