// The room a run's reach records need per vertex, counted from whichever
// edge layout the graph holds (all hold the same edges).
#include <cstdint>
#include <vector>

#include "graph/graph.h"
#include "util/huge_pages.h"

namespace {
// Per vertex, its largest run of edges from one tail at the current step,
// summed over the steps.
class RecordBound {
 public:
  explicit RecordBound(std::size_t V) { fresh(at_, V, At{0, 0, 0, 0}); }
  // The edges of one tail at one step follow.
  void next_group() { ++group_; }
  void head(std::uint32_t v) {
    At& a = at_[v];
    if (a.group != group_) {
      a.group = group_;
      a.run = 0;
    }
    ++a.run;
    if (a.best == 0) heads_.push_back(v);
    if (a.run > a.best) a.best = a.run;
  }
  void end_step() {
    for (const std::uint32_t v : heads_) {
      at_[v].bound += at_[v].best;
      at_[v].best = 0;
    }
    heads_.clear();
  }
  // For loops over many edges: v's counts are fetched ahead of head(v).
  void ahead(std::uint32_t v) const { __builtin_prefetch(&at_[v], 1); }
  // Counts v's in-edges instead (a bound on the above).
  void in_edge(std::uint32_t v) { ++at_[v].bound; }
  std::vector<std::uint32_t> bounds() const {
    std::vector<std::uint32_t> b(at_.size());
    for (std::size_t v = 0; v < at_.size(); ++v) b[v] = at_[v].bound;
    return b;
  }

 private:
  // One vertex's counts side by side: an edge costs one access at random.
  struct At {
    std::uint32_t group;  // the group `run` counts in
    std::uint32_t run;    // edges to the vertex in that group
    std::uint32_t best;   // largest run at this step, 0 if none
    std::uint32_t bound;
  };
  std::uint32_t group_ = 0;  // groups number from 1: at_ starts clear
  std::vector<At> at_;
  std::vector<std::uint32_t> heads_;  // vertices with best set
};

}  // namespace

std::vector<std::uint32_t> most_records(const Graph& g) {
  RecordBound b(static_cast<std::size_t>(g.V));
  constexpr std::uint32_t ahead = 16;
  const TimeMajorEdges& tm = g.time_major;
  const StepLayout& L = g.steps;
  if (tm.edges() > 0) {
    // A step's edges lie in groups of one tail each.
    for (std::size_t s = 0; s < tm.steps(); ++s) {
      b.next_group();
      for (std::uint32_t h = tm.step_heads[s]; h < tm.step_heads[s + 1]; ++h) {
        if (h + ahead < tm.edges()) b.ahead(tm.head[h + ahead] & tm.vertex_mask);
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
        for (std::uint32_t e = L.edge_begin[t]; e < L.edge_begin[t + 1]; ++e) {
          if (e + ahead < L.edge_begin[t + 1]) b.ahead(local[L.head[e + ahead]]);
          b.head(local[L.head[e]]);
        }
      }
      b.end_step();
    }
  } else {
    // Per-tail lists only (no search planned when read): the in-degree,
    // which bounds the above.
    for (const Edge& e : g.out_edges.edges) b.in_edge(static_cast<std::uint32_t>(e.v));
  }
  return b.bounds();
}
