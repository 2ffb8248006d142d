#include "search/workspace.h"

#include "util/huge_pages.h"

// The starting values are those a run reads before it writes them: a
// workspace no criterion has run on ("algo1") reports them as they are.
Workspace::Workspace(const Graph& g) : graph(g) { size_for_graph(); }

void Workspace::size_for_graph() {
  const Graph& g = graph;
  const std::size_t n = static_cast<std::size_t>(g.V);
  fresh(f_time, n, 0LL);
  fresh(values, n, 0LL);
  // No records and no room yet: the first run with records makes it.
  predecessor.lay_out(std::vector<std::uint32_t>(n, 0));
  records_laid_out_ = false;
  fresh(backtracking_opt, n, Record(0, 0, 0));
  foremost_search.forget_graph();
}


void Workspace::reset_records() {
  if (!graph.backtracking) {
    predecessor.clear();  // no records will be made
    return;
  }
  cycle_counter.size_for(graph.V);
  if (!records_laid_out_ || predecessor.size() != static_cast<std::size_t>(graph.V)) {
    // The reader counts the room once for all workspaces; a graph built
    // another way has it counted here.
    if (graph.record_begin.size() == static_cast<std::size_t>(graph.V) + 1)
      predecessor.share_layout(graph.record_begin);
    else
      predecessor.lay_out(most_records(graph));
    records_laid_out_ = true;
  }
  predecessor.clear();
}

int Workspace::count_visited() const {
  int count = 0;
  for (int i = 0; i < graph.original_V; ++i)
    if (!is_unreached(values[i])) ++count;
  return count;
}
