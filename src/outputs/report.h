// The run report line that ends every run, and the header line naming its
// fields. Shared by lindrak and lindrak-merge so that both print it alike.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "outputs/statistics.h"

struct RunReport {
  std::string edge;  // the edge file as given
  std::string algo;  // the --algo text
  int V = 0;
  int E = 0;
  int t_start = 0;
  int t_last = 0;
  std::size_t steps = 0;
  int beta = 0;
  double readin = 0.0;  // seconds
  std::size_t sources = 0;
  Summary visited;
  Summary search_time;
  bool backtracking = false;
  Summary cycles;     // with backtracking only
  Summary walk_time;  // with backtracking only
};

void print_report(std::ostream& out, const RunReport& r);

// The names of the report line's fields, with its trailing commas.
std::string report_header(bool backtracking);
