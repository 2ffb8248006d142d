// The label-setting search as it was before the step layout: wake-up lists
// filled at first reach, per-vertex distance and reach records, one heap
// over every woken or reached vertex. Kept for the tests as a second
// reference next to the exhaustive search: the search that replaced it
// must give the same values, reach records and errors.
#pragma once

#include <vector>

#include "search/criteria.h"
#include "reference/label_list.h"
#include "search/workspace.h"

namespace reference {

class LabelSetting {
 public:
  // Writes the run's results into `w` (values, f_time, predecessor,
  // backtracking_opt) as the product search does; reads w.graph, whose edge
  // costs must be prepared for the criterion, and w's criterion settings.
  explicit LabelSetting(Workspace& w);

  // One run of `c` from `source`, reset included. Throws the same errors.
  void run(const Criterion& c, int source);

  // A run step by step: the reset, then one call per step.
  void initial_variations(int var);
  void mod_dijkstra(int time, int source, int counter, bool cheapest, bool minwait,
                    CostFunction fptr);

  // The search's own state.
  std::vector<int> edge_track;
  std::vector<std::vector<int>> node_list;
  int source_length = 0;
  std::vector<int> backtracking_tmp;
  std::vector<Record> reached_algo2;
  std::vector<int> distance;
  std::vector<LabelList> d_list;

 private:
  void register_wakeups(int x, int time);
  bool usable_front(int x, int time);
  int leave_cost(int x, int a0, int c, int time, bool minwait) const;
  void leave_source(int time, int source, bool cheapest, bool minwait);
  void wake_stored_labels(int time, int counter, bool minwait);
  void expand_step(int time, int source);
  void settle_arrivals(int time, bool minwait, CostFunction fptr);

  Workspace& w_;
  const Graph& graph_;
  struct Entry {
    int d;  // cost with which vertex a can leave at the current step
    int a;
    bool operator>(const Entry& that) const { return d != that.d ? d > that.d : a > that.a; }
  };
  std::vector<Entry> dijkstra_queue_;
  std::vector<int> dijkstra_reset_;
  std::vector<int> dijkstra_nodes_;
  unsigned source_charge_ = 0;
};

}  // namespace reference
