// Walk rebuilds checked against the former scan of the records
// (reference_pathing.h): pathing's binary search and the one-pass cycle
// count, on the records of both searches over random graphs and on random
// record sets of any shape, and the driver's -p report against -p --print.
//
// The suites named DISABLED_* run thousands of graphs; run them with
//   build/lindrak_tests --gtest_also_run_disabled_tests --gtest_filter='*ManyRandom*'
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "reference/brute_force.h"
#include "runs/source_runs.h"
#include "search/criteria.h"
#include "util/error.h"
#include "walks/timed_walk.h"
#include "walks/walks.h"
#include "search/workspace.h"
#include "reference/reference_pathing.h"
#include "support/test_graph.h"
#include "support/test_util.h"

namespace {

using testutil::write_file;

// A search as the command line selects it: a criterion, or the linear
// combination with its six weights.
struct Search {
  const char* name;
  bool linear;
  int weights[6];
};

const std::vector<Search>& searches() {
  static const std::vector<Search> all{
      {"foremost", false, {}},          {"fastest", false, {}},
      {"reverse", false, {}},           {"hopcount", false, {}},
      {"cheapest", false, {}},          {"minwait", false, {}},
      {"linear", true, {1, 1, 1, 1, 1, 1}}, {"linear", true, {0, 2, 1, 0, 3, 1}},
  };
  return all;
}

// Dwell bounds of every kind the searches treat apart: none, small,
// negative, and far beyond any time difference.
long long random_bound(std::mt19937& rng) {
  static const long long bounds[] = {0,       0,          1,         2,        3,
                                     -1,      -5,         LLONG_MIN, 2147483647, 1LL << 40,
                                     LLONG_MAX};
  return bounds[std::uniform_int_distribution<std::size_t>(0, std::size(bounds) - 1)(rng)];
}

// Random graph `seed`, its dwell bounds included; the shapes vary with the
// seed: few or many edges, repeated and negative times, self-loops,
// parallel edges, auxiliary vertices, one bound for all or one per vertex.
brute::Graph random_case(unsigned seed) {
  std::mt19937 rng(seed);
  brute::GraphOptions o;
  o.max_vertices = seed % 5 == 0 ? 9 : 6;
  o.max_edges = seed % 3 == 0 ? 30 : 14;
  o.time_hi = seed % 2 == 0 ? 3 : 8;
  o.negative_times = seed % 7 == 3;
  o.auxiliary = seed % 4 == 1;
  o.self_loop_percent = seed % 6 == 0 ? 40 : 10;
  o.parallel_percent = seed % 5 == 2 ? 40 : 15;
  brute::Graph g = brute::random_graph(rng, o);
  if (seed % 3 == 1) {
    g.dwell.assign(static_cast<std::size_t>(g.V), random_bound(rng));
  } else {
    for (long long& d : g.dwell) d = random_bound(rng);
  }
  return g;
}

struct Findings {
  int walks = 0;
  int with_cycle = 0;
  int laid_out_walks = 0;  // walks whose text the cycle counter's layout gives
  int looping_walks = 0;   // walks whose chain runs round forever
  int failures = 0;
  std::string first_failure;

  void fail(const std::string& what) {
    if (failures++ == 0) first_failure = what;
  }
};

std::string path_text(const std::vector<int>& path) {
  std::ostringstream out;
  for (int x : path) out << ' ' << x;
  return out.str();
}

// Empty when timed_walk's steps to `target` are pathing's walk (g.path,
// rebuilt just before) from its far end forwards, each step a chain link and
// the step into the target at the time its record names; else what differs.
std::string timed_walk_differences(const Workspace& g, int target, int source) {
  std::vector<WalkStep> steps;
  timed_walk(g, target, source, steps);
  std::vector<int> forwards;
  if (!steps.empty()) forwards.push_back(steps[0].tail);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    if (k > 0 && steps[k].tail != steps[k - 1].head) return "steps that do not link up";
    forwards.push_back(steps[k].head);
  }
  std::vector<int> backwards(forwards.rbegin(), forwards.rend());
  if (backwards != g.path) return "timed walk" + path_text(backwards) + " backwards";
  if (!steps.empty() && steps.back().time != g.backtracking_opt[target].time)
    return "last step at " + std::to_string(steps.back().time);
  return "";
}

