#include "tools/outputs_from_run.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "util/error.h"

RunSetup run_setup(const ParsedOptions& result, const Graph& g, float readin,
                   const Combination& run, bool linear, const Weights& weights) {
  RunSetup s;
  s.edge = result.text("edge");
  s.algo = run.algo;
  if (result.given("node")) s.node_file = result.text("node");
  if (result.given("sourcefile")) s.source_file = result.text("sourcefile");
  s.linear = linear;
  const int in_order[6] = {weights.c_foremost, weights.c_reverse,  weights.c_fastest,
                           weights.c_weight,   weights.c_hopcount, weights.c_waiting};
  std::copy(in_order, in_order + 6, s.weights);
  s.beta = run.beta;
  s.backtracking = result.flag("backtracking");
  s.V = g.V;
  s.E = g.dynamic_E;
  s.original_V = g.original_V;
  s.t_start = g.t_start;
  s.t_last = g.t_last;
  s.steps = g.timestamps.size();
  s.strict = result.flag("strict");
  if (result.given("from")) s.from = std::to_string(result.int32("from"));
  if (result.given("until")) s.until = std::to_string(result.int32("until"));
  s.readin = readin;
  s.sources = g.sources.size();
  return s;
}

// An empty name would mean no file and hide the request.
std::string file_name(const ParsedOptions& result, const char* option) {
  if (!result.given(option)) return "";
  std::string name = result.text(option);
  if (name.empty())
    throw command_line_error(std::string("option '--") + option + "' needs a file name");
  return name;
}

OutputOptions output_options(const ParsedOptions& result) {
  OutputOptions o;
  o.per_source = file_name(result, "per-source");
  o.values = file_name(result, "values");
  o.walks = file_name(result, "walks");
  o.per_vertex = file_name(result, "per-vertex");
  if (result.given("resume")) {
    // The file is continued as the run's per-source file; what the
    // interrupted run wrote elsewhere cannot be continued from it (the
    // per-vertex file can: the sources done before are run again for it).
    o.resume = true;
    const std::string file = file_name(result, "resume");
    if (!o.per_source.empty() && o.per_source != file)
      throw command_line_error("--resume continues its file as the per-source file; --per-source names another");
    o.per_source = file;
    for (const char* other : {"values", "backtracking"})
      if (result.given(other))
        throw command_line_error(std::string("--resume cannot continue a run with --") + other);
  }
  o.progress = (result.flag("progress") || isatty(2) == 1) && !result.flag("quiet");
  return o;
}

