// What an import read, told on standard error at its end: a wrong column
// order or times before 0 give an edge list that looks fine but makes
// every run meaningless, and these figures show it at a glance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/import_parse.h"

struct ImportSummary {
  std::int64_t vertices = 0;
  std::int64_t edges = 0;  // as written (both directions with --symmetric)
  std::int64_t distinct_times = 0;
  std::int64_t t_first = 0, t_last = 0;  // as written
  std::int32_t w_min = 0, w_max = 0;
  // Among the edges read:
  std::int64_t self_loops = 0;
  std::int64_t repeated = 0;        // same tail, head and time as an earlier edge
  std::int64_t before_zero = 0;     // written at a time below 0
};

// `order` is edges.time_order().
ImportSummary summarize(const EdgeImporter& edges, const std::vector<std::uint64_t>& order);

// "403 vertices, 1,234 edges, 56 distinct times from 0 to 99, ..."
std::string summary_text(const ImportSummary& s);

// The warnings the import deserves: times before 0, which lindrak's
// label-setting criteria leave out, and columns that look swapped.
std::vector<std::string> import_warnings(const ImportSummary& s, const EdgeImporter& edges);
