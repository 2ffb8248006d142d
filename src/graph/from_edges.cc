#include "graph/from_edges.h"

#include "util/huge_pages.h"

void build_graph_without_tail_lists(Graph& g, int V, int original_V, const EdgesBySteps& in) {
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

  g.edge_matrix = EdgeLists();
  TimeMajorBuilder time_major;
  time_major.start(V, in.edges.size(), g.time_major);
  for (std::size_t s = 0; s < in.step_times.size(); ++s) {
    const std::size_t end = s + 1 < in.step_begin.size() ? in.step_begin[s + 1] : in.edges.size();
    for (std::size_t i = in.step_begin[s]; i < end; ++i)
      time_major.add(static_cast<std::uint32_t>(in.edges[i].u),
                     static_cast<std::uint32_t>(in.edges[i].v));
    time_major.end_step(in.step_times[s]);
  }
  time_major.finish();
  g.edge_matrix.step_of.build(g.timestamps);
}

void add_tail_lists(Graph& g, const EdgesBySteps& in) {
  // The step boundaries with the end of the last step, as the reader keeps them.
  std::vector<std::size_t> step_begin = in.step_begin;
  step_begin.push_back(in.edges.size());
  g.build_per_tail_lists(in.edges, step_begin, CostPlan{});
}

void build_graph(Graph& g, int V, int original_V, const EdgesBySteps& in) {
  build_graph_without_tail_lists(g, V, original_V, in);
  add_tail_lists(g, in);
}
