// What the per-source and values files and the progress line need from a
// run of the lindrak command.
#pragma once

#include <cxxopts.hpp>

#include "outputs/run_outputs.h"
#include "search/criteria.h"
#include "graph/graph.h"
#include "util/timer.h"

RunSetup run_setup(const cxxopts::ParseResult& result, const Graph& g, const Timer& readin,
                   bool linear, const Weights& weights);
OutputOptions output_options(const cxxopts::ParseResult& result);