// The timed walk as the brute force checks one: source first, then each
// head at the time it is reached.
std::vector<brute::TimedVertex> timed_vertices(const std::vector<WalkStep>& steps) {
  std::vector<brute::TimedVertex> walk{{steps.front().tail, 0}};
  for (const WalkStep& s : steps) walk.push_back({s.head, s.time});
  return walk;
}

// Runs `search` from every vertex of random graph `seed` and checks, per
// source: the records of every vertex in nondecreasing field 0; pathing's
// walk and cycle count for every reached vertex against the reference; the
// cycle counter's answer for each of them against the reference.
void check_graph(unsigned seed, const Search& search, Findings& found) {
  const brute::Graph bg = random_case(seed);
  testgraph::TestRun g;
  g.read_input(write_file("g.txt", brute::edge_file_text(bg)), false, true);
  for (int i = 0; i < g.V; ++i) {
    g.dwell_time[static_cast<std::size_t>(i)] = bg.dwell[static_cast<std::size_t>(i)];
    g.sources.push_back(i);
  }
  const std::string where = std::string(search.name) + ", seed " + std::to_string(seed) + "\n" +
                            brute::describe(bg);
  const int* w = search.weights;
  const Criterion& criterion = search.linear ? linear_criterion() : *find_criterion(search.name);
  const Weights weights =
      search.linear ? Weights{w[0], w[1], w[2], w[3], w[4], w[5]} : Weights{};
  try {
    g.prepare_costs(criterion, weights);
    check_costs(g, criterion, weights);
  } catch (const Error&) {
    return;  // costs the search refuses: nothing to rebuild
  }
  const bool no_negative_bound =
      std::none_of(bg.dwell.begin(), bg.dwell.end(), [](long long d) { return d < 0; });
  walks::CycleCounter counter;
  for (int s = 0; s < g.V; ++s) {
    try {
      if (search.linear)
        g.run_algo_linear_combination(s, w[0], w[1], w[2], w[3], w[4], w[5]);
      else
        g.run_algo(search.name, s);
    } catch (const Error&) {
      continue;  // a walk's cost beyond 32 bits
    }
    for (int v = 0; v < g.V; ++v) {
      const auto records = g.predecessor[static_cast<std::size_t>(v)];
      if (records.size() > g.predecessor.capacity(static_cast<std::size_t>(v)))
        found.fail("source " + std::to_string(s) + ": " + std::to_string(records.size()) +
                   " records of " + std::to_string(v) + " beyond the room laid out for them; " + where);
      for (std::size_t k = 1; k < records.size(); ++k)
        if (records[k - 1].time > records[k].time)
          found.fail("source " + std::to_string(s) + ": records of " + std::to_string(v) +
                     " not sorted by field 0 at " + std::to_string(k) + "; " + where);
    }
    std::vector<int> targets;
    std::vector<char> expected;
    for (int j = 0; j < g.original_V; ++j) {
      if (j == s || is_unreached(g.values[static_cast<std::size_t>(j)])) continue;
      const reference::RebuiltWalk ref =
          reference::pathing(g.predecessor, g.backtracking_opt, g.f_time, g.V, j, s);
      g.pathing(j, s);
      ++found.walks;
      if (g.path != ref.path || g.cycle != ref.cycle)
        found.fail("source " + std::to_string(s) + ", target " + std::to_string(j) + ": walk" +
                   path_text(g.path) + " cycle " + std::to_string(g.cycle) + ", reference" +
                   path_text(ref.path) + " cycle " + std::to_string(ref.cycle) + "; " + where);
      const std::string timed = timed_walk_differences(g, j, s);
      if (!timed.empty())
        found.fail("source " + std::to_string(s) + ", target " + std::to_string(j) + ": " +
                   timed + ", pathing" + path_text(g.path) + "; " + where);
      if (g.f_time[static_cast<std::size_t>(j)] == infinity) continue;
      // (The brute force's model forbids leaving a vertex of negative bound
      // even within the step it was reached in, which the searches allow.)
      if (g.path.back() == s && no_negative_bound) {
        std::vector<WalkStep> steps;
        timed_walk(g, j, s, steps);
        if (!brute::timed_walk(bg, timed_vertices(steps)))
          found.fail("source " + std::to_string(s) + ", target " + std::to_string(j) +
                     ": the timed walk" + path_text(g.path) + " is no walk of the graph; " + where);
      }
      targets.push_back(j);
      expected.push_back(ref.cycle != 0);
    }
    int expected_count = 0;
    for (char c : expected) expected_count += c;
    found.with_cycle += expected_count;
    const int count = counter.count(g.predecessor, g.backtracking_opt, targets, s, g.V);
    if (count != expected_count || counter.has_cycle() != expected)
      found.fail("source " + std::to_string(s) + ": cycle counter " + std::to_string(count) +
                 ", reference " + std::to_string(expected_count) + "; " + where);
  }
}

