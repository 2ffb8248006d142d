// One run's state: everything a search from one source writes, over a Graph
// that it only reads. A workspace is reused from source to source (each run
// resets what it reads); runs on separate workspaces may share one Graph.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "search/criteria.h"
#include "search/foremost_search.h"
#include "graph/graph.h"
#include "search/label_setting.h"
#include "search/record.h"
#include "search/record_store.h"
#include "search/walk_model.h"
#include "util/repeated_values.h"
#include "walks/walks.h"

// Foremost reach record: (arrival step, vertex left from, its arrival step).
using ForemostRecord = std::tuple<long long, int, int>;
inline long long record_arrival(const ForemostRecord& r) { return std::get<0>(r); }

// What one run from one source measured; the driver collects them in source
// order.
struct SourceResult {
  int source = 0;
  bool ran = false;        // false for "algo1", which names no criterion
  double run_time = 0;     // seconds of the search proper
  double visited = 0;      // input vertices with a value
  double cycles = 0;       // rebuilt walks that repeat a vertex (-p)
  RepeatedValues walk_times;  // seconds of each rebuilt walk (-p)
};

class Workspace {
 public:
  explicit Workspace(const Graph& g);
  // It refers to its graph: neither copied nor moved.
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  // Allocates every per-vertex and per-step array afresh for the graph as it
  // is now (the constructor does this; again after the graph is read anew).
  void size_for_graph();

  const Graph& graph;

  // ---- The criterion being run ------------------------------------------
  const char* criterion = "";  // its name in messages
  Weights weights;             // c_foremost .. c_waiting as the run takes them
  long long span = 0;          // source edges cost span * (t_last - t) more
  WalkModel model;             // which walks count: strict ones, a window

  // ---- Per-vertex values, both searches ----------------------------------
  // Each vertex's value under the criterion: an arrival or departure
  // time, a span, a cost or a hop count (the old code's arr_time).
  std::vector<long long> values;
  std::vector<long long> f_time;    // first step reached; infinity while unreached

  // ---- Walk records (-p) ---------------------------------------------------
  RecordStore predecessor;               // every arrival of each vertex
  std::vector<Record> backtracking_opt;  // the arrival that set values
  // Leaves every vertex without records, with room for the most either
  // search makes (most_records in graph.h). The room is laid out at the
  // first call after size_for_graph(); only records written cost memory.
  void reset_records();

  // ---- Foremost search ----------------------------------------------------
  ForemostSearch foremost_search;  // its state, over graph.time_major
  int nodes_to_reach = 0;          // vertices still unreached

  // ---- Label-setting search -------------------------------------------------
  // Its per-vertex labels and per-step buffers (label_setting.h).
  LabelSearch labels;

  // ---- Walk rebuild ----------------------------------------------------------
  std::vector<int> path;             // the walk rebuilt last, target first
  int cycle = 0;                     // repeated vertices in it
  // Visits per vertex in the current rebuild; paged, so that a few short
  // walks in a big graph stay cheap.
  walks::PagedVertexArray<int> visit;
  std::vector<int> visited_in_walk;  // vertices with visits, to clear them
  walks::CycleCounter cycle_counter;  // cycles and chains of all walks at once
  std::vector<int> walk_targets;      // reached vertices but the source
  std::vector<int> walk_with_path;    // those of them that pathing gives a walk
  // Walks whose chain runs round forever, a group at a time, each with its
  // visits.
  std::vector<int> cycle_paths[walks::CycleCounter::side_by_side];
  walks::WalkVisits cycle_visits[walks::CycleCounter::side_by_side];
  std::string walk_text;              // printed walks not yet written

  // Takes the criterion `c` with the command line's weights.
  void set_criterion(const Criterion& c, const Weights& from_command_line);

  // ---- Foremost search ---------------------------------------------------
  // Resets the run from `source`, outside the timed search (the old code's
  // initial_algo1), then runs it (single_source_optimal_walk).
  void reset_foremost(int source);
  void run_foremost(int source);

  // ---- Results ---------------------------------------------------------------
  int count_visited() const;
  void pathing(int target, int source);
  void print_path() const;

 private:
  bool records_laid_out_ = false;  // predecessor has room for this graph's records
};
