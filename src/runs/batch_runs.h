// Runs of many foremost sources in batches: each batch of sources streams
// the edges once (search/foremost_batch.h), and its sources are handed to
// the caller one by one in source order, as run_sources hands them.
#pragma once

#include <cstddef>

#include "graph/graph.h"
#include "runs/source_runs.h"

// Sources per batch: 64 paid best on the benchmark graphs, unbounded and
// bounded (bench/README.md, "Batched foremost search").
constexpr std::size_t batch_width = 64;
// Where every source's values are kept (--print, --values), a batch holds
// them all at once until it is written: batches are cut so that those of
// one batch stay within this.
constexpr std::size_t batch_value_bytes = std::size_t{64} << 20;

// Whether the run's sources go in batches: several sources of the foremost
// criterion without walk records and of the default walks (not strict, no
// window), where the batched search applies.
bool runs_in_batches(const Graph& g, const SourceRunSettings& settings);

// Runs g.sources in batches, on the settings' threads (each takes whole
// batches), calling `finished` once per source in source order. A source's
// search time is an equal share of its batch's measured time.
void run_source_batches(const Graph& g, const SourceRunSettings& settings, const SourceFinished& finished);

// The sources of one batch: width `width`, or fewer for the last one.
std::size_t sources_per_batch(const Graph& g, const SourceRunSettings& settings);