Findings check_graphs(const Search& search, unsigned first_seed, unsigned count) {
  Findings found;
  for (unsigned seed = first_seed; seed < first_seed + count && found.failures == 0; ++seed)
    check_graph(seed, search, found);
  return found;
}

std::string search_name(const ::testing::TestParamInfo<std::size_t>& info) {
  const Search& s = searches()[info.param];
  std::string name = s.name;
  if (s.linear)
    for (int w : s.weights) name += std::to_string(w);
  return name;
}

class WalksOfSearches : public ::testing::TestWithParam<std::size_t> {};

TEST_P(WalksOfSearches, MatchTheReferenceOnRandomGraphs) {
  const Findings f = check_graphs(searches()[GetParam()], 1, 300);
  EXPECT_EQ(f.failures, 0) << f.first_failure;
  EXPECT_GT(f.walks, 1000);  // the graphs do reach something
}

TEST_P(WalksOfSearches, DISABLED_MatchTheReferenceOnManyRandomGraphs) {
  const Findings f = check_graphs(searches()[GetParam()], 1, 5000);
  EXPECT_EQ(f.failures, 0) << f.first_failure;
  EXPECT_GT(f.with_cycle, 0);  // some walks do have cycles
}

INSTANTIATE_TEST_SUITE_P(Searches, WalksOfSearches,
                         ::testing::Range<std::size_t>(0, searches().size()), search_name);

// ---- Random record sets ------------------------------------------------------

// Records of any shape the rebuild may meet, beyond what the searches
// write: loops of any length, self-loops, records pointing back at the
// target or the source, several records per time, times without a record,
// unreached targets.
struct RecordSet {
  int V = 0;
  int source = 0;
  std::vector<std::vector<Record>> predecessor;
  std::vector<Record> backtracking_opt;
  std::vector<long long> f_time;

  std::string describe() const {
    std::ostringstream out;
    out << "V " << V << ", source " << source << "\n";
    for (int v = 0; v < V; ++v) {
      const Record& o = backtracking_opt[static_cast<std::size_t>(v)];
      out << v << ": opt (" << o.time << ',' << o.from << ',' << o.from_time
          << ")" << (f_time[static_cast<std::size_t>(v)] == infinity ? " unreached" : "")
          << ", records";
      for (const Record& r : predecessor[static_cast<std::size_t>(v)])
        out << " (" << r.time << ',' << r.from << ',' << r.from_time << ')';
      out << '\n';
    }
    return out.str();
  }
};

