// Runs of many foremost sources in batches: each batch of sources streams
// the edges once (search/foremost_batch.h), and its sources are handed to
// the caller one by one in source order, as run_sources hands them.
#pragma once

#include <cstddef>

#include "graph/graph.h"
#include "runs/source_runs.h"
#include "util/tuning.h"

constexpr std::size_t batch_width = tuning::batch_width;
// Where every source's values are kept (--print, --values), a batch holds
// them all at once until it is written: batches are cut so that those of
// one batch stay within this.
constexpr std::size_t batch_value_bytes = std::size_t{64} << 20;

// Whether the run's sources go in batches: several sources of the foremost
// criterion without walk records and of the default walks (not strict, no
// window), where the batched search applies.
bool runs_in_batches(const Graph& g, const SourceRunSettings& settings);

// Runs g.sources[begin .. end) in batches, on the settings' threads (each
// takes whole batches), calling `finished` once per source in source order
// with its index in g.sources. A source's search time is an equal share of
// its batch's measured time.
void run_source_batches(const Graph& g, const SourceRunSettings& settings, const SourceFinished& finished,
                        std::size_t begin, std::size_t end);

// Sources per batch: the settings' width (the widest by default), fewer
// where every source's values are kept.
std::size_t sources_per_batch(const Graph& g, const SourceRunSettings& settings);
