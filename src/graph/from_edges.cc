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
  g.out_edges = EdgeLists();
  g.steps = StepLayout();

  TimeMajorBuilder time_major;
  time_major.start(V, in.edges.size(), g.time_major);
  for (std::size_t s = 0; s < in.step_times.size(); ++s) {
    for (std::size_t i = in.step_begin[s]; i < in.step_end(s); ++i)
      time_major.add(static_cast<std::uint32_t>(in.edges[i].u),
                     static_cast<std::uint32_t>(in.edges[i].v));
    time_major.end_step(in.step_times[s]);
  }
  time_major.finish();
  g.out_edges.step_of.build(g.timestamps);
}

void prepare_costs_from_edges(Graph& g, const Criterion& c, const Weights& weights,
                              const EdgesBySteps& in) {
  g.prepared = c.prepare != nullptr ? &c : nullptr;
  g.cost_error.reset();
  if (g.prepared == nullptr) return;
  const long long span = c.source_span != nullptr ? c.source_span(weights) : 0;
  std::vector<std::int32_t> cost(in.edges.size());
  for (std::size_t s = 0; s < in.step_times.size(); ++s) {
    const int t = in.step_times[s];
    // What an edge of the source costs on top at this step; a term that
    // does not fit 64 bits fails every edge of the step.
    long long source_term = 0;
    const bool term_fits =
        !__builtin_mul_overflow(span, static_cast<long long>(g.t_last) - t, &source_term);
    for (std::size_t i = in.step_begin[s]; i < in.step_end(s); ++i) {
      const StepEdge& e = in.edges[i];
      const long long o = c.prepare(Edge{e.u, e.v, t, e.o, 0}, weights);
      // Only the low 32 bits are kept; the check refuses the run where they
      // are not the whole cost.
      cost[i] = static_cast<std::int32_t>(o);
      long long of_source = 0;
      const bool fits = o >= 0 && o < infinity && term_fits &&
                        !__builtin_add_overflow(o, source_term, &of_source) && of_source >= 0 &&
                        of_source < infinity;
      if (fits || g.cost_error) continue;
      const std::string problem = cost_problem(c, weights, t, e.o, g.t_last);
      if (!problem.empty())
        g.cost_error = input_error(g.edge_file, g.line_of_edge(static_cast<int>(i)), problem);
    }
  }
  if (c.search != Search::label_setting) return;
  StepLayoutBuilder steps;
  steps.start(g.steps, g.V, in.edges.size());
  for (std::size_t s = 0; s < in.step_times.size(); ++s)
    steps.add_step(in.edges.data() + in.step_begin[s], cost.data() + in.step_begin[s],
                   in.step_end(s) - in.step_begin[s]);
  steps.finish();
}
