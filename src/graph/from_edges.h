// A graph from edges already in memory, for callers that have them as
// arrays instead of an edge file (the Python module, the importer's edges).
#pragma once

#include <cstddef>
#include <vector>

#include "graph/graph.h"
#include "search/criteria.h"

// Edges in time order, grouped by step: step s holds edges[step_begin[s] ..
// step_begin[s+1]) (the last step up to the end) at time step_times[s],
// each edge's weight in `o`.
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
  std::size_t step_end(std::size_t s) const {
    return s + 1 < step_begin.size() ? step_begin[s + 1] : edges.size();
  }
};

// Fills `g` as the edge-list reader does with the foremost criterion's
// plan: the edges by step, times stored as given, every dwell bound 0, no
// sources, no costs prepared. The caller keeps `edges` for
// prepare_costs_from_edges. The edges must be valid as the reader would
// check them: vertices in 0 .. V-1, 1 to 2^31-1 edges, times ascending by
// step and below `infinity`; 0 <= original_V <= V.
void build_graph(Graph& g, int V, int original_V, const EdgesBySteps& edges);

// Prepares the edge costs of `c` on a graph that build_graph made from
// `edges` (or that the reader read keeping `edges`), as the reader does
// with that criterion's plan: the step layout with the costs, and the first
// edge in the edges' order whose cost fails the check (Graph::cost_error,
// with its line in the edge file when there is one). In place of
// Graph::prepare_costs, which reads per-tail lists such a graph does not
// have.
void prepare_costs_from_edges(Graph& g, const Criterion& c, const Weights& weights,
                              const EdgesBySteps& edges);
