// The brute force's walk models checked against what they mean: strict walks
// on small fixtures and where they cannot differ, windows against the graph
// cut to the window. The searches are compared with these models, so the
// models themselves must hold.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "reference/brute_force.h"

namespace {

using brute::Sense;
using brute::unbounded;
using brute::WalkModel;
using Values = std::vector<std::optional<long long>>;

brute::Graph make(int V, std::vector<brute::Edge> edges, std::vector<long long> dwell) {
  brute::Graph g;
  g.V = V;
  g.original_V = V;
  g.edges = std::move(edges);
  g.dwell = std::move(dwell);
  return g;
}

struct Objective {
  const char* name;
  long long (*of)(const brute::Walk&);
  Sense sense;
};

const Objective objectives[] = {
    {"foremost", brute::arrival_of, Sense::min},   {"reverse", brute::departure_of, Sense::max},
    {"fastest", brute::duration_of, Sense::min},   {"hopcount", brute::edges_of, Sense::min},
    {"cheapest", brute::weight_of, Sense::min},    {"minwait", brute::waiting_of, Sense::min},
};

struct StrictCase {
  const char* what;
  brute::Graph g;
  Values plain;   // earliest arrival from 0, every walk
  Values strict;  // earliest arrival from 0, strict walks only
};

TEST(BruteForceModels, StrictWalksNeverChainEdgesOfOneTime) {
  const std::optional<long long> no;
  const StrictCase cases[] = {
      {"a chain within one step", make(3, {{0, 1, 5, 1}, {1, 2, 5, 1}}, {0, 0, 0}), {no, 5, 5},
       {no, 5, no}},
      {"a later edge within the dwell bound", make(3, {{0, 1, 5, 1}, {1, 2, 6, 1}}, {0, 1, 0}),
       {no, 5, 6}, {no, 5, 6}},
      {"a later edge beyond the dwell bound", make(3, {{0, 1, 5, 1}, {1, 2, 6, 1}}, {0, 0, 0}),
       {no, 5, no}, {no, 5, no}},
      {"back at the source, then on without a bound",
       make(3, {{0, 1, 1, 1}, {1, 0, 2, 1}, {0, 2, 9, 1}}, {0, 5, 0}), {2, 1, 9}, {2, 1, 9}},
      {"a self-loop at the time of arrival is no step forward",
       make(3, {{0, 1, 3, 1}, {1, 1, 3, 1}, {1, 2, 3, 1}}, {0, 0, 0}), {no, 3, 3}, {no, 3, no}},
  };
  WalkModel strict;
  strict.strict = true;
  for (const StrictCase& c : cases) {
    EXPECT_EQ(brute::foremost(c.g, 0), c.plain) << c.what;
    EXPECT_EQ(brute::foremost(c.g, 0, strict), c.strict) << c.what;
  }
}

// With every edge at a time of its own no two consecutive edges share a
// time, so strict walks are all the walks there are.
TEST(BruteForceModels, StrictEqualsPlainWhereNoTwoEdgesShareATime) {
  std::mt19937 rng(7);
  WalkModel strict;
  strict.strict = true;
  for (int round = 0; round < 300; ++round) {
    brute::GraphOptions o;
    o.max_edges = 8;
    o.time_hi = 40;
    brute::Graph g = brute::random_graph(rng, o);
    for (std::size_t k = 0; k < g.edges.size(); ++k) g.edges[k].t = static_cast<int>(3 * k);
    g.dwell = brute::random_dwell(rng, g.V, brute::DwellKind::mixed);
    for (const Objective& ob : objectives)
      ASSERT_EQ(brute::best(g, 0, ob.of, ob.sense), brute::best(g, 0, ob.of, ob.sense, strict))
          << ob.name << '\n'
          << brute::describe(g);
  }
}

brute::Graph cut(const brute::Graph& g, long long from, long long until) {
  brute::Graph c = g;
  c.edges.clear();
  for (const brute::Edge& e : g.edges)
    if (e.t >= from && e.t <= until) c.edges.push_back(e);
  return c;
}

TEST(BruteForceModels, AWindowIsTheGraphCutToIt) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    brute::GraphOptions o;
    o.negative_times = round % 3 == 0;
    brute::Graph g = brute::random_graph(rng, o);
    g.dwell = brute::random_dwell(rng, g.V, brute::DwellKind::mixed);
    WalkModel window;
    window.strict = round % 2 == 1;
    window.from = std::uniform_int_distribution<int>(-4, 6)(rng);
    window.until = window.from + std::uniform_int_distribution<int>(0, 5)(rng);
    WalkModel whole;
    whole.strict = window.strict;
    const brute::Graph c = cut(g, window.from, window.until);
    for (const Objective& ob : objectives)
      ASSERT_EQ(brute::best(g, 0, ob.of, ob.sense, window), brute::best(c, 0, ob.of, ob.sense, whole))
          << ob.name << " window " << window.from << ".." << window.until << '\n'
          << brute::describe(g);
  }
}

TEST(BruteForceModels, TimedWalksFollowTheModel) {
  const brute::Graph g = make(3, {{0, 1, 5, 2}, {1, 2, 5, 1}, {1, 2, 7, 4}}, {unbounded, 3, 0});
  const std::vector<brute::TimedVertex> same_step = {{0, 0}, {1, 5}, {2, 5}};
  const std::vector<brute::TimedVertex> later = {{0, 0}, {1, 5}, {2, 7}};
  WalkModel strict;
  strict.strict = true;
  WalkModel early;
  early.until = 6;
  EXPECT_TRUE(brute::timed_walk(g, same_step));
  EXPECT_FALSE(brute::timed_walk(g, same_step, strict));
  ASSERT_TRUE(brute::timed_walk(g, later, strict));
  EXPECT_EQ(brute::timed_walk(g, later, strict)->waiting, 2);
  EXPECT_EQ(brute::timed_walk(g, later, strict)->weight, 6);
  EXPECT_FALSE(brute::timed_walk(g, later, early));
  EXPECT_EQ(brute::best_along(g, {0, 1, 2}, brute::arrival_of, Sense::min, -4294967296LL, strict),
            7);
  EXPECT_EQ(brute::best_along(g, {0, 1, 2}, brute::arrival_of, Sense::min), 5);
}

}  // namespace
