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
#include "tools/source_draws.h"
#include "tools/sweep.h"
#include "outputs/report.h"
#include "outputs/resume.h"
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
                  const Combination& run, float readin, bool backtracking) {
  RunReport r;
  r.edge = edge;
  r.algo = run.algo;
  r.V = g.V;
  r.E = g.dynamic_E;
  r.t_start = g.t_start;
  r.t_last = g.t_last;
  r.steps = g.timestamps.size();
  r.beta = run.beta;
  r.readin = readin;
  r.sources = m.visited.size();  // with --resume, those of the earlier run too
  r.visited = summarize(m.visited);
  r.search_time = summarize(m.run_time);
  r.backtracking = backtracking;
  if (backtracking) {
    r.cycles = summarize(m.cycles);
    r.walk_time = summarize(m.walk_times);
  }
  print_report(std::cout, r);
}

void warn(const std::string& what) { std::cerr << "lindrak: warning: " << what << std::endl; }

// What the option table names nowhere is ignored, as it always was; a
// misspelt option would otherwise run the default without a word.
void warn_unrecognised(const ParsedOptions& o) {
  for (const std::string& word : o.unrecognised())
    warn(describe_unrecognised(printable(word)) + " ignored");
}

// The label-setting searches start at time 0 and never see an earlier
// step, as they always have: say how many edges that leaves out (of those
// from the window's start on, when --from gives one).
std::size_t edges_before_time_zero(const Graph& g, long long from) {
  std::size_t n = 0;
  if (!g.out_edges.edges.empty()) {
    for (const Edge& e : g.out_edges.edges) n += e.t < 0 && e.t >= from;
    return n;
  }
  const StepLayout& L = g.steps;
  for (std::size_t s = 0; s < L.steps() && s < g.timestamps.size() && g.timestamps[s] < 0; ++s)
    if (g.timestamps[s] >= from) n += L.edge_begin[L.tail_begin[s + 1]] - L.edge_begin[L.tail_begin[s]];
  return n;
}

// The warnings of a run about to start: no criterion, or edges a
// criterion's search leaves out; once per run, not per source.
void warn_before_runs(const Graph& g, const Sweep& sweep, const WalkModel& model) {
  if (sweep.runs.front().criterion == nullptr) {
    warn("no criterion was given (-a NAME or --linear), so no search ran; the report's visited "
         "counts are no search's results");
    return;
  }
  if (g.timestamps.empty() || g.timestamps.front() >= 0) return;
  const std::size_t before = edges_before_time_zero(g, model.from);
  if (before == 0) return;  // the window leaves them out already
  for (std::size_t k = 0; k < sweep.size(); ++k) {
    const Criterion& c = *sweep.runs[k].criterion;
    if (c.search != Search::label_setting) continue;
    if (k > 0 && sweep.runs[k - 1].criterion == &c) continue;
    warn(g.edge_file + ": " + std::to_string(before) +
         (before == 1 ? " edge before time 0 takes" : " edges before time 0 take") +
         " no part in the " + sweep.runs[k].name +
         " search, which starts at time 0 (lindrak-import --rebase-time shifts the times)");
  }
}

// How --numsource and --createList draw: --seed and --distinct; a
// command-line error where they would be ignored.
SourceDraw source_draw(const ParsedOptions& o) {
  SourceDraw draw;
  if (o.given("seed")) draw.seed = o.int32("seed");
  draw.distinct = o.flag("distinct");
  if (!draw.historic() && !o.given("numsource") && !o.given("createList"))
    throw command_line_error("--seed and --distinct draw the sources of --numsource or "
                             "--createList; neither is given");
  return draw;
}

// Options that only make sense together, checked before the graph is read.
void check_option_pairs(const ParsedOptions& o) {
  if (o.flag("all-sources"))
    for (const char* other : {"sourcefile", "numsource", "source"})
      if (o.given(other))
        throw command_line_error(std::string("--all-sources and --") + other +
                                 " both choose the sources");
  if (o.given("from") && o.given("until") && o.int32("from") > o.int32("until"))
    throw command_line_error("--from " + std::to_string(o.int32("from")) + " is later than --until " +
                             std::to_string(o.int32("until")) + ": no edge would take part");
  if (o.given("walks") && !o.flag("backtracking"))
    throw command_line_error("--walks writes the walks -p rebuilds; add -p (--backtracking)");
}

// Strict walks and the time window of the command line.
WalkModel walk_model(const ParsedOptions& o) {
  WalkModel m;
  m.strict = o.flag("strict");
  if (o.given("from")) m.from = o.int32("from");
  if (o.given("until")) m.until = o.int32("until");
  return m;
}

