#include "driver/driver.h"

#include <cxxopts.hpp>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "graph/error.h"
#include "graph/graph.h"
#include "graph/walks.h"
#include "util/timer.h"

namespace {

const char* const int_options[] = {"beta",    "source",  "numsource", "createList",
                                   "foremost", "reverse", "fastest",   "weight",
                                   "hopcount", "waiting"};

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
       cxxopts::value<bool>()->default_value("false")->implicit_value("true"));
  return options;
}

// True when `text`, as the parser reads an integer (decimal, or hexadecimal
// after "0x"), lies in the 32-bit signed range.
bool fits_32_bits(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  unsigned base = 10;
  if (text.size() >= i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  const unsigned long long limit = negative ? 2147483648ULL : 2147483647ULL;
  unsigned long long magnitude = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return false;
  }
  return true;
}

// The parser silently wraps some integers beyond 32 bits; reject them here.
void check_int_ranges(const cxxopts::ParseResult& result) {
  // arguments() holds what was given on the command line, under long names: "-b 5" appears as
  // "beta", and untouched defaults do not appear. As an example, 4294967297 is 2^32 + 1 and would
  // wrap to 1, so it is refused here.
  for (const cxxopts::KeyValue& kv : result.arguments()) {
    for (const char* name : int_options) {
      if (kv.key() == name && !fits_32_bits(kv.value()))
        throw command_line_error("Argument '" + kv.value() + "' for option '--" + name +
                                 "' is not a 32-bit integer");
    }
  }
}

void print_optimum_values(const Graph& g) {
  for (int i = 0; i < g.original_V; ++i)
    std::cout << "i: " << i << " opt: " << g.arr_time[i] << '\n';
}

// Buffers of the walk rebuilds, kept from one source to the next.
struct WalkRebuild {
  walks::CycleCounter counter;
  std::vector<int> targets;     // reached vertices but the source
  std::vector<int> with_walk;   // those of them that pathing gives a walk
  std::string text;             // printed walks not yet written
};

// Written in pieces of about this many bytes.
constexpr std::size_t walk_text_chunk = 1 << 16;

// Rebuilds, times and prints a walk to every reached vertex, one by one.
int print_walks(Graph& g, int source, WalkRebuild& w, Timer& t,
                std::vector<double>& pathruntime) {
  int num_cycle = 0;
  for (int j : w.targets) {
    t.start();
    g.pathing(j, source);
    walks::append_path(w.text, g.path);
    if (w.text.size() >= walk_text_chunk) {
      std::cout.write(w.text.data(), static_cast<std::streamsize>(w.text.size()));
      w.text.clear();
    }
    t.stop();
    pathruntime.push_back(t.GetRuntime());
    if (g.cycle != 0) ++num_cycle;
  }
  g.cycle = 0;
  std::cout.write(w.text.data(), static_cast<std::streamsize>(w.text.size()));
  w.text.clear();
  return num_cycle;
}

// Counts the reached vertices whose rebuilt walk has a cycle, in one pass
// over the records instead of a rebuild per walk. The pass is timed as a
// whole; each walk gets an equal share, so the report still has one time
// per walk.
int count_cycle_walks(Graph& g, int source, WalkRebuild& w, Timer& t,
                      std::vector<double>& pathruntime) {
  t.start();
  w.with_walk.clear();
  for (int j : w.targets)
    if (g.f_time[static_cast<std::size_t>(j)] != infinity) w.with_walk.push_back(j);
  const int num_cycle = w.counter.count(g.predecessor, g.backtracking_opt, w.with_walk, source, g.V);
  t.stop();
  const double share = t.GetRuntime() / static_cast<double>(w.targets.size());
  pathruntime.insert(pathruntime.end(), w.targets.size(), share);
  return num_cycle;
}

// The walks of one source: printed, or only their cycles counted.
void rebuild_walks(Graph& g, int source, bool print, WalkRebuild& w, Timer& t,
                   std::vector<double>& pathruntime) {
  w.targets.clear();
  for (int j = 0; j < g.original_V; ++j)
    if (j != source && !is_unreached(g.arr_time[static_cast<std::size_t>(j)])) w.targets.push_back(j);
  int num_cycle = 0;
  if (print)
    num_cycle = print_walks(g, source, w, t, pathruntime);
  else if (!w.targets.empty())
    num_cycle = count_cycle_walks(g, source, w, t, pathruntime);
  g.cycles.push_back(num_cycle);
}

template <typename T>
void field(const T& value) {
  std::cout << value << ',' << std::flush;
}

void print_report(Graph& g, const std::string& edge, const std::string& algo, int beta,
                  const Timer& readin, bool backtracking, const std::vector<double>& pathruntime) {
  field(edge);
  field(algo);
  field(g.V);
  field(g.dynamic_E);
  field(static_cast<float>(g.dynamic_E) / static_cast<float>(g.V));
  field(g.t_start);
  field(g.t_last);
  field(g.timestamps.size());
  field(beta);
  field(readin.GetRuntime());
  field(g.sources.size());
  g.boxplot(g.visited);
  g.boxplot(g.run_time);
  field(backtracking ? 1 : 0);
  if (backtracking) {
    g.boxplot(g.cycles);
    g.boxplot(pathruntime);
  }
  std::cout << ',' << std::endl;
}

int run(int argc, char** argv) {
  cxxopts::Options options = build_options();
  cxxopts::ParseResult result = options.parse(argc, argv);
  check_int_ranges(result);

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
    create_list(writable.data(), result["createList"].as<int>());
    return 0;
  }

  const bool backtracking = result["backtracking"].as<bool>();
  const bool print = result["print"].as<bool>();
  Graph g(1);
  Timer readin;
  readin.start();
  g.read_input(edge, false, backtracking);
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

  const std::string algo = result["algo"].as<std::string>();
  const bool linear = result.count("linear") > 0;
  Timer t;
  std::vector<double> pathruntime;
  WalkRebuild walk_rebuild;
  // The six weights of the linear combination, in the order it takes them.
  int c[6] = {};
  const char* const weight_names[6] = {"foremost", "reverse", "fastest",
                                       "weight",   "hopcount", "waiting"};
  for (int k = 0; k < 6; ++k) c[k] = result[weight_names[k]].as<int>();
  if (linear)
    g.check_linear_costs(c[0], c[1], c[2], c[3], c[4], c[5]);
  else
    g.check_costs(algo);
  for (int source : g.sources) {
    if (linear)
      g.run_algo_linear_combination(source, c[0], c[1], c[2], c[3], c[4], c[5]);
    else
      g.run_algo(algo, source);
    if (print) print_optimum_values(g);
    if (backtracking) rebuild_walks(g, source, print, walk_rebuild, t, pathruntime);
  }
  print_report(g, edge, algo, beta, readin, backtracking, pathruntime);
  return 0;
}

int fail(const std::string& message, int status) {
  std::cout << std::flush;
  std::cerr << "lindrak: error: " << message << std::endl;
  return status;
}

}  // namespace

int lindrak_main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  try {
    return run(argc, argv);
  } catch (const Error& e) {
    return fail(e.message(), e.status);
  } catch (const cxxopts::exceptions::exception& e) {
    return fail(e.what(), Error::bad_command_line);
  } catch (const std::bad_alloc&) {
    return fail("out of memory", Error::bad_input);
  }
}
