// Graph.search: every source of one criterion run by the library's source
// runs (the engine of lindrak -j), the values written straight into numpy
// arrays, the walks rebuilt on the thread that ran each source.
#pragma once

#include <pybind11/numpy.h>

#include <string>

#include "python/graph_handle.h"
#include "search/walk_model.h"

struct SearchRequest {
  std::string criterion;  // a name of -a, or "linear"
  Weights weights;        // for "linear"
  pybind11::array_t<int, pybind11::array::c_style> sources;  // checked: 0 .. V-1
  // None (no bound), an int for every input vertex (auxiliary ones stay
  // unbounded), or an int64 array of one bound per vertex.
  pybind11::object dwell;
  unsigned threads = 1;
  bool walks = false;
  WalkModel model;  // strict walks, a time window
};

// A dict of values, reached, visited, search_seconds and, with walks, walks:
// per source a dict of target -> (k, 3) int64 array of (tail, head, time).
pybind11::dict search(GraphHandle& graph, const SearchRequest& request);
