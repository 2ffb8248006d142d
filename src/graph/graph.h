// The temporal graph as read: vertices, time steps, out-edge lists, dwell
// bounds and sources. It is filled by the readers and then only read: every
// value a run writes lives in a Workspace (search/workspace.h), so several
// runs may share one Graph.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graph/edge_lists.h"
#include "util/error.h"
#include "graph/limits.h"
#include "graph/step_layout.h"
#include "graph/time_major.h"

struct Criterion;
struct Weights;

// The criterion whose edge costs a reader prepares and checks while the edges
// are still in file order.
struct CostPlan {
  const Criterion* criterion = nullptr;
  const Weights* weights = nullptr;
};

class Graph {
 public:
  // ---- The graph as read ----------------------------------------------
  int V = 0;                   // vertices, the added ones included
  int dynamic_E = 0;           // edges
  int original_V = 0;          // the input's own vertices: 0 .. original_V-1
  int t_start = 0;             // stored time of the first step
  int t_last = 0;              // stored time of the last step
  std::vector<int> timestamps; // stored time of every step, ascending
  // Out-edges per tail, `o` as prepared for the criterion (the old code's
  // edge_matrix).
  EdgeLists out_edges;
  // The edges by time step, `o` as prepared, for the label-setting search.
  // A reader with a label-setting criterion's plan builds only this layout;
  // without a plan it is not built, and prepare_costs builds it.
  StepLayout steps;
  // Edges by step for the foremost search: built alone with the foremost
  // criterion's plan, beside the per-tail lists without a plan.
  TimeMajorEdges time_major;
  std::string edge_file;       // the edge file's name, for messages

  // Line of every edge in the file, kept sparsely: an edge whose line is not
  // the previous edge's line + 1 starts a new entry.
  struct LineJump {
    int edge;   // index of the edge in file order
    long line;  // its line
  };
  std::vector<LineJump> line_jumps;
  long line_of_edge(int k) const;

  // ---- Dwell bounds and sources ---------------------------------------
  std::vector<long long> dwell_time;  // longest stay at each vertex
  std::vector<int> sources;           // the sources to run, in order
  bool backtracking = false;          // walk records are kept (-p)
  // With walk records: where each vertex's records begin in a run's
  // record store (RecordStore::offsets of most_records), laid out by the
  // reader once for every workspace.
  std::vector<std::uint32_t> record_begin;

  // ---- Costs prepared by the reader -------------------------------------
  const Criterion* prepared = nullptr;  // whose costs `o` holds, or none
  // The first edge, in file order, whose cost fails the criterion's check;
  // raised once the sources are known (check_costs).
  std::optional<Error> cost_error;

  // ---- Readers ---------------------------------------------------------
  // Reads the edge list; with a plan, also prepares and checks the edge
  // costs of that criterion. With renumber_times (the old code's
  // `compression`) each time is stored as its step's index.
  void read_input(const std::string& edge, bool renumber_times, bool backtrack,
                  const CostPlan& plan = {});
  void read_graph(class Scanner& file, bool keep_times, bool backtrack,
                  const CostPlan& plan = {});
  // An edge as read, its weight in `o` until the costs are prepared.
  using Read = StepEdge;
  void build_per_tail_lists(const std::vector<Read>& in_file_order,
                            const std::vector<std::size_t>& step_begin, const CostPlan& plan);
  void dwell_for_file(const std::string& filePath);
  void dwell_for_number(int x);
  void initial_query(int amount);
  void initial_file_query(const std::string& filePath);

  // Prepares the edge costs `o` of `c` over the whole graph, for a graph read
  // without a plan (tests, or a second criterion on the same graph), and for
  // a label-setting criterion the step layout with them.
  void prepare_costs(const Criterion& c, const Weights& weights);
};

// The most reach records one run can make for each vertex: at every step
// where it is a head, the most parallel edges one tail has to it then (the
// foremost search records every edge from the source, else a vertex once
// per step; the label-setting search once per step).
std::vector<std::uint32_t> most_records(const Graph& g);
