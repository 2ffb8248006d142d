// The graph behind a lindrak.Graph: the library's Graph, read or built once,
// and what a search sets on it. A search prepares the edge costs of its
// criterion, the dwell bounds and the sources in the Graph itself, so the
// searches of one graph take turns (threads= runs sources side by side).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "graph/from_edges.h"
#include "graph/graph.h"
#include "search/criteria.h"

struct GraphHandle {
  Graph graph;
  std::string name;  // the file read, or empty for arrays
  std::mutex turn;   // held by the search that owns the settings below

  // The edges in time order (for an edge file, file order), which each
  // criterion's costs are prepared from.
  EdgesBySteps edges;

  // Whose edge costs graph.steps and the per-tail lists hold, so that
  // searches of one criterion prepare them once.
  const Criterion* costs_of = nullptr;
  Weights costs_weights;
  // graph.record_begin is counted (once, for every search with walks).
  bool records_counted = false;

  // Prepares the costs of `c` unless they are prepared already.
  void prepare(const Criterion& c, const Weights& w);
};

using GraphPointer = std::unique_ptr<GraphHandle>;
