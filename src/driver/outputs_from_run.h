// What the per-source and values files and the progress line need from a
// run of the lindrak command: its setup and each source's measurements.
#pragma once

#include <cstddef>
#include <vector>

#include <cxxopts.hpp>

#include "driver/run_outputs.h"
#include "graph/graph.h"
#include "util/timer.h"

RunSetup run_setup(const cxxopts::ParseResult& result, const Graph& g, const Timer& readin,
                   bool linear, const int (&weights)[6]);
OutputOptions output_options(const cxxopts::ParseResult& result);

// Where the measurement lists stood before a source, so that what the source
// added can be told apart.
struct Marks {
  std::size_t run_time, walks;
};

Marks marks(const Graph& g, const std::vector<double>& pathruntime);
SourceResult result_since(const Marks& m, const Graph& g, const std::vector<double>& pathruntime,
                          std::size_t index, int source);
