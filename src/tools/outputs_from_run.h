// What the per-source and values files and the progress line need from a
// run of the lindrak command.
#pragma once

#include "tools/options.h"

#include "outputs/run_outputs.h"
#include "search/criteria.h"
#include "graph/graph.h"
#include "util/timer.h"

RunSetup run_setup(const ParsedOptions& result, const Graph& g, const Timer& readin,
                   bool linear, const Weights& weights);
OutputOptions output_options(const ParsedOptions& result);
