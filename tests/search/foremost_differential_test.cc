// The streaming foremost search against the breadth-first search it
// replaced (tests/reference_foremost.*) and the exhaustive search, on random
// graphs: arrival times, the reach records in their order, the records that
// set the optimum, and where the search stops. CI runs a few hundred graphs;
// many more run with
//   lindrak_tests --gtest_also_run_disabled_tests --gtest_filter='*ManyRandomGraphs*'
// (LINDRAK_FOREMOST_GRAPHS sets how many; default 5000).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference/brute_force.h"
#include "reference/reference_foremost.h"
#include "support/test_graph.h"
#include "support/test_util.h"

namespace {

enum class Bounds { zero, small, unbounded, mixed, negative, huge, same_small };

// Times of `g` moved onto random increasing values, some of them at the ends
// of the int range, keeping which edges share a step.
void spread_times(std::mt19937& rng, brute::Graph& g) {
  std::vector<int> distinct;
  for (const brute::Edge& e : g.edges) distinct.push_back(e.t);
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::vector<long long> values;
  // The largest int marks an unreached vertex; no edge may carry it.
  std::uniform_int_distribution<long long> any(INT_MIN, INT_MAX - 1LL);
  while (values.size() < distinct.size()) {
    const int pick = static_cast<int>(rng() % 4);
    long long v = pick == 0 ? INT_MIN : pick == 1 ? INT_MAX - 1LL : any(rng);
    if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
  }
  std::sort(values.begin(), values.end());
  for (brute::Edge& e : g.edges) {
    const auto k = std::lower_bound(distinct.begin(), distinct.end(), e.t) - distinct.begin();
    e.t = static_cast<int>(values[static_cast<std::size_t>(k)]);
  }
}

std::vector<long long> bounds_for(std::mt19937& rng, int V, Bounds kind) {
  auto draw = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(rng);
  };
  // One bound for all (same_small) is drawn once, into the first vertex's.
  std::vector<long long> d(static_cast<std::size_t>(V), draw(0, 4));
  for (long long& x : d) {
    switch (kind) {
      case Bounds::zero: x = 0; break;
      case Bounds::same_small: x = d.front(); break;
      case Bounds::small: x = draw(0, 3); break;
      case Bounds::unbounded: x = brute::unbounded; break;
      case Bounds::mixed: x = std::vector<long long>{0, 1, 2, brute::unbounded}[draw(0, 3)]; break;
      case Bounds::negative: x = draw(0, 2) == 0 ? draw(-3, -1) : draw(0, 3); break;
      case Bounds::huge: {
        const long long pick[] = {LLONG_MAX, LLONG_MIN, 1LL << 40, 4294967295LL, 2147483647LL,
                                  2147483648LL, -(1LL << 40), 1};
        x = pick[draw(0, 7)];
        break;
      }
    }
  }
  return d;
}

std::unique_ptr<testgraph::TestRun> load(const std::string& text, const std::vector<long long>& dwell,
                                         bool records) {
  auto g = std::make_unique<testgraph::TestRun>();
  g->read_input(testutil::write_file("g.txt", text), false, records);
  g->dwell_time = dwell;
  return g;
}

struct Shape {
  const char* name;
  brute::GraphOptions options;
  bool with_brute_force;  // small enough for the exhaustive search
};

std::vector<Shape> shapes() {
  std::vector<Shape> s;
  brute::GraphOptions tiny;
  tiny.min_vertices = 1;
  tiny.max_vertices = 5;
  tiny.max_edges = 9;
  s.push_back({"tiny", tiny, true});
  brute::GraphOptions aux = tiny;
  aux.auxiliary = true;
  aux.negative_times = true;
  s.push_back({"auxiliary", aux, true});
  brute::GraphOptions mid;
  mid.min_vertices = 2;
  mid.max_vertices = 12;
  mid.max_edges = 60;
  mid.time_hi = 8;
  mid.self_loop_percent = 15;
  mid.parallel_percent = 20;
  s.push_back({"mid", mid, false});
  brute::GraphOptions dense = mid;
  dense.max_vertices = 6;
  dense.max_edges = 80;
  dense.time_hi = 3;
  s.push_back({"dense", dense, false});
  brute::GraphOptions wide = mid;
  wide.max_vertices = 40;
  wide.max_edges = 200;
  wide.time_hi = 30;
  s.push_back({"wide", wide, false});
  brute::GraphOptions crowded = mid;
  crowded.min_vertices = 20;
  crowded.max_vertices = 60;
  crowded.min_edges = 400;
  crowded.max_edges = 900;
  crowded.time_hi = 2;
  s.push_back({"crowded", crowded, false});
  return s;
}

