// The edges grouped by time step, for the label-setting search: each step
// names its own small set of vertices and its edges refer to them by local
// index, so that a step's search runs on small local arrays and touches the
// per-vertex arrays of the whole graph only once per tail and once per
// settled head.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct StepLayout {
  // Vertices of step s: vertex[vertex_begin[s] .. vertex_begin[s+1]). The
  // first tail_count(s) of them are the step's tails, ascending by id, so
  // that local order among tails is vertex-id order; the rest are heads that
  // are no tail at the step, also ascending.
  std::vector<std::uint32_t> vertex_begin{0};
  // Tails of all steps one after another: tail k has its edges at
  // edge_begin[k] .. edge_begin[k+1]; step s's tails start at tail_begin[s].
  std::vector<std::uint32_t> tail_begin{0};
  std::vector<std::uint32_t> vertex;
  std::vector<std::uint32_t> edge_begin{0};
  // Per edge, grouped by tail, each tail's edges in file order: the head's
  // local index, and the edge's cost as an edge of any vertex but the
  // source (prepared for the criterion), unless all edges cost the same:
  // then `cost` is empty and that cost is `constant_cost`.
  std::vector<std::uint32_t> head;
  std::vector<std::int32_t> cost;
  std::int32_t constant_cost = 0;
  // Per tail: 1 when it has an edge to another tail of its step (or to
  // itself), so that its turn in the step's cost order can change another
  // tail's cost. The other tails' edges only reach heads that leave nothing.
  std::vector<std::uint8_t> chain;
  // The largest vertex count of a step, for sizing the local arrays.
  std::uint32_t max_vertices = 0;

  std::size_t steps() const { return tail_begin.size() - 1; }
  std::uint32_t tail_count(std::size_t s) const { return tail_begin[s + 1] - tail_begin[s]; }
  std::uint32_t vertex_count(std::size_t s) const { return vertex_begin[s + 1] - vertex_begin[s]; }
  const std::uint32_t* vertices(std::size_t s) const { return vertex.data() + vertex_begin[s]; }
  // The end of the vertices of the step after s, which start where s's
  // end (the same place after the last step: none), for fetching ahead.
  const std::uint32_t* next_vertices_end(std::size_t s) const {
    return s + 2 < vertex_begin.size() ? vertices(s + 2) : vertices(s + 1);
  }
  std::size_t bytes() const;
};

// An edge as the layout is built from it: tail, head, prepared cost.
struct StepEdge {
  int u, v, o;
};
// Builds the layout from edges in file order (or in any order within a
// step that keeps each tail's edges in file order): step s holds the edges
// step_begin[s] .. step_begin[s+1]. `V` bounds the vertex ids.
void build_step_layout(StepLayout& layout, const StepEdge* edges,
                       const std::vector<std::size_t>& step_begin, int V);

// Builds the layout step by step, as the steps are read: start(), then
// add_step() for every step, then finish(). Each step is laid out while its
// vertices' entries are still in cache.
class StepLayoutBuilder {
 public:
  // At most E edges will be added, of vertices below V. The arrays get room
  // for E edges at once; pages beyond the edges actually added are never
  // touched.
  void start(StepLayout& out, int V, std::size_t E);
  // The next step's n edges, each with its cost in cost[i] (or, when cost is
  // nullptr, in edges[i].o).
  void add_step(const StepEdge* edges, const std::int32_t* cost, std::size_t n);
  void finish();

 private:
  // Per vertex: whether it is already among the step's vertices (its
  // stamp), and its local index there; side by side, so both cost one miss.
  struct Mark {
    std::uint32_t stamp;
    std::uint32_t local;
  };
  StepLayout* out_ = nullptr;
  std::size_t capacity_ = 0;
  std::uint32_t stamp_ = 0;
  unsigned bits_ = 1;
  bool per_edge_ = false;
  std::vector<Mark> mark_;
  std::vector<std::uint32_t> vertices_, scratch_, count_, fill_;
};