// The sources of the command line: --all-sources, a source file, drawn ones
// or the one --source names.
void choose_sources(Graph& g, const ParsedOptions& o, const SourceDraw& draw) {
  if (o.flag("all-sources")) {
    for (int v = 0; v < g.original_V; ++v) g.sources.push_back(v);
  } else if (o.given("sourcefile")) {
    g.initial_file_query(o.text("sourcefile"));
  } else if (o.given("numsource")) {
    if (draw.historic())
      g.initial_query(o.int32("numsource"));
    else
      g.sources = draw_sources(o.int32("numsource"), g.original_V, draw);
  } else {
    const int source = o.int32("source");
    if (source < 0 || source >= g.V)
      throw input_error("", 0,
                        "source " + std::to_string(source) + " is outside the vertices 0 to " +
                            std::to_string(g.V - 1));
    g.sources.push_back(source);
  }
}

void set_dwell(Graph& g, const ParsedOptions& o, int beta) {
  if (o.given("node"))
    g.dwell_for_file(o.text("node"));
  else
    g.dwell_for_number(beta);
}

// In a sweep over several criteria, where the graph is read without
// preparing any criterion's costs: refuses, before any run, a criterion
// whose costs fail, with the very error its own run would give. The reader
// names the first failing edge and its line while the edges are in file
// order, so the file is read again for that criterion, on this path only.
void check_sweep_costs(const Graph& g, const Criterion& c, const Weights& weights) {
  if (g.sources.empty()) return;
  const Edge* failing = nullptr;
  for (const Edge& e : g.out_edges.edges)
    if (!cost_problem(c, weights, e.t, e.w, g.t_last).empty()) {
      failing = &e;
      break;
    }
  if (failing == nullptr) return;
  Graph alone;
  alone.read_input(g.edge_file, false, false, CostPlan{&c, &weights});
  alone.sources = g.sources;
  check_costs(alone, c, weights);
  throw input_error(g.edge_file, 0, cost_problem(c, weights, failing->t, failing->w, g.t_last));
}

// The six weights of the linear combination, in the order it takes them.
Weights weights_from(const ParsedOptions& o) {
  Weights weights;
  int* const c[6] = {&weights.c_foremost, &weights.c_reverse,  &weights.c_fastest,
                     &weights.c_weight,   &weights.c_hopcount, &weights.c_waiting};
  const char* const weight_names[6] = {"foremost", "reverse", "fastest",
                                       "weight",   "hopcount", "waiting"};
  for (int k = 0; k < 6; ++k) *c[k] = o.int32(weight_names[k]);
  return weights;
}

// Gets the graph ready for run k of the sweep: its criterion's costs where
// the sweep has several criteria, and its dwell bounds. Returns the seconds
// it took, which count as that run's read-in beside the graph's.
float prepare_run(Graph& g, const ParsedOptions& o, const Sweep& sweep, std::size_t k,
                  const Weights& weights) {
  const bool several_criteria = sweep.several_criteria();
  if (k == 0 && !several_criteria) return 0.0F;  // read with its costs, as it always was
  const Combination& run = sweep.runs[k];
  const Combination* const before = k > 0 ? &sweep.runs[k - 1] : nullptr;
  Timer own;
  own.start();
  if (several_criteria && (before == nullptr || run.criterion != before->criterion)) {
    g.prepare_costs(*run.criterion, weights);
    check_costs(g, *run.criterion, weights);
  }
  // A dwell-time file's bounds hold for every run.
  if (before != nullptr && !o.given("node") && run.beta != before->beta)
    g.dwell_for_number(run.beta);
  own.stop();
  return own.GetRuntime();
}

// Reads the graph, sets the first run's dwell bounds and chooses the
// sources; returns the read-in seconds. One criterion: its costs are
// prepared while the edges are read, as they always were. Several: the
// graph is read once without any criterion's costs, each criterion prepares
// its own before its runs (prepare_run), and all are checked first.
float read_graph(Graph& g, const ParsedOptions& o, const Sweep& sweep, const Weights& weights) {
  const Criterion* const first = sweep.runs.front().criterion;
  const bool several_criteria = sweep.several_criteria();
  Timer readin;
  readin.start();
  g.read_input(o.text("edge"), false, o.flag("backtracking"),
               several_criteria ? CostPlan{} : CostPlan{first, &weights});
  set_dwell(g, o, sweep.runs.front().beta);
  readin.stop();
  choose_sources(g, o, source_draw(o));
  if (several_criteria) {
    for (const Combination& run : sweep.runs) check_sweep_costs(g, *run.criterion, weights);
  } else if (first != nullptr) {
    check_costs(g, *first, weights);
  }
  return readin.GetRuntime();
}

// The early exits, in their historic order: no recognised option, the help
// request, no edge file, the source-list generator. True when one was taken.
bool early_exit(const ParsedOptions& o) {
  if (o.none_recognised()) {
    std::cout << "Run ./lindrak --help for a documentation." << std::endl;
    return true;
  }
  if (o.flag("help")) {
    print_help();
    return true;
  }
  if (!o.given("edge")) {
    std::cout << "No input file detected! Run ./lindrak -e edgefile." << std::endl;
    return true;
  }
  const SourceDraw draw = source_draw(o);
  const std::string list_file = file_name(o, "output");
  if (o.given("createList")) {
    std::cerr << create_list(o.text("edge"), o.int32("createList"), draw, list_file) << std::endl;
    return true;
  }
  if (!list_file.empty())
    throw command_line_error("-o names the file of --createList, which is not given");
  return false;
}

