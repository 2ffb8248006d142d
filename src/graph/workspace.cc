#include "graph/workspace.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "util/huge_pages.h"

// The starting values are those a run reads before it writes them: a
// workspace no criterion has run on ("algo1") reports them as they are.
Workspace::Workspace(const Graph& g) : graph(g) { size_for_graph(); }

void Workspace::size_for_graph() {
  const Graph& g = graph;
  const std::size_t n = static_cast<std::size_t>(g.V);
  fresh(f_time, n, 0LL);
  fresh(arr_time, n, 0LL);
  // No records and no room yet: the first run with records makes it.
  predecessor.lay_out(std::vector<std::uint32_t>(n, 0));
  records_laid_out_ = false;
  fresh(edge_track, n, 0);
  fresh(backtracking_opt, n, Record(0, 0, 0));
  node_list.assign(g.timestamps.size(), std::vector<int>());
}

namespace {
// The most records a run can make for each vertex: at every step where it
// is a head, the most parallel edges one tail has to it then. The foremost
// search records each edge from the source, and else a vertex once per
// step; the label-setting search records a vertex once per step.
class RecordBound {
 public:
  explicit RecordBound(std::size_t V) : bound(V, 0), group_(V, 0), run_(V, 0), best_(V, 0) {}
  // The edges of one tail at one step follow.
  void next_group() { ++group_id_; }
  void head(std::uint32_t v) {
    if (group_[v] != group_id_) {
      group_[v] = group_id_;
      run_[v] = 0;
    }
    const std::uint32_t r = ++run_[v];
    if (best_[v] == 0) heads_.push_back(v);
    if (r > best_[v]) best_[v] = r;
  }
  void end_step() {
    for (const std::uint32_t v : heads_) {
      bound[v] += best_[v];
      best_[v] = 0;
    }
    heads_.clear();
  }
  std::vector<std::uint32_t> bound;

 private:
  std::uint32_t group_id_ = 0;       // groups number from 1: group_ starts clear
  std::vector<std::uint32_t> group_;  // the group v's run_ counts in
  std::vector<std::uint32_t> run_;    // v's edges in that group
  std::vector<std::uint32_t> best_;   // v's largest run at this step, 0 if none
  std::vector<std::uint32_t> heads_;  // vertices with best_ set
};

// From whichever edge layout the graph holds (all hold the same edges).
std::vector<std::uint32_t> record_bounds(const Graph& g) {
  RecordBound b(static_cast<std::size_t>(g.V));
  const TimeMajorEdges& tm = g.time_major;
  const StepLayout& L = g.steps;
  if (tm.edges() > 0) {
    // A step's edges lie in groups of one tail each.
    for (std::size_t s = 0; s < tm.steps(); ++s) {
      b.next_group();
      for (std::uint32_t h = tm.step_heads[s]; h < tm.step_heads[s + 1]; ++h) {
        const std::uint32_t w = tm.head[h];
        b.head(w & tm.vertex_mask);
        if ((w & TimeMajorEdges::last_of_group) != 0) b.next_group();
      }
      b.end_step();
    }
  } else if (!L.head.empty()) {
    for (std::size_t s = 0; s < L.steps(); ++s) {
      const std::uint32_t* local = L.vertex.data() + L.vertex_begin[s];
      for (std::uint32_t t = L.tail_begin[s]; t < L.tail_begin[s + 1]; ++t) {
        b.next_group();
        for (std::uint32_t e = L.edge_begin[t]; e < L.edge_begin[t + 1]; ++e) b.head(local[L.head[e]]);
      }
      b.end_step();
    }
  } else {
    // Per-tail lists only (no search planned when read): the in-degree,
    // which bounds the above.
    for (const Edge& e : g.edge_matrix.edges) ++b.bound[static_cast<std::size_t>(e.v)];
  }
  return std::move(b.bound);
}
}  // namespace

void Workspace::reset_records() {
  if (!graph.backtracking) {
    predecessor.clear();  // no records will be made
    return;
  }
  if (!records_laid_out_ || predecessor.size() != static_cast<std::size_t>(graph.V)) {
    predecessor.lay_out(record_bounds(graph));
    records_laid_out_ = true;
  }
  predecessor.clear();
}
