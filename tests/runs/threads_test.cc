// Sources on several threads (-j): the same standard output as one thread,
// time fields aside, for every criterion and output mode; errors in their
// place in the source order.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "reference/brute_force.h"
#include "support/test_util.h"

namespace {

using testutil::RunResult;
using testutil::run_lindrak;

// The output with the report line's time fields masked; the other lines
// hold no times.
std::string masked(const std::string& out) {
  std::vector<std::string> ls = testutil::lines(out);
  std::string text;
  for (std::size_t i = 0; i < ls.size(); ++i) {
    const bool report = i + 1 == ls.size() && ls[i].find(',') != std::string::npos;
    text += (report ? testutil::mask_times(ls[i]) : ls[i]) + "\n";
  }
  return text;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

struct Criterion {
  const char* name;
  std::vector<std::string> args;
};

const Criterion criteria[] = {
    {"foremost", {"-a", "foremost"}},
    {"fastest", {"-a", "fastest"}},
    {"reverse", {"-a", "reverse"}},
    {"hopcount", {"-a", "hopcount"}},
    {"cheapest", {"-a", "cheapest"}},
    {"minwait", {"-a", "minwait"}},
    {"linear", {"--linear", "-u", "1", "-v", "2", "-w", "1", "-x", "1", "-y", "3", "-z", "1"}},
    // No criterion: every source reports the untouched values.
    {"algo1", {}},
};

const std::vector<std::string> output_modes[] = {{}, {"--print"}, {"-p"}, {"-p", "--print"}};

// A random graph of a few dozen vertices and edges with its dwell bounds
// and sources, written to files; `args` selects them as graph `k` does.
struct RandomRun {
  std::vector<std::string> args;
  std::string description;
};

RandomRun random_setup(int k) {
  std::mt19937 rng(7000u + static_cast<unsigned>(k));
  brute::GraphOptions o;
  o.min_vertices = 6;
  o.max_vertices = 30;
  o.min_edges = 20;
  o.max_edges = 150;
  o.time_hi = 25;
  o.auxiliary = k % 3 == 2;
  o.negative_times = k % 4 == 3;
  brute::Graph g = brute::random_graph(rng, o);
  const std::string tag = std::to_string(k);
  RandomRun s;
  s.args = {"-e", testutil::write_file("g" + tag + ".txt", brute::edge_file_text(g))};
  switch (k % 3) {
    case 0:
      g.dwell = brute::random_dwell(rng, g.V, brute::DwellKind::mixed);
      s.args = with(s.args, {"-n", testutil::write_file("d" + tag + ".txt", brute::dwell_file_text(g))});
      break;
    case 1:
      s.args = with(s.args, {"-b", "2"});
      break;
    default:
      break;  // unbounded
  }
  if (k % 2 == 0) {
    std::string sources;
    for (int i = 0; i < 23; ++i)
      sources += std::to_string(std::uniform_int_distribution<int>(0, 3 * g.V)(rng)) + "\n";
    s.args = with(s.args, {"-f", testutil::write_file("s" + tag + ".txt", sources)});
  } else {
    s.args = with(s.args, {"--numsource", "19"});
  }
  s.description = brute::describe(g);
  return s;
}

class SameOutputOnThreads : public ::testing::TestWithParam<Criterion> {};

TEST_P(SameOutputOnThreads, AsOnOneThreadTimesAside) {
  const Criterion& c = GetParam();
  for (int k = 0; k < 6; ++k) {
    const RandomRun s = random_setup(k);
    for (const std::vector<std::string>& mode : output_modes) {
      const std::vector<std::string> args = with(with(s.args, c.args), mode);
      const RunResult base = run_lindrak(args);
      ASSERT_EQ(base.status, 0) << base.err << s.description;
      const RunResult one = run_lindrak(with(args, {"-j", "1"}));
      EXPECT_EQ(one.status, 0);
      EXPECT_EQ(masked(one.out), masked(base.out)) << "-j 1 is the default";
      for (const char* threads : {"8", "3"}) {
        const RunResult many = run_lindrak(with(args, {"--threads", threads}));
        EXPECT_EQ(many.status, 0) << many.err;
        EXPECT_EQ(many.err, base.err) << "the same warnings, and no error";
        EXPECT_EQ(masked(many.out), masked(base.out))
            << "-j " << threads << " graph " << k << "\n" << s.description;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Criteria, SameOutputOnThreads, ::testing::ValuesIn(criteria),
                         [](const ::testing::TestParamInfo<Criterion>& info) {
                           return std::string(info.param.name);
                         });

TEST(Threads, OnePerCoreAndMoreThreadsThanSources) {
  const RandomRun s = random_setup(4);
  const std::vector<std::string> args = with(s.args, {"-a", "fastest", "-p", "--print"});
  const RunResult base = run_lindrak(args);
  ASSERT_EQ(base.status, 0) << base.err;
  for (const char* threads : {"0", "64", "1024"}) {
    const RunResult r = run_lindrak(with(args, {"-j", threads}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(masked(r.out), masked(base.out)) << "-j " << threads;
  }
  // One source, and none at all.
  for (const char* n : {"1", "0"}) {
    const std::vector<std::string> few = {"-e", s.args[1], "-a", "cheapest", "--print",
                                          "--numsource", n};
    EXPECT_EQ(masked(run_lindrak(with(few, {"-j", "8"})).out), masked(run_lindrak(few).out));
  }
}

TEST(Threads, ManySourcesOnAFewThreads) {
  // More sources than the window holds several times over.
  std::mt19937 rng(99);
  brute::GraphOptions o;
  o.min_vertices = o.max_vertices = 40;
  o.min_edges = o.max_edges = 300;
  o.time_hi = 60;
  const brute::Graph g = brute::random_graph(rng, o);
  const std::vector<std::string> args = {
      "-e", testutil::write_file("g.txt", brute::edge_file_text(g)), "-a", "minwait", "-b", "5",
      "--numsource", "200", "-p", "--print"};
  const RunResult base = run_lindrak(args);
  ASSERT_EQ(base.status, 0);
  for (const char* threads : {"2", "5"}) {
    const RunResult r = run_lindrak(with(args, {"-j", threads}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(masked(r.out), masked(base.out)) << "-j " << threads;
  }
}

// A per-source file with its time columns (read-in, search, walk times)
// masked; the edge file's name holds no comma, so fields split at commas.
std::string masked_per_source(const std::string& text) {
  std::string out;
  for (const std::string& line : testutil::lines(text)) {
    std::vector<std::string> f = testutil::split_fields(line);
    for (std::size_t pos : {22u, 27u, 30u, 31u, 32u})
      if (pos <= f.size() && !f[pos - 1].empty() && line.rfind("edge_file,", 0) != 0) f[pos - 1] = "T";
    for (std::size_t i = 0; i < f.size(); ++i) out += (i ? "," : "") + f[i];
    out += "\n";
  }
  return out;
}

TEST(Threads, PerSourceAndValuesFilesAsOnOneThread) {
  const RandomRun s = random_setup(2);
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{"-a", "cheapest", "-p"}, std::vector<std::string>{"-a", "foremost"}}) {
    std::string per_source[2], values[2], out[2];
    const char* const threads[2] = {"1", "8"};
    for (int k = 0; k < 2; ++k) {
      const std::string ps = testutil::temp_dir() + "/ps" + threads[k] + ".csv";
      const std::string vs = testutil::temp_dir() + "/v" + threads[k] + ".csv";
      const RunResult r = run_lindrak(
          with(with(s.args, mode), {"--per-source", ps, "--values", vs, "-j", threads[k]}));
      ASSERT_EQ(r.status, 0) << r.err;
      per_source[k] = masked_per_source(testutil::read_file(ps));
      values[k] = testutil::read_file(vs);
      out[k] = masked(r.out);
    }
    EXPECT_EQ(testutil::lines(per_source[0]).size(), 1u + 23u) << "a header and a row per source";
    EXPECT_EQ(per_source[1], per_source[0]);
    EXPECT_EQ(values[1], values[0]);
    EXPECT_EQ(out[1], out[0]);
  }
}

// From vertex 0 the walk 0 -> 1 -> 2 costs more than 32 bits under
// cheapest; from vertices 1 and 2 no walk does.
const char* const overflow_graph = "3 2 3\n0 1 0 2000000000\n1 2 0 2000000000\n";
const char* const overflow_error =
    "lindrak: error: cheapest: the sum of a walk's edge costs leaves the 32-bit cost range 0 to "
    "2147483646\n";

std::string source_list(const std::vector<int>& sources) {
  std::string text;
  for (int s : sources) text += std::to_string(s) + "\n";
  return text;
}

TEST(ThreadErrors, TheSourcesBeforeTheFailingOneThenTheError) {
  const std::string edges = testutil::write_file("g.txt", overflow_graph);
  // The fifth source fails; many after it would not.
  std::vector<int> sources = {1, 2, 1, 2, 0};
  for (int i = 0; i < 40; ++i) sources.push_back(1 + i % 2);
  const std::string all = testutil::write_file("all.txt", source_list(sources));
  const std::string first_four = testutil::write_file("four.txt", source_list({1, 2, 1, 2}));

  for (const std::vector<std::string>& mode : {std::vector<std::string>{"--print"},
                                               std::vector<std::string>{"-p", "--print"}}) {
    const std::vector<std::string> base = with({"-e", edges, "-a", "cheapest"}, mode);
    const RunResult before = run_lindrak(with(base, {"-f", first_four}));
    ASSERT_EQ(before.status, 0);
    const std::vector<std::string> ls = testutil::lines(before.out);
    std::string expected;
    for (std::size_t i = 0; i + 1 < ls.size(); ++i) expected += ls[i] + "\n";  // no report

    for (const char* threads : {"1", "2", "4", "8", "16"}) {
      for (int repeat = 0; repeat < 3; ++repeat) {
        const RunResult r = run_lindrak(with(base, {"-f", all, "-j", threads}));
        EXPECT_EQ(r.status, 1) << "-j " << threads;
        EXPECT_EQ(r.out, expected) << "-j " << threads;
        EXPECT_EQ(r.err, overflow_error) << "-j " << threads;
      }
    }
  }
}

TEST(ThreadErrors, AFailingFirstSourceWritesNothing) {
  const std::string edges = testutil::write_file("g.txt", overflow_graph);
  std::vector<int> sources = {0};
  for (int i = 0; i < 30; ++i) sources.push_back(1 + i % 2);
  const std::string list = testutil::write_file("s.txt", source_list(sources));
  for (const char* threads : {"1", "8"}) {
    const RunResult r =
        run_lindrak({"-e", edges, "-a", "cheapest", "--print", "-f", list, "-j", threads});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, overflow_error);
  }
}

TEST(ThreadErrors, TheFirstFailingSourceInOrderIsReported) {
  // Sources 3 and 9 fail alike; the output stops before source 3 whichever
  // thread finishes first.
  const std::string edges = testutil::write_file("g.txt", overflow_graph);
  const std::vector<int> sources = {1, 2, 1, 0, 2, 1, 2, 1, 2, 0, 1, 2};
  const std::string list = testutil::write_file("s.txt", source_list(sources));
  const std::string three = testutil::write_file("three.txt", source_list({1, 2, 1}));
  const RunResult before = run_lindrak({"-e", edges, "-a", "cheapest", "--print", "-f", three});
  const std::vector<std::string> ls = testutil::lines(before.out);
  std::string expected;
  for (std::size_t i = 0; i + 1 < ls.size(); ++i) expected += ls[i] + "\n";
  for (const char* threads : {"1", "3", "12"}) {
    const RunResult r =
        run_lindrak({"-e", edges, "-a", "cheapest", "--print", "-f", list, "-j", threads});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, expected) << "-j " << threads;
    EXPECT_EQ(r.err, overflow_error);
  }
}

}  // namespace