RecordSet random_records(unsigned seed) {
  std::mt19937 rng(seed);
  auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  RecordSet r;
  r.V = draw(1, seed % 4 == 0 ? 12 : 6);
  r.source = draw(0, r.V - 1);
  const int times = seed % 3 == 0 ? 2 : 5;  // few times: many matches and loops
  const int max_records = seed % 5 == 0 ? 8 : 3;
  r.predecessor.resize(static_cast<std::size_t>(r.V));
  for (std::vector<Record>& records : r.predecessor) {
    const int n = draw(0, max_records);
    std::vector<int> t0;
    for (int k = 0; k < n; ++k) t0.push_back(draw(0, times));
    std::sort(t0.begin(), t0.end());
    for (int t : t0) records.emplace_back(t, draw(0, r.V - 1), draw(0, times));
  }
  for (int v = 0; v < r.V; ++v) {
    r.backtracking_opt.emplace_back(draw(0, times), draw(0, r.V - 1), draw(0, times));
    r.f_time.push_back(draw(0, 9) == 0 ? infinity : 1);
  }
  return r;
}

// Every vertex as target: pathing against the reference, and the counter
// over all targets with a walk.
void check_records(unsigned seed, Findings& found) {
  const RecordSet r = random_records(seed);
  testgraph::TestRun g;
  g.V = r.V;
  g.predecessor.assign(r.predecessor);
  g.backtracking_opt = r.backtracking_opt;
  g.f_time = r.f_time;
  std::vector<int> targets;
  std::vector<char> expected;
  for (int j = 0; j < r.V; ++j) {
    const reference::RebuiltWalk ref =
        reference::pathing(r.predecessor, r.backtracking_opt, r.f_time, r.V, j, r.source);
    g.pathing(j, r.source);
    ++found.walks;
    if (g.path != ref.path || g.cycle != ref.cycle)
      found.fail("seed " + std::to_string(seed) + ", target " + std::to_string(j) + ": walk" +
                 path_text(g.path) + " cycle " + std::to_string(g.cycle) + ", reference" +
                 path_text(ref.path) + " cycle " + std::to_string(ref.cycle) + "\n" +
                 r.describe());
    const std::string timed = timed_walk_differences(g, j, r.source);
    if (!timed.empty())
      found.fail("seed " + std::to_string(seed) + ", target " + std::to_string(j) + ": " + timed +
                 ", pathing" + path_text(g.path) + "\n" + r.describe());
    if (r.f_time[static_cast<std::size_t>(j)] == infinity) continue;
    targets.push_back(j);
    expected.push_back(ref.cycle != 0);
  }
  int expected_count = 0;
  for (char c : expected) expected_count += c;
  found.with_cycle += expected_count;
  walks::CycleCounter counter;
  // A second count on the same counter must not see the first one's state.
  for (int round = 0; round < 2; ++round) {
    const int count = counter.count(r.predecessor, r.backtracking_opt, targets, r.source, r.V);
    if (count != expected_count || counter.has_cycle() != expected) {
      std::ostringstream got;
      for (char c : counter.has_cycle()) got << int(c);
      std::ostringstream want;
      for (char c : expected) want << int(c);
      found.fail("seed " + std::to_string(seed) + ", round " + std::to_string(round) +
                 ": cycle counter " + got.str() + ", reference " + want.str() + "\n" +
                 r.describe());
      continue;
    }
    // Every walk's text, with a cycle or not, is the reference's walk as
    // -p --print prints it, where the layout gives it one; the others are
    // walks whose chain runs round forever.
    counter.lay_out_walks();
    for (std::size_t k = 0; k < targets.size(); ++k) {
      const reference::RebuiltWalk ref = reference::pathing(
          r.predecessor, r.backtracking_opt, r.f_time, r.V, targets[k], r.source);
      if (!counter.has_text(k)) {
        ++found.looping_walks;
        if (!expected[k])
          found.fail("seed " + std::to_string(seed) + ", target " + std::to_string(targets[k]) +
                     ": a walk without a cycle has no text\n" + r.describe());
        continue;
      }
      ++found.laid_out_walks;
      std::string text;
      counter.append_text(k, targets[k], r.source, text);
      std::string want;
      walks::append_path(want, ref.path);
      if (text != want)
        found.fail("seed " + std::to_string(seed) + ", round " + std::to_string(round) +
                   ", target " + std::to_string(targets[k]) + ": laid out\n" + text +
                   "reference\n" + want + r.describe());
    }
    // Every walk, with a cycle or not, is the chain followed with pathing's
    // stop after more visits than records, side by side with the others
    // (in groups of every size, over tables that held longer walks before).
    std::vector<int> with_stop[walks::CycleCounter::side_by_side];
    walks::WalkVisits visits[walks::CycleCounter::side_by_side];
    std::vector<std::size_t> all_ks(targets.size());
    for (std::size_t k = 0; k < targets.size(); ++k) all_ks[k] = k;
    const std::size_t width = 1 + (seed + static_cast<unsigned>(round)) % walks::CycleCounter::side_by_side;
    for (std::size_t first = 0; first < targets.size(); first += width) {
      const std::size_t n = std::min(targets.size() - first, width);
      counter.walks_with_stop(r.predecessor, all_ks.data() + first, targets.data() + first, n,
                              r.source, with_stop, visits);
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = first + i;
        const reference::RebuiltWalk ref = reference::pathing(
            r.predecessor, r.backtracking_opt, r.f_time, r.V, targets[k], r.source);
        if (with_stop[i] != ref.path)
          found.fail("seed " + std::to_string(seed) + ", round " + std::to_string(round) +
                     ", target " + std::to_string(targets[k]) + ": walk with the stop" +
                     path_text(with_stop[i]) + ", reference" + path_text(ref.path) + "\n" +
                     r.describe());
      }
    }
  }
}

