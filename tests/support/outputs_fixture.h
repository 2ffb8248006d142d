// Shared by the tests of the per-source and values files, the progress line
// and lindrak-merge: random graph files and CSV reading.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace outputs {

// An edge file of `V` vertices, the last `aux` of them auxiliary, with `E`
// edges at times 0..T-1 and weights 0..9, sorted by time.
std::string random_edge_file(std::mt19937& rng, int V, int E, int T, int aux = 0);
// `n` sources below V, one per line.
std::string random_sources(std::mt19937& rng, int V, int n);

using Table = std::vector<std::vector<std::string>>;
// Every record of a CSV file, the header first.
Table read_csv(const std::string& path);
// The column of `table` named `name`, header excluded.
std::vector<std::string> column(const Table& table, const std::string& name);

// A number as the report line prints it.
std::string as_report(double x);
// The report's six-statistics text of `values` ("a,b,c,d,e,f,").
std::string report_summary(const std::vector<double>& values);
// Report fields `first`..`last` (1-based) joined with commas, each followed by one.
std::string fields(const std::string& report_line, int first, int last);
// The last line of `out`: the report line.
std::string report_line(const std::string& out);

}  // namespace outputs
