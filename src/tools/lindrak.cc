#include "tools/lindrak.h"

#include <malloc.h>

#include <cxxopts.hpp>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "tools/arguments.h"
#include "tools/outputs_from_run.h"
#include "tools/program.h"
#include "outputs/report.h"
#include "outputs/run_outputs.h"
#include "runs/source_runs.h"
#include "runs/threads.h"
#include "search/criteria.h"
#include "util/error.h"
#include "graph/graph.h"
#include "io/lexer.h"
#include "outputs/measurements.h"
#include "outputs/statistics.h"
#include "search/workspace.h"
#include "util/output.h"
#include "util/timer.h"

namespace {

const char* const int_options[] = {"beta",    "source",  "numsource", "createList",
                                   "foremost", "reverse", "fastest",   "weight",
                                   "hopcount", "waiting", "threads"};

cxxopts::Options build_options() {
  cxxopts::Options options("MyProgram", "One line description of MyProgram");
  options.allow_unrecognised_options();
  options.add_options()
      ("b,beta", "Number to indicate the dwell time of all vertices",
       cxxopts::value<int>()->default_value("2147483647"))
      ("h,help", "Use the help list",
       cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
      ("p,backtracking", "Enable pathing for the graph",
       cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
      ("e,edge", "File containing all edges of a graph", cxxopts::value<std::string>())
      ("n,node", "File containing all dwell times of a graph", cxxopts::value<std::string>())
      ("f,sourcefile", "File containing a set of sources for a graph",
       cxxopts::value<std::string>())
      ("s,source", "Source node of the graph", cxxopts::value<int>()->default_value("0"))
      ("numsource", "Random number of sources", cxxopts::value<int>())
      ("a,algo", "String containing the flag of the algorithm to use.",
       cxxopts::value<std::string>()->default_value("algo1"))
      ("createList", "Create a list of sources.", cxxopts::value<int>())
      ("l,linear", "Linear Combination",
       cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
      ("u,foremost", "Weight Foremost", cxxopts::value<int>()->default_value("1"))
      ("v,reverse", "Weight Reverse-Foremost", cxxopts::value<int>()->default_value("1"))
      ("w,fastest", "Weight Fastest", cxxopts::value<int>()->default_value("1"))
      ("x,weight", "Weight Weight", cxxopts::value<int>()->default_value("1"))
      ("y,hopcount", "Weight Hopcount", cxxopts::value<int>()->default_value("1"))
      ("z,waiting", "Weight Waiting", cxxopts::value<int>()->default_value("1"))
      ("print", "Prints optimum values of algorithm as output [Scales badly]",
       cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
      ("per-source", "CSV file with one row per source", cxxopts::value<std::string>())
      ("values", "CSV file with every source's value of every vertex",
       cxxopts::value<std::string>())
      ("header", "Print a line naming the report's fields before it",
       cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
      ("progress", "Show progress on standard error even when it is no terminal",
       cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
      ("quiet", "Never show progress",
       cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
      ("j,threads", "Number of sources run at once, 0 for one per core",
       cxxopts::value<int>()->default_value("1"));
  return options;
}

// True when `text`, as the parser reads an integer (decimal, or hexadecimal
// after "0x"), lies in the 32-bit signed range.
bool fits_32_bits(const std::string& text) {
  std::int64_t value = 0;
  return lex_integer(text.data(), text.size(), int32_min, int32_max, value, true) ==
         IntegerLexer::ok;
}

// The parser silently wraps some integers beyond 32 bits; reject them here.
void check_int_ranges(const cxxopts::ParseResult& result) {
  for (const cxxopts::KeyValue& kv : result.arguments()) {
    for (const char* name : int_options) {
      if (kv.key() == name && !fits_32_bits(kv.value()))
        throw command_line_error("Argument '" + kv.value() + "' for option '--" + name +
                                 "' is not a 32-bit integer");
    }
  }
}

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
  cxxopts::Options options = build_options();
  cxxopts::ParseResult result = options.parse(argc, argv);
  check_int_ranges(result);
  const unsigned threads = thread_count(result["threads"].as<int>());

  if (result.arguments().empty()) {
    std::cout << "Run ./lindrak --help for a documentation." << std::endl;
    return 0;
  }
  if (result["help"].as<bool>()) {
    print_help();
    return 0;
  }
  int beta = infinity;
  if (result.count("beta") > 0) beta = result["beta"].as<int>();
  if (result.count("edge") == 0) {
    std::cout << "No input file detected! Run ./lindrak -e edgefile." << std::endl;
    return 0;
  }
  const std::string edge = result["edge"].as<std::string>();
  if (result.count("createList") > 0) {
    std::vector<char> writable(edge.begin(), edge.end());
    writable.push_back('\0');
    std::cerr << create_list(writable.data(), result["createList"].as<int>()) << std::endl;
    return 0;
  }

  check_report_path(edge);
  const OutputOptions outputs_wanted = output_options(result);
  const std::string algo = result["algo"].as<std::string>();
  const bool linear = result.count("linear") > 0;
  const Criterion* criterion = chosen_criterion(algo, linear);
  // The six weights of the linear combination, in the order it takes them.
  Weights weights;
  int* const c[6] = {&weights.c_foremost, &weights.c_reverse,  &weights.c_fastest,
                     &weights.c_weight,   &weights.c_hopcount, &weights.c_waiting};
  const char* const weight_names[6] = {"foremost", "reverse", "fastest",
                                       "weight",   "hopcount", "waiting"};
  for (int k = 0; k < 6; ++k) *c[k] = result[weight_names[k]].as<int>();

  const bool backtracking = result["backtracking"].as<bool>();
  const bool print = result["print"].as<bool>();
  Graph g;
  Timer readin;
  readin.start();
  g.read_input(edge, false, backtracking, CostPlan{criterion, &weights});
  if (result.count("node") > 0)
    g.dwell_for_file(result["node"].as<std::string>());
  else
    g.dwell_for_number(beta);
  readin.stop();

  if (result.count("sourcefile") > 0) {
    g.initial_file_query(result["sourcefile"].as<std::string>());
  } else if (result.count("numsource") > 0) {
    g.initial_query(result["numsource"].as<int>());
  } else {
    const int source = result["source"].as<int>();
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
  if (result["header"].as<bool>()) std::cout << report_header(backtracking) << '\n';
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