Findings check_record_sets(unsigned first_seed, unsigned count) {
  Findings found;
  for (unsigned seed = first_seed; seed < first_seed + count && found.failures == 0; ++seed)
    check_records(seed, found);
  return found;
}

TEST(WalksOfRandomRecords, MatchTheReference) {
  const Findings f = check_record_sets(1, 3000);
  EXPECT_EQ(f.failures, 0) << f.first_failure;
  EXPECT_GT(f.with_cycle, 100);
  EXPECT_GT(f.laid_out_walks, 1000);
  EXPECT_GT(f.looping_walks, 10);
}

TEST(WalksOfRandomRecords, DISABLED_MatchTheReferenceOnManyRandomRecordSets) {
  const Findings f = check_record_sets(1, 300000);
  EXPECT_EQ(f.failures, 0) << f.first_failure;
}

// The search from the front finds the record the halving search does, in
// lists of every length, with repeated times and times before, between and
// after the list's.
TEST(FirstRecord, FromTheFrontAsByHalving) {
  std::mt19937 rng(5);
  for (int round = 0; round < 20000; ++round) {
    const std::size_t n = std::uniform_int_distribution<std::size_t>(0, round % 10 == 0 ? 300 : 40)(rng);
    std::vector<Record> records;
    int t = std::uniform_int_distribution<int>(-5, 5)(rng);
    for (std::size_t i = 0; i < n; ++i) {
      t += std::uniform_int_distribution<int>(0, 3)(rng);
      records.emplace_back(t, static_cast<int>(i), 0);
    }
    for (int time = -8; time <= t + 2; ++time)
      ASSERT_EQ(walks::first_record_from_front(records, time), walks::first_record_at(records, time))
          << n << " records, time " << time;
  }
}