// A resumed run's per-vertex file covers every source of the run: the
// sources done before run again for the tally alone (their rows and times
// are those the file holds).
void tally_done_sources(Graph& g, const SourceRunSettings& settings, std::vector<int> done) {
  SourceRunSettings tally_only = settings;
  tally_only.print = false;
  tally_only.keep_values = false;
  tally_only.walks = false;
  tally_only.text_out = nullptr;
  tally_only.walk_rows_out = nullptr;
  std::swap(g.sources, done);
  run_sources(g, tally_only, [](std::size_t, SourceOutput&) {});
  std::swap(g.sources, done);
}

// Every run of the sweep over one graph, each ending in its report line.
void run_sweep(const ParsedOptions& o, unsigned threads) {
  const std::string edge = o.text("edge");
  check_report_path(edge);
  OutputOptions outputs_wanted = output_options(o);
  check_option_pairs(o);
  const Sweep sweep = sweep_from(o);
  outputs_wanted.combinations = sweep.size();
  // One tally and one list of finished sources belong to one run.
  if (sweep.size() > 1 && (outputs_wanted.resume || !outputs_wanted.per_vertex.empty()))
    throw command_line_error(std::string(outputs_wanted.resume ? "--resume" : "--per-vertex") +
                             " takes one run, not a sweep of several");
  const Weights weights = weights_from(o);
  const bool backtracking = o.flag("backtracking");
  Graph g;
  const float readin = read_graph(g, o, sweep, weights);
  warn_before_runs(g, sweep, walk_model(o));
  SourceRunSettings settings;
  settings.weights = weights;
  settings.model = walk_model(o);
  settings.print = o.flag("print");
  settings.backtracking = backtracking;
  settings.threads = threads;
  settings.text_out = &std::cout;
  settings.keep_values = !outputs_wanted.values.empty();
  settings.walks = !outputs_wanted.walks.empty();
  const RunSetup first_setup = run_setup(o, g, readin, sweep.runs.front(), sweep.linear, weights);
  // A resumed run counts the sources its file holds as done and runs the
  // rest (one run only, checked with the options).
  std::vector<SourceResult> done_before;
  std::vector<int> done_sources;
  if (outputs_wanted.resume) {
    const ResumePoint point = read_resume_point(outputs_wanted.per_source, first_setup, g.sources);
    done_before = point.done;
    outputs_wanted.resume_bytes = point.rows_end;
    outputs_wanted.resume_done = done_before.size();
    done_sources.assign(g.sources.begin(), g.sources.begin() + static_cast<std::ptrdiff_t>(done_before.size()));
    g.sources.erase(g.sources.begin(), g.sources.begin() + static_cast<std::ptrdiff_t>(done_before.size()));
  }
  RunOutputs outputs(first_setup, outputs_wanted);
  settings.per_vertex = outputs.per_vertex_tally();
  settings.walk_rows_out = [&outputs](std::string& rows) { outputs.walk_rows(rows); };
  for (std::size_t k = 0; k < sweep.size(); ++k) {
    const Combination& run = sweep.runs[k];
    const float run_readin = readin + prepare_run(g, o, sweep, k, weights);
    RunSetup run_rows = run_setup(o, g, run_readin, run, sweep.linear, weights);
    run_rows.sources += done_before.size();  // the run's whole list, a resumed one's too
    outputs.begin_combination(run_rows);
    if (sweep.size() > 1 && settings.print) std::cout << combination_line(run) << '\n';
    settings.criterion = run.criterion;
    if (settings.per_vertex != nullptr && !done_sources.empty())
      tally_done_sources(g, settings, done_sources);
    Measurements m;
    for (const SourceResult& r : done_before) m.add(r, backtracking);
    // The one place a finished source arrives, once per source and in source
    // order whatever the number of threads: its text goes to standard output,
    // its results to the output files and the progress line, and its
    // measurements join the report's.
    auto source_finished = [&](std::size_t index, SourceOutput& out) {
      std::cout << out.text;
      outputs.source_done(done_before.size() + index, out.result, out.values, out.walk_rows);
      m.add(out.result, backtracking);
      check_standard_output();
    };
    run_sources(g, settings, source_finished);
    if (k + 1 == sweep.size()) outputs.finish();
    if (k == 0 && o.flag("header")) std::cout << report_header(backtracking) << '\n';
    print_report(g, m, edge, run, run_readin, backtracking);
  }
}

int run(int argc, char** argv) {
  const ParsedOptions options =
      parse_options("lindrak", lindrak_options(), OptionRules{true, {}}, argc, argv);
  warn_unrecognised(options);
  const unsigned threads = thread_count(options.int32("threads"));
  if (!early_exit(options)) run_sweep(options, threads);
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
