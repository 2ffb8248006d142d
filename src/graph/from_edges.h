// A graph from edges already in memory, for callers that have them as
// arrays instead of an edge file (the Python module, the importer's edges).
#pragma once

#include <cstddef>
#include <vector>

#include "graph/graph.h"

// Edges in time order, grouped by step: step s holds edges[step_begin[s] ..
// step_begin[s+1]) at time step_times[s], each edge's weight in `o`.
struct EdgesBySteps {
  std::vector<StepEdge> edges;
  std::vector<std::size_t> step_begin{0};
  std::vector<int> step_times;

  // Notes that edge k, the one after those noted so far, is at time t,
  // which must not be earlier than the last one: for callers that fill
  // `edges` themselves.
  void note_time(std::size_t k, int t) {
    if (step_times.empty() || t != step_times.back()) {
      if (!step_times.empty()) step_begin.push_back(k);
      step_times.push_back(t);
    }
  }
  // Appends an edge at time t, which must not be earlier than the last one.
  void add(int u, int v, int t, int w) {
    note_time(edges.size(), t);
    edges.push_back(StepEdge{u, v, w});
  }
};

// Fills `g` as the edge-list reader does without a cost plan: the per-tail
// lists and the edges by step, times stored as given, every dwell bound 0,
// no sources. The edges must be valid as the reader would check them:
// vertices in 0 .. V-1, 1 to 2^31-1 edges, times ascending by step and
// below `infinity`; 0 <= original_V <= V.
void build_graph(Graph& g, int V, int original_V, const EdgesBySteps& edges);

// The same in two parts, for a caller that keeps the edges until a
// label-setting criterion needs the per-tail lists (Graph::prepare_costs
// reads them; the foremost search does not): everything but the per-tail
// lists, then those lists from the same edges.
void build_graph_without_tail_lists(Graph& g, int V, int original_V, const EdgesBySteps& edges);
void add_tail_lists(Graph& g, const EdgesBySteps& edges);