// One counter over runs of different sizes: the larger run grows its
// table, the smaller one after it reuses it.
TEST(CycleCounter, KeepsNothingFromAnEarlierRun) {
  walks::CycleCounter counter;
  for (unsigned seed : {11u, 4000u, 12u, 8u, 4000u}) {
    const RecordSet r = random_records(seed);
    std::vector<int> targets;
    int expected = 0;
    for (int j = 0; j < r.V; ++j) {
      if (r.f_time[static_cast<std::size_t>(j)] == infinity) continue;
      targets.push_back(j);
      expected += reference::pathing(r.predecessor, r.backtracking_opt, r.f_time, r.V, j,
                                     r.source).cycle != 0;
    }
    EXPECT_EQ(counter.count(r.predecessor, r.backtracking_opt, targets, r.source, r.V), expected)
        << r.describe();
  }
}

// A long chain and a long loop: the pass must not recurse per state.
TEST(CycleCounter, LongChainsAndLoops) {
  const int n = 200000;
  std::vector<std::vector<Record>> pred(static_cast<std::size_t>(n));
  // 1 <- 2 <- ... <- n-1 at time 0, vertex 1 continues at the source 0.
  for (int v = 1; v < n; ++v) pred[static_cast<std::size_t>(v)].emplace_back(0, v - 1, 0);
  std::vector<Record> opt(static_cast<std::size_t>(n), Record(0, 0, 0));
  opt[static_cast<std::size_t>(n - 1)] = Record(0, n - 2, 0);
  walks::CycleCounter counter;
  const std::vector<long long> f_time(static_cast<std::size_t>(n), 1);
  EXPECT_EQ(counter.count(pred, opt, {n - 1}, 0, n), 0);
  // The layout's text of the whole chain, one run deep.
  counter.lay_out_walks();
  ASSERT_TRUE(counter.has_text(0));
  std::string text;
  counter.append_text(0, n - 1, 0, text);
  std::string want;
  walks::append_path(want, reference::pathing(pred, opt, f_time, n, n - 1, 0).path);
  EXPECT_TRUE(text == want) << text.size() << " characters, reference " << want.size();
  // Close the chain into a loop: vertex 1 continues at n - 1.
  pred[1][0] = Record(0, n - 1, 0);
  EXPECT_EQ(counter.count(pred, opt, {n - 1}, 0, n), 1);
  counter.lay_out_walks();
  EXPECT_FALSE(counter.has_text(0));
  // The walk round the loop, far longer than the walks whose visits are
  // counted in the walk itself, stops where pathing does.
  const reference::RebuiltWalk ref = reference::pathing(pred, opt, f_time, n, n - 1, 0);
  // Its visits table grows many times over, and then serves a short walk.
  walks::WalkVisits visits;
  std::vector<int> walk;
  const std::size_t k = 0;
  const int target = n - 1;
  counter.walks_with_stop(pred, &k, &target, 1, 0, &walk, &visits);
  EXPECT_TRUE(walk == ref.path) << walk.size() << " vertices, reference " << ref.path.size();
  pred[1][0] = Record(0, 0, 0);
  EXPECT_EQ(counter.count(pred, opt, {n - 1}, 0, n), 0);
  counter.walks_with_stop(pred, &k, &target, 1, 0, &walk, &visits);
  EXPECT_TRUE(walk == reference::pathing(pred, opt, f_time, n, n - 1, 0).path) << walk.size();
}

// ---- Through the driver --------------------------------------------------------

// The text -p --print gives for one source: the optimum lines, then every
// reached vertex's walk as the reference rebuilds it, in vertex order; and
// the number of those walks with a cycle.
std::string expected_print(const testgraph::TestRun& g, int source, int& cycles) {
  std::string text;
  append_optimum_values(text, g);
  cycles = 0;
  for (int j = 0; j < g.original_V; ++j) {
    if (j == source || is_unreached(g.values[static_cast<std::size_t>(j)])) continue;
    const reference::RebuiltWalk ref =
        reference::pathing(g.predecessor, g.backtracking_opt, g.f_time, g.V, j, source);
    walks::append_path(text, ref.path);
    cycles += ref.cycle != 0;
  }
  return text;
}

