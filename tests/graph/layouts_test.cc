// The two edge layouts the readers build, checked against what they are
// meant to hold, worked out plainly from the edges in file order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "graph/step_layout.h"
#include "graph/time_major.h"

namespace {

struct LayoutCase {
  const char* name;
  int V;
  int steps;
  int max_edges;    // per step, at least 1
  int tail_pool;    // tails are drawn from 0 .. tail_pool-1
  bool runs;        // each tail's edges of a step come in one run
  bool constant_o;  // every edge has the same cost
};

struct Step {
  int time;
  std::vector<StepEdge> edges;
};

std::vector<Step> random_steps(const LayoutCase& c, unsigned seed) {
  std::mt19937 rng(seed);
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<Step> steps;
  int time = 0;
  for (int s = 0; s < c.steps; ++s) {
    time += 1 + below(3);
    Step step{time, {}};
    const int n = 1 + below(c.max_edges);
    while (static_cast<int>(step.edges.size()) < n) {
      const int u = below(c.tail_pool);
      const int run = c.runs ? 1 + below(4) : 1;
      for (int k = 0; k < run && static_cast<int>(step.edges.size()) < n; ++k) {
        // Heads are drawn now and then from the tails, so that some heads
        // are tails of the step too.
        const int v = below(4) == 0 ? below(c.tail_pool) : below(c.V);
        step.edges.push_back({u, v, c.constant_o ? 7 : below(100)});
      }
    }
    if (c.runs) {
      // Keep one run per tail: gather each tail's edges where it first came.
      std::vector<StepEdge> grouped;
      std::vector<int> order;
      std::map<int, std::vector<StepEdge>> of;
      for (const StepEdge& e : step.edges) {
        if (of[e.u].empty()) order.push_back(e.u);
        of[e.u].push_back(e);
      }
      for (int u : order) grouped.insert(grouped.end(), of[u].begin(), of[u].end());
      step.edges = grouped;
    }
    steps.push_back(step);
  }
  return steps;
}

// Tails of a step in order of first appearance, each with its edges in
// file order.
std::vector<std::pair<int, std::vector<StepEdge>>> groups_of(const Step& step) {
  std::vector<std::pair<int, std::vector<StepEdge>>> groups;
  std::map<int, std::size_t> at;
  for (const StepEdge& e : step.edges) {
    auto it = at.find(e.u);
    if (it == at.end()) {
      at[e.u] = groups.size();
      groups.push_back({e.u, {e}});
    } else {
      groups[it->second].second.push_back(e);
    }
  }
  return groups;
}

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, TimeMajorEdgesHoldEachStepsGroupsAndEachVertexsGroups) {
  const LayoutCase& c = GetParam();
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const std::vector<Step> steps = random_steps(c, seed);
    std::size_t E = 0;
    for (const Step& s : steps) E += s.edges.size();
    TimeMajorEdges out;
    TimeMajorBuilder builder;
    // More room than the edges need, as for a header that promises more.
    builder.start(c.V, E + 5, out);
    for (const Step& s : steps) {
      for (const StepEdge& e : s.edges)
        builder.add(static_cast<std::uint32_t>(e.u), static_cast<std::uint32_t>(e.v));
      builder.end_step(s.time);
    }
    builder.finish();

    ASSERT_EQ(out.steps(), steps.size());
    ASSERT_EQ(out.edges(), E);
    std::vector<std::vector<std::uint32_t>> own(static_cast<std::size_t>(c.V));
    std::vector<std::uint8_t> has_in(static_cast<std::size_t>(c.V), 0);
    std::size_t at = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
      EXPECT_EQ(out.times[s], steps[s].time);
      ASSERT_EQ(out.step_heads[s], at);
      std::set<int> tails;
      for (const StepEdge& e : steps[s].edges) tails.insert(e.u);
      for (const auto& group : groups_of(steps[s])) {
        own[static_cast<std::size_t>(group.first)].push_back(static_cast<std::uint32_t>(at));
        for (std::size_t k = 0; k < group.second.size(); ++k, ++at) {
          const StepEdge& e = group.second[k];
          has_in[static_cast<std::size_t>(e.v)] = 1;
          std::uint32_t want = static_cast<std::uint32_t>(e.v);
          if (tails.count(e.v) > 0) want |= out.tail_now;
          if (k + 1 == group.second.size()) want |= TimeMajorEdges::last_of_group;
          ASSERT_EQ(out.tail[at], static_cast<std::uint32_t>(e.u))
              << "step " << s << " edge " << at;
          ASSERT_EQ(out.head[at], want) << "step " << s << " edge " << at;
        }
      }
    }
    EXPECT_EQ(out.step_heads.back(), E);
    int with_in = 0;
    for (std::size_t x = 0; x < static_cast<std::size_t>(c.V); ++x) {
      with_in += has_in[x];
      EXPECT_EQ(out.has_in_edge[x], has_in[x]) << "vertex " << x;
      std::vector<std::uint32_t> got;
      for (const auto* g = out.groups_begin(static_cast<std::uint32_t>(x));
           g != out.groups_end(static_cast<std::uint32_t>(x)); ++g)
        got.push_back(g->first_head);
      EXPECT_EQ(got, own[x]) << "vertex " << x;
    }
    EXPECT_EQ(out.with_in_edges, with_in);
  }
}

