// Graphs from files: lindrak.read_edges (the edge-list reader of lindrak -e)
// and lindrak.import_file (lindrak-import's library, laid out in memory).
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "python/graph_handle.h"

GraphPointer read_edge_file(const std::string& path);

// The import's settings, as lindrak-import's options name them.
struct ImportSettings {
  std::string format = "snap";
  std::string columns;    // empty: the format's own
  std::string delimiter;  // empty: the format's own
  std::string member;     // empty: a single file
  bool header = false;
  bool symmetric = false;
  bool weights_one = false;
  bool rebase_time = false;
  std::string float_times = "error";
};

// The graph and, per vertex, its token in the input (a tuple of str).
pybind11::tuple import_file(const std::string& path, const ImportSettings& settings);
