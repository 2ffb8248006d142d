// What the per-source and values files and the progress line need from a
// run of the lindrak command.
#pragma once

#include "tools/options.h"
#include "tools/sweep.h"

#include "outputs/run_outputs.h"
#include "search/criteria.h"
#include "graph/graph.h"

RunSetup run_setup(const ParsedOptions& result, const Graph& g, float readin,
                   const Combination& run, bool linear, const Weights& weights);
OutputOptions output_options(const ParsedOptions& result);
// The value of a file-name option, "" when not given; a command-line error
// when given empty, which would hide the request.
std::string file_name(const ParsedOptions& result, const char* option);
