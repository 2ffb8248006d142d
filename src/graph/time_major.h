// Edges by time step for the foremost search: each step's edges together,
// grouped by tail (tails in order of first appearance in the step, each
// tail's edges in file order). A search streams a step's groups in one
// sequential pass, and each vertex also knows its own groups, step by step,
// so that a search can jump straight to one vertex's edges at one step.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct TimeMajorEdges {
  // One group of a vertex's own list: its first head. Groups lie in step
  // order, so the group of a step s or later starts at step_heads[s] or after.
  struct VertexGroup {
    std::uint32_t first_head;
  };
  // Set on the last head of a group; vertex ids stay below 2^31.
  static constexpr std::uint32_t last_of_group = 0x80000000u;
  // Set on a head that is also a tail at the same step, when the vertex ids
  // leave the bit free (below 2^30); else every head counts as one.
  std::uint32_t tail_now = 0x40000000u;
  std::uint32_t vertex_mask = 0x3fffffffu;
  bool is_tail_now(std::uint32_t w) const { return (w & tail_now) != 0 || tail_now == 0; }

  int V = 0;
  std::vector<int> times;                  // time of each step, increasing
  std::vector<std::uint32_t> step_heads;   // edges of step s: [step_heads[s], step_heads[s+1])
  std::vector<std::uint32_t> tail;         // tail of each edge, group by group
  std::vector<std::uint32_t> head;         // head of each edge, flagged
  std::vector<std::uint32_t> vertex_offsets;  // groups of x: vertex_groups[off[x] .. off[x+1])
  std::vector<VertexGroup> vertex_groups;
  int with_in_edges = 0;                   // vertices that are the head of some edge
  std::vector<std::uint8_t> has_in_edge;

  std::size_t steps() const { return times.size(); }
  std::size_t edges() const { return head.size(); }
  const VertexGroup* groups_begin(std::uint32_t x) const {
    return vertex_groups.data() + vertex_offsets[x];
  }
  const VertexGroup* groups_end(std::uint32_t x) const {
    return vertex_groups.data() + vertex_offsets[x + 1];
  }
  // The step of the edge at position h.
  std::uint32_t step_of(std::uint32_t h) const {
    return static_cast<std::uint32_t>(std::upper_bound(step_heads.begin(), step_heads.end(), h) -
                                      step_heads.begin() - 1);
  }
  // Whether group c, which is at step s or later, is at step s.
  bool at_step(const VertexGroup* c, std::uint32_t s) const { return c->first_head < step_heads[s + 1]; }
  // Number of out-edges of x.
  int out_degree(std::uint32_t x) const {
    int d = 0;
    for (const VertexGroup* c = groups_begin(x); c != groups_end(x); ++c)
      for (std::uint32_t h = c->first_head;; ++h) {
        ++d;
        if (head[h] & last_of_group) break;
      }
    return d;
  }
};

// Builds the layout while the edges are read in file order: start(), then
// add() for every edge and end_step() after the last edge of each step,
// then finish().
class TimeMajorBuilder {
 public:
  // At most E edges will be added.
  void start(int V, std::size_t E, TimeMajorEdges& out);
  void add(std::uint32_t u, std::uint32_t v) {
    out_->tail[edges_] = u;
    out_->head[edges_] = v;
    ++edges_;
  }
  void end_step(int time);
  void finish();

 private:
  struct Seen {
    std::uint32_t step;    // step + 1 where it was last seen as a tail
    std::uint32_t group;   // its group there; in finish(), its next place
    std::uint32_t counts;  // its groups so far, has_in_bit once it is a head
  };
  static constexpr std::uint32_t has_in_bit = 0x80000000u;
  // How many edges ahead the per-vertex entries are fetched.
  static constexpr std::size_t prefetch_ahead = 16;
  void flag_in_place(std::size_t begin, std::size_t end, std::uint32_t stamp);
  void regroup(std::size_t begin, std::size_t end, std::uint32_t stamp, std::uint32_t groups);

  TimeMajorEdges* out_ = nullptr;
  std::size_t edges_ = 0;
  std::size_t groups_ = 0;
  std::vector<Seen> seen_;
  std::vector<std::uint32_t> read_, read_heads_, fill_;
};
