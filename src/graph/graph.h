// The one object of a run: the temporal graph, dwell bounds, sources, the
// per-run state of both searches and the measurements of all runs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "graph/edge_lists.h"
#include "graph/foremost_search.h"
#include "graph/time_major.h"
#include "graph/label_list.h"

// Unreached vertex, unbounded dwell time, default dwell bound.
constexpr int infinity = 2147483647;
// Unreached vertex of the reverse-foremost criterion, which maximises.
constexpr int reverse_unreached = -2147483647;

// Whether a per-vertex value of a run is one of the two unreached marks.
inline bool is_unreached(long long value) {
  return value == infinity || value == reverse_unreached;
}

// Priority-queue element of the label-setting search.
struct tuples {
  int d;  // cost with which vertex a can leave at the current step
  int a;  // vertex

  bool operator>(const tuples& that) const {
    if (d != that.d) return d > that.d;
    return a > that.a;
  }
};

class Graph;
// A criterion's cost function: folds the cheapest arrival `curr` at step
// `time` into the vertex's value `opt`. `opt` is 64-bit so that criterion
// values beyond 32 bits survive from one step to the next.
using CostFunction = long long (Graph::*)(long long opt, int curr, int time);

using Record = std::tuple<int, int, int>;

class Graph {
 public:
  explicit Graph(int tmp);

  std::vector<int> sources;
  std::vector<int> edge_track;
  int V = 0;
  int dynamic_E = 0;
  int original_V = 0;
  int t_start = 0;
  int t_last = 0;
  std::vector<double> run_time;
  std::vector<long long> arr_time;
  std::vector<long long> f_time;
  std::vector<long long> dwell_time;
  std::vector<Record> backtracking_opt;
  std::vector<int> backtracking_tmp;
  EdgeLists edge_matrix;
  std::vector<std::vector<Record>> predecessor;
  std::vector<std::vector<int>> node_list;
  std::vector<std::tuple<long long, int, int>> reached_algo1;
  std::vector<Record> reached_algo2;
  std::vector<int> distance;
  std::vector<int> timestamps;
  int nodes_to_reach = 0;
  int source_length = 0;
  std::vector<LabelList> d_list;
  std::vector<int> path;
  int cycle = 0;
  std::vector<double> visited;
  std::vector<double> cycles;
  std::map<int, int> timemap;
  bool backtracking = false;
  int c_foremost = 0;
  int c_reverse = 0;
  int c_fastest = 0;
  int c_weight = 0;
  int c_hopcount = 0;
  int c_waiting = 0;

  // The edge file's name, kept so that a check can name an edge's line.
  std::string edge_file;
  // Walk reconstruction: visits per vertex in the current rebuild, and the
  // vertices visited, so that only those are cleared for the next rebuild.
  std::vector<int> visit;
  std::vector<int> visited_in_walk;

  // Model and input.
  void read_input(const std::string& edge, bool compression, bool backtrack);
  void read_graph(class Scanner& file, bool no_compression, bool backtrack);
  void dwell_for_file(const std::string& filePath);
  void dwell_for_number(int x);
  void initial_query(int amount);
  void initial_file_query(const std::string& filePath);

  // Foremost search.
  void run_algo1(int source);
  void initial_algo1(int var);
  // Edges by step, for the foremost search.
  TimeMajorEdges time_major;
  ForemostSearch foremost_search;

  // Label-setting search and criteria.
  void mod_dijkstra(int time, int source, int counter, bool cheapest,
                    bool minwait, CostFunction fptr);
  void run_algo(const std::string& algo, int source);
  void run_algo_linear_combination(int source, int c1, int c2, int c3, int c4,
                                   int c5, int c6);
  void initial_variations(int var);
  void run_algo2(int source);
  void initial_algo2(int var);
  void single_source_fastest_walk(int source);
  long long fastest_function(long long opt, int curr, int time);
  void run_reverse_foremost(int source);
  void single_source_reverse_foremost_walk(int source);
  long long reverse_foremost_function(long long opt, int curr, int time);
  void run_hop_count(int source);
  void initial_hop_count(int var);
  void min_hop_count(int source);
  long long min_hop_count_function(long long opt, int curr, int time);
  void run_cheapest(int source);
  void initial_cheapest(int var);
  void cheapest(int source);
  long long cheapest_function(long long opt, int curr, int time);
  void run_min_waiting_time(int source);
  void initial_min_waiting_time(int var);
  void min_waiting_time(int source);
  long long min_waiting_time_function(long long opt, int curr, int time);
  void run_linear_combination(int source);
  void initial_linear_combination(int var);
  void linear_combination(int source);
  long long linear_combination_function(long long opt, int curr, int time);

  // Statistics and walk reconstruction.
  void count_visited();
  void boxplot(std::vector<double> values);
  void pathing(int target, int source);
  void print_path();

  // Cost checks, once before the first source: a criterion's prepared edge
  // costs must be non-negative and below `infinity`, or the label-setting
  // search is wrong or overflows. Throws Error naming the first offending
  // edge's line in the edge file.
  void check_costs(const std::string& algo);
  void check_linear_costs(int c1, int c2, int c3, int c4, int c5, int c6);

  // Label-setting search, for its own use: buffers of one call, kept so
  // that a call allocates nothing, and the criterion being run, for errors.
  std::vector<tuples> dijkstra_queue;
  std::vector<int> dijkstra_reset;
  std::vector<int> dijkstra_nodes;
  const char* criterion = "";
};