// The printed walks of one source come from the cycle counter's chains,
// and from pathing only where a walk has a cycle: both kinds must print
// as the reference rebuilds them, with the cycle walks counted. Many
// sources per graph on one workspace, as the driver runs them.
TEST(WalksThroughDriver, PrintedWalksAreThoseOfTheReference) {
  int cycle_walks = 0;
  int walks_printed = 0;
  // Small graphs of every shape, and bigger ones whose sources reach more
  // vertices than the printing takes at once.
  for (unsigned seed = 1; seed <= 440; ++seed) {
    const Search& search = searches()[seed % 6];
    brute::Graph bg;
    if (seed <= 400) {
      bg = random_case(seed);
    } else {
      std::mt19937 rng(seed);
      brute::GraphOptions big;
      big.min_vertices = big.max_vertices = 40;
      big.min_edges = big.max_edges = 200;
      big.time_hi = 6;
      big.self_loop_percent = 10;
      bg = brute::random_graph(rng, big);
      for (long long& d : bg.dwell) d = random_bound(rng);
    }
    testgraph::TestRun g;
    g.read_input(write_file("g.txt", brute::edge_file_text(bg)), false, true);
    for (int i = 0; i < g.V; ++i)
      g.dwell_time[static_cast<std::size_t>(i)] = bg.dwell[static_cast<std::size_t>(i)];
    const Criterion& criterion = *find_criterion(search.name);
    try {
      g.prepare_costs(criterion, Weights{});
      check_costs(g, criterion, Weights{});
    } catch (const Error&) {
      continue;
    }
    g.set_criterion(criterion, Weights{});
    SourceRunSettings s;
    s.criterion = &criterion;
    s.print = true;
    s.backtracking = true;
    for (int source = 0; source < g.original_V; ++source) {
      SourceOutput o;
      try {
        o = run_one_source(g, s, source);
      } catch (const Error&) {
        continue;  // a walk's cost beyond 32 bits
      }
      int cycles = 0;
      const std::string expected = expected_print(g, source, cycles);
      ASSERT_EQ(o.text, expected) << search.name << ", seed " << seed << ", source " << source
                                  << "\n" << brute::describe(bg);
      ASSERT_EQ(o.result.cycles, cycles) << search.name << ", seed " << seed << ", source "
                                         << source << "\n" << brute::describe(bg);
      cycle_walks += cycles;
      walks_printed += static_cast<int>(o.result.walk_times.size());
    }
  }
  EXPECT_GT(cycle_walks, 0);
  EXPECT_GT(walks_printed - cycle_walks, 1000);
}

// -p counts the cycles without rebuilding a walk; its report must be that of
// -p --print in every field but the times.
TEST(WalksThroughDriver, CountWithoutPrintIsThatOfThePrintedWalks) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const brute::Graph bg = random_case(seed);
    std::ostringstream sources;
    for (int s = 0; s < bg.V; ++s) sources << s << '\n';
    const std::vector<std::string> common{
        "-e", write_file("g.txt", brute::edge_file_text(bg)),
        "-n", write_file("d.txt", brute::dwell_file_text(bg)),
        "-f", write_file("s.txt", sources.str()),
        "-a", searches()[seed % 6].name, "-p"};
    std::vector<std::string> printing = common;
    printing.push_back("--print");
    const testutil::RunResult counted = testutil::run_lindrak(common);
    const testutil::RunResult printed = testutil::run_lindrak(printing);
    ASSERT_EQ(counted.status, printed.status) << brute::describe(bg);
    ASSERT_EQ(counted.err, printed.err);
    if (counted.status != 0) continue;
    const std::vector<std::string> printed_lines = testutil::lines(printed.out);
    ASSERT_EQ(testutil::lines(counted.out).size(), 1u);
    EXPECT_EQ(testutil::mask_times(counted.out), testutil::mask_times(printed_lines.back() + "\n"))
        << "seed " << seed << "\n" << brute::describe(bg);
  }
}

}  // namespace
