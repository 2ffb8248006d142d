// A graph built from edges in memory holds what the reader builds from the
// same edges written as an edge file, layout for layout.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "graph/from_edges.h"
#include "graph/graph.h"
#include "support/test_util.h"

namespace {

void expect_same_graph(const Graph& a, const Graph& b) {
  EXPECT_EQ(a.V, b.V);
  EXPECT_EQ(a.original_V, b.original_V);
  EXPECT_EQ(a.dynamic_E, b.dynamic_E);
  EXPECT_EQ(a.t_start, b.t_start);
  EXPECT_EQ(a.t_last, b.t_last);
  EXPECT_EQ(a.timestamps, b.timestamps);
  EXPECT_EQ(a.dwell_time, b.dwell_time);
  EXPECT_EQ(a.edge_matrix.offsets, b.edge_matrix.offsets);
  ASSERT_EQ(a.edge_matrix.edges.size(), b.edge_matrix.edges.size());
  for (std::size_t i = 0; i < a.edge_matrix.edges.size(); ++i) {
    const Edge& x = a.edge_matrix.edges[i];
    const Edge& y = b.edge_matrix.edges[i];
    EXPECT_TRUE(x.u == y.u && x.v == y.v && x.t == y.t && x.w == y.w && x.o == y.o) << "edge " << i;
  }
  EXPECT_EQ(a.time_major.times, b.time_major.times);
  EXPECT_EQ(a.time_major.step_heads, b.time_major.step_heads);
  EXPECT_EQ(a.time_major.tail, b.time_major.tail);
  EXPECT_EQ(a.time_major.head, b.time_major.head);
  EXPECT_EQ(a.time_major.vertex_offsets, b.time_major.vertex_offsets);
  EXPECT_EQ(a.time_major.with_in_edges, b.time_major.with_in_edges);
  EXPECT_EQ(a.time_major.has_in_edge, b.time_major.has_in_edge);
}

TEST(GraphFromEdges, SameAsTheReaderOnRandomGraphs) {
  std::mt19937 rng(27);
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
      const int w = static_cast<int>(rng() % 7) - 1;
      edges.add(u, v, t, w);
      file += std::to_string(u) + " " + std::to_string(v) + " " + std::to_string(t) + " " +
              std::to_string(w) + "\n";
    }
    Graph read;
    read.read_input(testutil::write_file("edges.txt", file), false, false);
    Graph built;
    build_graph(built, V, original_V, edges);
    SCOPED_TRACE("round " + std::to_string(round) + ":\n" + file);
    expect_same_graph(built, read);
    if (HasFailure()) return;
  }
}

}  // namespace
