#include "driver/outputs_from_run.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "graph/error.h"

Marks marks(const Graph& g, const std::vector<double>& pathruntime) {
  return {g.run_time.size(), pathruntime.size()};
}

SourceResult result_since(const Marks& m, const Graph& g, const std::vector<double>& pathruntime,
                          std::size_t index, int source) {
  SourceResult r;
  r.index = index;
  r.source = source;
  r.visited = static_cast<int>(g.visited.back());
  if (g.run_time.size() > m.run_time) r.search_time = static_cast<float>(g.run_time.back());
  if (g.backtracking && !g.cycles.empty()) r.cycles = static_cast<int>(g.cycles.back());
  for (std::size_t k = m.walks; k < pathruntime.size(); ++k) {
    const float w = static_cast<float>(pathruntime[k]);
    r.walk_min = k == m.walks ? w : std::min(r.walk_min, w);
    r.walk_max = k == m.walks ? w : std::max(r.walk_max, w);
    r.walk_total += pathruntime[k];
  }
  r.walks = pathruntime.size() - m.walks;
  return r;
}

RunSetup run_setup(const cxxopts::ParseResult& result, const Graph& g, const Timer& readin,
                   bool linear, const int (&weights)[6]) {
  RunSetup s;
  s.edge = result["edge"].as<std::string>();
  s.algo = result["algo"].as<std::string>();
  if (result.count("node") > 0) s.node_file = result["node"].as<std::string>();
  if (result.count("sourcefile") > 0) s.source_file = result["sourcefile"].as<std::string>();
  s.linear = linear;
  std::copy(weights, weights + 6, s.weights);
  s.beta = result.count("beta") > 0 ? result["beta"].as<int>() : infinity;
  s.backtracking = result["backtracking"].as<bool>();
  s.V = g.V;
  s.E = g.dynamic_E;
  s.original_V = g.original_V;
  s.t_start = g.t_start;
  s.t_last = g.t_last;
  s.steps = g.timestamps.size();
  s.readin = readin.GetRuntime();
  s.sources = g.sources.size();
  return s;
}

namespace {
// An empty name would mean no file and hide the request.
std::string file_name(const cxxopts::ParseResult& result, const char* option) {
  if (result.count(option) == 0) return "";
  std::string name = result[option].as<std::string>();
  if (name.empty())
    throw command_line_error(std::string("option '--") + option + "' needs a file name");
  return name;
}
}  // namespace

OutputOptions output_options(const cxxopts::ParseResult& result) {
  OutputOptions o;
  o.per_source = file_name(result, "per-source");
  o.values = file_name(result, "values");
  // --quiet wins over both --progress and a terminal on standard error.
  o.progress = (result["progress"].as<bool>() || isatty(2) == 1) && !result["quiet"].as<bool>();
  return o;
}

