#include "graph/from_edges.h"

#include "util/huge_pages.h"

void build_graph(Graph& g, int V, int original_V, const EdgesBySteps& in) {
  g.V = V;
  g.original_V = original_V;
  g.dynamic_E = static_cast<int>(in.edges.size());
  g.edge_file.clear();
  g.line_jumps.clear();
  g.timestamps = in.step_times;
  g.t_start = in.step_times.front();
  g.t_last = in.step_times.back();
  fresh(g.dwell_time, static_cast<std::size_t>(V), 0LL);
  g.sources.clear();
  g.backtracking = false;
  g.record_begin.clear();
  g.prepared = nullptr;
  g.cost_error.reset();

  // The step boundaries with the end of the last step, as the reader keeps them.
  std::vector<std::size_t> step_begin = in.step_begin;
  step_begin.push_back(in.edges.size());
  TimeMajorBuilder time_major;
  time_major.start(V, in.edges.size(), g.time_major);
  for (std::size_t s = 0; s + 1 < step_begin.size(); ++s) {
    for (std::size_t i = step_begin[s]; i < step_begin[s + 1]; ++i)
      time_major.add(static_cast<std::uint32_t>(in.edges[i].u),
                     static_cast<std::uint32_t>(in.edges[i].v));
    time_major.end_step(in.step_times[s]);
  }
  time_major.finish();
  g.edge_matrix.step_of.build(g.timestamps);
  g.build_per_tail_lists(in.edges, step_begin, CostPlan{});
}
