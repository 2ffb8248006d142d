#include "tools/outputs_from_run.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "util/error.h"

RunSetup run_setup(const cxxopts::ParseResult& result, const Graph& g, const Timer& readin,
                   bool linear, const Weights& weights) {
  RunSetup s;
  s.edge = result["edge"].as<std::string>();
  s.algo = result["algo"].as<std::string>();
  if (result.count("node") > 0) s.node_file = result["node"].as<std::string>();
  if (result.count("sourcefile") > 0) s.source_file = result["sourcefile"].as<std::string>();
  s.linear = linear;
  const int in_order[6] = {weights.c_foremost, weights.c_reverse,  weights.c_fastest,
                           weights.c_weight,   weights.c_hopcount, weights.c_waiting};
  std::copy(in_order, in_order + 6, s.weights);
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
  o.progress = (result["progress"].as<bool>() || isatty(2) == 1) && !result["quiet"].as<bool>();
  return o;
}

