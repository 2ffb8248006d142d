// A graph built from edges in memory holds what the reader builds from the
// same edges written as an edge file: the edges by step, and for each
// criterion the step layout with its costs and the first cost that fails;
// the reader keeps those edges when asked.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "graph/from_edges.h"
#include "graph/graph.h"
#include "search/criteria.h"
#include "support/test_util.h"

namespace {

void expect_same_time_major(const Graph& a, const Graph& b) {
  EXPECT_EQ(a.V, b.V);
  EXPECT_EQ(a.original_V, b.original_V);
  EXPECT_EQ(a.dynamic_E, b.dynamic_E);
  EXPECT_EQ(a.t_start, b.t_start);
  EXPECT_EQ(a.t_last, b.t_last);
  EXPECT_EQ(a.timestamps, b.timestamps);
  EXPECT_EQ(a.dwell_time, b.dwell_time);
  EXPECT_EQ(a.time_major.times, b.time_major.times);
  EXPECT_EQ(a.time_major.step_heads, b.time_major.step_heads);
  EXPECT_EQ(a.time_major.tail, b.time_major.tail);
  EXPECT_EQ(a.time_major.head, b.time_major.head);
  EXPECT_EQ(a.time_major.vertex_offsets, b.time_major.vertex_offsets);
  EXPECT_EQ(a.time_major.with_in_edges, b.time_major.with_in_edges);
  EXPECT_EQ(a.time_major.has_in_edge, b.time_major.has_in_edge);
}

void expect_same_steps(const StepLayout& a, const StepLayout& b) {
  EXPECT_EQ(a.vertex_begin, b.vertex_begin);
  EXPECT_EQ(a.tail_begin, b.tail_begin);
  EXPECT_EQ(a.vertex, b.vertex);
  EXPECT_EQ(a.edge_begin, b.edge_begin);
  EXPECT_EQ(a.head, b.head);
  EXPECT_EQ(a.cost, b.cost);
  EXPECT_EQ(a.constant_cost, b.constant_cost);
  EXPECT_EQ(a.chain, b.chain);
  EXPECT_EQ(a.max_vertices, b.max_vertices);
}

TEST(GraphFromEdges, SameAsTheReaderOnRandomGraphs) {
  std::mt19937 rng(27);
  // Weights that fail some criteria's costs: negative, and large with
  // weights of the linear combination that overflow.
  Weights weights;
  weights.c_foremost = 1;
  weights.c_weight = 3;
  weights.c_hopcount = 2;
  weights.c_fastest = 1;
  for (int round = 0; round < 200; ++round) {
    const int V = 1 + static_cast<int>(rng() % 12);
    const int original_V = 1 + static_cast<int>(rng() % static_cast<unsigned>(V));
    const int E = 1 + static_cast<int>(rng() % 40);
    EdgesBySteps edges;
    std::string file = std::to_string(V) + " " + std::to_string(E) + " " +
                       std::to_string(original_V) + "\n";
    int t = -5 + static_cast<int>(rng() % 10);
    for (int k = 0; k < E; ++k) {
      t += static_cast<int>(rng() % 3 == 0);
      const int u = static_cast<int>(rng() % static_cast<unsigned>(V));
      const int v = static_cast<int>(rng() % static_cast<unsigned>(V));
      const int w = rng() % 50 == 0 ? 1000000000 : static_cast<int>(rng() % 7) - (round % 4 == 0);
      edges.add(u, v, t, w);
      file += std::to_string(u) + " " + std::to_string(v) + " " + std::to_string(t) + " " +
              std::to_string(w) + "\n";
    }
    const std::string path = testutil::write_file("edges.txt", file);
    Graph built;
    build_graph(built, V, original_V, edges);
    SCOPED_TRACE("round " + std::to_string(round) + ":\n" + file);
    // The reader keeps the same edges instead of per-tail lists when asked.
    Graph kept;
    EdgesBySteps from_file;
    kept.read_input(path, false, false, CostPlan{}, &from_file);
    EXPECT_TRUE(kept.out_edges.edges.empty());
    EXPECT_EQ(from_file.step_begin, edges.step_begin);
    EXPECT_EQ(from_file.step_times, edges.step_times);
    ASSERT_EQ(from_file.edges.size(), edges.edges.size());
    for (std::size_t i = 0; i < edges.edges.size(); ++i) {
      const StepEdge& a = from_file.edges[i];
      const StepEdge& b = edges.edges[i];
      EXPECT_TRUE(a.u == b.u && a.v == b.v && a.o == b.o) << "edge " << i;
    }
    for (std::size_t k = 0; k < criteria_count; ++k) {
      const Criterion& c = criteria[k];
      SCOPED_TRACE(c.name);
      Graph read;
      read.read_input(path, false, false, CostPlan{&c, &weights});
      prepare_costs_from_edges(built, c, weights, edges);
      // The reader lays out the edges by step for the foremost criterion only.
      if (c.search == Search::foremost) expect_same_time_major(built, read);
      EXPECT_EQ(built.prepared, read.prepared);
      if (c.search == Search::label_setting) expect_same_steps(built.steps, read.steps);
      ASSERT_EQ(built.cost_error.has_value(), read.cost_error.has_value());
      if (built.cost_error) {
        EXPECT_EQ(built.cost_error->what, read.cost_error->what);
      }
      // Read keeping the edges, the error names the edge's line too.
      prepare_costs_from_edges(kept, c, weights, from_file);
      ASSERT_EQ(kept.cost_error.has_value(), read.cost_error.has_value());
      if (kept.cost_error) {
        EXPECT_EQ(kept.cost_error->message(), read.cost_error->message());
      }
    }
    if (HasFailure()) return;
  }
}

}  // namespace