// Compares the two searches from every source of one random graph, with and
// without records, in every mode of the new search; without records also with
// the exact search forced where the deadline search would run, and with the
// deadlines written as times where narrower ticks would do. Returns the
// failures.
int check_graph(std::mt19937& rng, const Shape& shape, int index) {
  brute::Graph bg = brute::random_graph(rng, shape.options);
  if (rng() % 8 == 0) spread_times(rng, bg);
  const Bounds kind = static_cast<Bounds>(rng() % 7);
  bg.dwell = bounds_for(rng, bg.V, kind);
  const std::string text = brute::edge_file_text(bg);
  const bool brute_ok = shape.with_brute_force &&
                        std::all_of(bg.dwell.begin(), bg.dwell.end(), [](long long d) { return d >= 0; });
  int failures = 0;
  struct Variant {
    bool records, exact, wide_ticks;
  };
  for (const Variant variant : {Variant{false, false, false}, Variant{false, false, true}, Variant{false, true, false},
                                Variant{true, false, false}}) {
    const bool records = variant.records;
    std::unique_ptr<testgraph::TestRun> fresh = load(text, bg.dwell, records);
    std::unique_ptr<testgraph::TestRun> old = load(text, bg.dwell, records);
    reference::State old_state;
    fresh->foremost_search.exact = variant.exact;
    fresh->foremost_search.narrow_ticks = !variant.wide_ticks;
    // The last pass scans as on a graph whose state does not stay in cache.
    struct Pass {
      ForemostSearch::Mode mode;
      bool as_if_large;
    };
    for (const Pass pass : {Pass{ForemostSearch::Mode::adaptive, false}, Pass{ForemostSearch::Mode::entries, false},
                            Pass{ForemostSearch::Mode::scan, false}, Pass{ForemostSearch::Mode::scan, true},
                            Pass{ForemostSearch::Mode::scan_plain, false},
                            Pass{ForemostSearch::Mode::scan_chunked, false},
                            Pass{ForemostSearch::Mode::alternate, false},
                            Pass{ForemostSearch::Mode::alternate_without_log, false}}) {
      const ForemostSearch::Mode mode = pass.mode;
      fresh->foremost_search.mode = mode;
      fresh->foremost_search.as_if_large = pass.as_if_large;
      for (int source = 0; source < bg.V; ++source) {
        fresh->run_algo1(source);
        reference::run_foremost(*old, old_state, source);
        std::ostringstream where;
        where << shape.name << " graph " << index << " source " << source << " records " << records
              << " exact " << variant.exact << " wide ticks " << variant.wide_ticks
              << " mode " << static_cast<int>(mode) << " as if large " << pass.as_if_large << "\n"
              << brute::describe(bg);
        const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        EXPECT_EQ(fresh->values, old->values) << where.str();
        EXPECT_EQ(fresh->f_time, old->f_time) << where.str();
        EXPECT_EQ(fresh->nodes_to_reach, old->nodes_to_reach) << where.str();
        EXPECT_EQ(fresh->predecessor, old->predecessor) << where.str();
        EXPECT_EQ(fresh->backtracking_opt, old->backtracking_opt) << where.str();
        if (brute_ok && !records && mode == ForemostSearch::Mode::adaptive) {
          const std::vector<std::optional<long long>> best = brute::foremost(bg, source);
          for (int v = 0; v < bg.V; ++v) {
            if (v == source) continue;
            const long long want = best[static_cast<std::size_t>(v)].value_or(brute::unreached);
            EXPECT_EQ(fresh->values[static_cast<std::size_t>(v)], want)
                << where.str() << "vertex " << v;
          }
        }
        const int after = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        if (after != before) ++failures;
        if (failures > 3) return failures;
      }
    }
  }
  return failures;
}

int run_graphs(int count, unsigned seed) {
  std::mt19937 rng(seed);
  const std::vector<Shape> all = shapes();
  int failures = 0;
  for (int k = 0; k < count && failures == 0; ++k)
    failures += check_graph(rng, all[static_cast<std::size_t>(k) % all.size()], k);
  return failures;
}

// A graph read anew into the same object may have as many edges at the same
// address: what the search laid out per step for the old one (the deadline
// of a reach at each step under one bound) must not be reused. Under the
// bound 2 (shorter than the time span), 1 -> 2 at time 5 cannot follow
// 0 -> 1 at 0, at time 2 it can.
TEST(ForemostDifferential, AGraphReadAnewLaysOutItsStepsAnew) {
  testgraph::TestRun g;
  struct Case {
    const char* edges;
    long long arrival_at_2;
  };
  for (const Case c : {Case{"3 3 3\n0 1 0 1\n1 2 5 1\n2 0 9 1\n", brute::unreached},
                       Case{"3 3 3\n0 1 0 1\n1 2 2 1\n2 0 9 1\n", 2}}) {
    g.read_input(testutil::write_file("g.txt", c.edges), false, false);
    g.dwell_time.assign(3, 2);
    g.run_algo1(0);
    EXPECT_EQ(g.values[2], c.arrival_at_2) << c.edges;
  }
}

TEST(ForemostDifferential, RandomGraphs) { EXPECT_EQ(run_graphs(300, 11), 0); }

TEST(ForemostDifferential, DISABLED_ManyRandomGraphs) {
  const char* env = std::getenv("LINDRAK_FOREMOST_GRAPHS");
  const int count = env != nullptr ? std::atoi(env) : 5000;
  const char* seed = std::getenv("LINDRAK_FOREMOST_SEED");
  EXPECT_EQ(run_graphs(count, seed != nullptr ? static_cast<unsigned>(std::atoi(seed)) : 2026), 0);
  std::cout << "random graphs compared: " << count << '\n';
}

}  // namespace
