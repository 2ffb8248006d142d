#include "tools/lindrak.h"

#include <malloc.h>

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "tools/arguments.h"
#include "tools/lindrak_options.h"
#include "tools/options.h"
#include "tools/outputs_from_run.h"
#include "tools/program.h"
#include "outputs/report.h"
#include "outputs/run_outputs.h"
#include "runs/source_runs.h"
#include "runs/threads.h"
#include "search/criteria.h"
#include "util/error.h"
#include "graph/graph.h"
#include "outputs/measurements.h"
#include "outputs/statistics.h"
#include "search/workspace.h"
#include "util/output.h"
#include "util/timer.h"

namespace {

void print_report(const Graph& g, const Measurements& m, const std::string& edge,
                  const std::string& algo, int beta, const Timer& readin, bool backtracking) {
  RunReport r;
  r.edge = edge;
  r.algo = algo;
  r.V = g.V;
  r.E = g.dynamic_E;
  r.t_start = g.t_start;
  r.t_last = g.t_last;
  r.steps = g.timestamps.size();
  r.beta = beta;
  r.readin = readin.GetRuntime();
  r.sources = g.sources.size();
  r.visited = summarize(m.visited);
  r.search_time = summarize(m.run_time);
  r.backtracking = backtracking;
  if (backtracking) {
    r.cycles = summarize(m.cycles);
    r.walk_time = summarize(m.walk_times);
  }
  print_report(std::cout, r);
}

// The criterion -a or --linear chose; nullptr for the default "algo1",
// which runs none and reports the untouched values.
const Criterion* chosen_criterion(const std::string& algo, bool linear) {
  if (linear) return &linear_criterion();
  const Criterion* c = find_criterion(algo);
  if (c == nullptr && algo != "algo1")
    throw command_line_error("unknown criterion '" + algo + "'; the criteria are " +
                             criterion_names());
  return c;
}

int run(int argc, char** argv) {
  const ParsedOptions result =
      parse_options("lindrak", lindrak_options(), OptionRules{true, {}}, argc, argv);
  const unsigned threads = thread_count(result.int32("threads"));

  if (result.none_recognised()) {
    std::cout << "Run ./lindrak --help for a documentation." << std::endl;
    return 0;
  }
  if (result.flag("help")) {
    print_help();
    return 0;
  }
  int beta = infinity;
  if (result.given("beta")) beta = result.int32("beta");
  if (!result.given("edge")) {
    std::cout << "No input file detected! Run ./lindrak -e edgefile." << std::endl;
    return 0;
  }
  const std::string edge = result.text("edge");
  if (result.given("createList")) {
    std::vector<char> writable(edge.begin(), edge.end());
    writable.push_back('\0');
    std::cerr << create_list(writable.data(), result.int32("createList")) << std::endl;
    return 0;
  }

  check_report_path(edge);
  const OutputOptions outputs_wanted = output_options(result);
  const std::string algo = result.text("algo");
  const bool linear = result.given("linear");
  const Criterion* criterion = chosen_criterion(algo, linear);
  // The six weights of the linear combination, in the order it takes them.
  Weights weights;
  int* const c[6] = {&weights.c_foremost, &weights.c_reverse,  &weights.c_fastest,
                     &weights.c_weight,   &weights.c_hopcount, &weights.c_waiting};
  const char* const weight_names[6] = {"foremost", "reverse", "fastest",
                                       "weight",   "hopcount", "waiting"};
  for (int k = 0; k < 6; ++k) *c[k] = result.int32(weight_names[k]);

  const bool backtracking = result.flag("backtracking");
  const bool print = result.flag("print");
  Graph g;
  Timer readin;
  readin.start();
  g.read_input(edge, false, backtracking, CostPlan{criterion, &weights});
  if (result.given("node"))
    g.dwell_for_file(result.text("node"));
  else
    g.dwell_for_number(beta);
  readin.stop();

  if (result.given("sourcefile")) {
    g.initial_file_query(result.text("sourcefile"));
  } else if (result.given("numsource")) {
    g.initial_query(result.int32("numsource"));
  } else {
    const int source = result.int32("source");
    if (source < 0 || source >= g.V)
      throw input_error("", 0,
                        "source " + std::to_string(source) + " is outside the vertices 0 to " +
                            std::to_string(g.V - 1));
    g.sources.push_back(source);
  }

  if (criterion != nullptr) check_costs(g, *criterion, weights);
  SourceRunSettings settings;
  settings.criterion = criterion;
  settings.weights = weights;
  settings.print = print;
  settings.backtracking = backtracking;
  settings.threads = threads;
  settings.text_out = &std::cout;
  Measurements m;
  RunOutputs outputs(run_setup(result, g, readin, linear, weights), outputs_wanted);
  settings.keep_values = !outputs_wanted.values.empty();
  // The one place a finished source arrives, once per source and in source
  // order whatever the number of threads: its text goes to standard output,
  // its results to the output files and the progress line, and its
  // measurements join the report's.
  auto source_finished = [&](std::size_t index, SourceOutput& o) {
    std::cout << o.text;
    outputs.source_done(index, o.result, o.values);
    m.add(o.result, backtracking);
    check_standard_output();
  };
  run_sources(g, settings, source_finished);
  outputs.finish();
  if (result.flag("header")) std::cout << report_header(backtracking) << '\n';
  print_report(g, m, edge, algo, beta, readin, backtracking);
  return 0;
}

}  // namespace

int lindrak_main(int argc, char** argv) {
  // Every large array in a mapping of its own, as on a fresh heap: once the
  // reader frees its file-order buffer, the C library would otherwise raise
  // its threshold and pack the run's per-vertex arrays into the heap, where
  // the searches' random accesses run measurably slower.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  return run_program("lindrak", argc, argv, run);
}
