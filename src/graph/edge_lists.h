// Out-edge lists of all vertices in one flat array (compressed rows): the
// edges of vertex x are edges[offsets[x] .. offsets[x+1]), in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Edge {
  int u;  // tail
  int v;  // head
  int t;  // stored time
  int w;  // weight from the file
  int o;  // cost under the criterion being run
};

// One vertex's out-edges, usable like a vector.
struct EdgeRange {
  Edge* first;
  Edge* last;

  std::size_t size() const { return static_cast<std::size_t>(last - first); }
  bool empty() const { return first == last; }
  Edge& operator[](std::size_t i) const { return first[i]; }
  Edge* begin() const { return first; }
  Edge* end() const { return last; }
};

struct EdgeLists {
  std::vector<std::int64_t> offsets{0};
  std::vector<Edge> edges;

  std::size_t size() const { return offsets.size() - 1; }
  EdgeRange operator[](std::size_t x) {
    return {edges.data() + offsets[x], edges.data() + offsets[x + 1]};
  }
  EdgeRange operator[](std::size_t x) const {
    Edge* base = const_cast<Edge*>(edges.data());
    return {base + offsets[x], base + offsets[x + 1]};
  }
  // Every edge of every list, tail by tail, each list in file order.
  Edge* begin() { return edges.data(); }
  Edge* end() { return edges.data() + edges.size(); }
};
