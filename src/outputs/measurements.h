// The figures of a whole run: per-source results collected in source order,
// and their summary statistics as the report line prints them.
#pragma once

#include <vector>

#include "search/workspace.h"

// Prints min, max, median, first and third quartile and mean of `values`,
// each followed by a comma; six empty fields for no values.
void boxplot(std::vector<double> values);

// What the report line summarises, collected from the per-source results.
struct Measurements {
  std::vector<double> visited;   // per source
  std::vector<double> run_time;  // per source that ran a criterion
  std::vector<double> cycles;    // per source, with -p
  RepeatedValues walk_times;  // per rebuilt walk, with -p

  void add(const SourceResult& r, bool backtracking) {
    visited.push_back(r.visited);
    if (r.ran) run_time.push_back(r.run_time);
    if (backtracking) {
      cycles.push_back(r.cycles);
      walk_times.add(r.walk_times);
    }
  }
};