TEST_P(Layouts, StepLayoutHoldsSortedVerticesAndTailGroupsInFileOrder) {
  const LayoutCase& c = GetParam();
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const std::vector<Step> steps = random_steps(c, seed);
    std::vector<StepEdge> edges;
    std::vector<std::size_t> step_begin{0};
    for (const Step& s : steps) {
      edges.insert(edges.end(), s.edges.begin(), s.edges.end());
      step_begin.push_back(edges.size());
    }
    StepLayout L;
    build_step_layout(L, edges.data(), step_begin, c.V);

    ASSERT_EQ(L.steps(), steps.size());
    EXPECT_EQ(L.cost.empty(), c.constant_o);
    if (c.constant_o) {
      EXPECT_EQ(L.constant_cost, 7);
    }
    std::uint32_t max_vertices = 0;
    std::size_t at = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
      std::set<std::uint32_t> tails, heads_only;
      for (const StepEdge& e : steps[s].edges) tails.insert(static_cast<std::uint32_t>(e.u));
      for (const StepEdge& e : steps[s].edges)
        if (tails.count(static_cast<std::uint32_t>(e.v)) == 0)
          heads_only.insert(static_cast<std::uint32_t>(e.v));
      std::vector<std::uint32_t> want(tails.begin(), tails.end());
      want.insert(want.end(), heads_only.begin(), heads_only.end());
      const std::uint32_t* vs = L.vertex.data() + L.vertex_begin[s];
      ASSERT_EQ(L.tail_count(s), tails.size()) << "step " << s;
      ASSERT_EQ(std::vector<std::uint32_t>(vs, vs + L.vertex_count(s)), want) << "step " << s;
      max_vertices = std::max(max_vertices, static_cast<std::uint32_t>(want.size()));
      for (std::uint32_t k = 0; k < L.tail_count(s); ++k) {
        const std::uint32_t t = L.tail_begin[s] + k;
        std::vector<StepEdge> mine;
        for (const StepEdge& e : steps[s].edges)
          if (static_cast<std::uint32_t>(e.u) == vs[k]) mine.push_back(e);
        ASSERT_EQ(L.edge_begin[t], at);
        ASSERT_EQ(L.edge_begin[t + 1] - L.edge_begin[t], mine.size());
        bool chain = false;
        for (const StepEdge& e : mine) {
          ASSERT_EQ(vs[L.head[at]], static_cast<std::uint32_t>(e.v)) << "edge " << at;
          if (!c.constant_o) {
            EXPECT_EQ(L.cost[at], e.o) << "edge " << at;
          }
          chain = chain || L.head[at] < L.tail_count(s);
          ++at;
        }
        EXPECT_EQ(L.chain[t], chain ? 1 : 0) << "step " << s << " tail " << k;
      }
    }
    EXPECT_EQ(at, edges.size());
    EXPECT_EQ(L.max_vertices, max_vertices);
  }
}

// Small and large vertex ranges, steps from one edge to thousands (short
// vertex lists are sorted otherwise than long ones), tails few or many,
// steps grouped by tail already or not.
INSTANTIATE_TEST_SUITE_P(
    Cases, Layouts,
    ::testing::Values(LayoutCase{"TinyGraph", 3, 40, 6, 3, false, false},
                      LayoutCase{"FewTailsManyEdges", 50, 30, 400, 8, false, true},
                      LayoutCase{"GroupedSteps", 200, 40, 300, 150, true, false},
                      LayoutCase{"ShortSteps", 1000, 200, 20, 1000, false, true},
                      LayoutCase{"LongStepsWideIds", 1 << 20, 6, 3000, 1 << 20, false, false},
                      LayoutCase{"LongGroupedStepsWideIds", (1 << 17) + 3, 6, 3000, 5000, true,
                                 true}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

}  // namespace
