// Out-edge lists of all vertices in one flat array (compressed rows): the
// edges of vertex x are edges[offsets[x] .. offsets[x+1]), in file order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Edge {
  int u;  // tail
  int v;  // head
  int t;  // stored time
  int w;  // weight from the file
  int o;  // cost as prepared for the criterion, without the source's charge
          // (an edge of the source costs Workspace::span * (t_last - t) more)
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

// Index of a stored edge time among the time steps in constant time, for
// the wake-up lists: times are cut into buckets of 2^shift values, and each
// bucket knows the first step at or after its start. There are about as
// many buckets as steps, so a bucket holds few steps unless times bunch up.
struct StepIndex {
  std::int64_t base = 0;
  int shift = 0;
  std::vector<int> first;  // first[b]: first step whose bucket is b or later

  void build(const std::vector<int>& timestamps) {
    first.clear();
    if (timestamps.empty()) return;
    base = timestamps.front();
    const std::uint64_t range =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(timestamps.back()) - base);
    shift = 0;
    while ((range >> shift) >= 2 * static_cast<std::uint64_t>(timestamps.size())) ++shift;
    const std::size_t buckets = static_cast<std::size_t>(range >> shift) + 1;
    first.assign(buckets + 1, static_cast<int>(timestamps.size()));
    for (std::size_t k = timestamps.size(); k-- > 0;) {
      const std::size_t b = bucket(timestamps[k]);
      first[b] = static_cast<int>(k);
    }
    for (std::size_t b = buckets; b-- > 0;) first[b] = std::min(first[b], first[b + 1]);
  }
  std::size_t bucket(int t) const {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(t - base) >> shift);
  }
  // `t` must be one of `timestamps`, those given to build().
  int operator()(const std::vector<int>& timestamps, int t) const {
    const std::size_t b = bucket(t);
    int lo = first[b];
    const int hi = first[b + 1];
    if (hi - lo > 8)
      return static_cast<int>(std::lower_bound(timestamps.begin() + lo, timestamps.begin() + hi, t) -
                              timestamps.begin());
    while (timestamps[static_cast<std::size_t>(lo)] != t) ++lo;
    return lo;
  }
};

struct EdgeLists {
  std::vector<std::int64_t> offsets{0};
  std::vector<Edge> edges;
  // Step of every stored edge time; built by the reader with the steps.
  StepIndex step_of;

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
