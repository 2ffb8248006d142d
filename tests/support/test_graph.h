// The one way the in-process tests load a graph and run criteria on it: a
// Graph together with the Workspace of its runs and the figures they
// recorded, so a test reads graph and run state from one object.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "reference/brute_force.h"
#include "search/criteria.h"
#include "graph/graph.h"
#include "graph/limits.h"
#include "outputs/measurements.h"
#include "search/workspace.h"

namespace testgraph {

struct TestRun : Graph, Workspace {
  TestRun() : Graph(), Workspace(static_cast<const Graph&>(*this)) {}

  // Reads the edge list and sizes the workspace for it.
  void read_input(const std::string& path, bool renumber_times, bool backtrack) {
    Graph::read_input(path, renumber_times, backtrack);
    size_for_graph();
  }

  // Runs the criterion -a `name` would (with its edge costs prepared), or
  // for any other name only counts, as the driver does for "algo1".
  void run_algo(const std::string& name, int source);
  void run_algo1(int source) { run_algo("foremost", source); }
  void run_algo_linear_combination(int source, int c1, int c2, int c3, int c4, int c5, int c6);
  // Runs `c` with `weights`, preparing the graph for it.
  void run(const Criterion& c, const Weights& weights, int source);
  void count_visited() { visited.push_back(Workspace::count_visited()); }

  // The figures of all runs so far, as the report line takes them.
  std::vector<double> run_time;
  std::vector<double> visited;
};

// Reads `edges` (written to g.txt in the test's folder) with the bound
// `dwell` at every vertex (or the per-vertex `bounds` when given); source 0.
std::unique_ptr<TestRun> load(const std::string& edges, bool backtrack,
                              long long dwell = infinity,
                              const std::vector<long long>& bounds = {});

// The criteria as the tests see them: the -a name (or "linear"), the
// objective the values stand for (none for linear: it depends on the
// weights), whether it is minimised, and its mark of an unreached vertex.
struct TestCriterion {
  const char* name;
  brute::Objective objective;
  brute::Sense sense;
  long long unreached;
};
// foremost, fastest, reverse, hopcount, cheapest, minwait, linear.
const std::vector<TestCriterion>& test_criteria();
inline void PrintTo(const TestCriterion& c, std::ostream* os) { *os << c.name; }

}  // namespace testgraph

inline void PrintTo(const Weights& w, std::ostream* os) {
  *os << "weights " << w.c_foremost << ' ' << w.c_reverse << ' ' << w.c_fastest << ' '
      << w.c_weight << ' ' << w.c_hopcount << ' ' << w.c_waiting;
}
