// The runs one lindrak command asks for: every criterion of -a (or the
// linear combination) with every dwell bound of -b, criterion by criterion,
// each criterion's bounds in the order given.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "search/criteria.h"
#include "tools/options.h"

struct Combination {
  const Criterion* criterion;  // nullptr for "algo1", which runs no search
  std::string algo;            // the report's algo field: -a's entry, or its text with --linear
  std::string name;            // -a's entry, or "linear"
  int beta;
};

struct Sweep {
  std::vector<Combination> runs;  // in run order
  bool linear = false;
  // Whether it runs more than one criterion; the graph is then read without
  // preparing the costs of any, and prepared for each in turn.
  bool several_criteria() const;
  std::size_t size() const { return runs.size(); }
};

// The sweep of the command line; a command-line error for an unknown or
// repeated criterion, a repeated bound, "algo1" in a list, or a list with
// --linear.
Sweep sweep_from(const ParsedOptions& options);

// "Sweep: fastest, beta 3600", the line before a run's --print output when
// a sweep runs more than one.
std::string combination_line(const Combination& c);
