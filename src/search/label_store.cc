#include "search/label_store.h"

#include <algorithm>
#include <string>

#include "graph/graph.h"
#include "util/error.h"
#include "util/huge_pages.h"
#include "util/tuning.h"

void LabelStore::reset(const Graph& g) {
  const std::size_t V = static_cast<std::size_t>(g.V);
  const Entry none{0, 0, 0, 0, 0, 0};
  if (entries_.size() != V) {
    fresh(entries_, V, none);
  } else {
    for (const std::uint32_t x : with_ring_) entries_[x] = none;
  }
  with_ring_.clear();
  live_.clear();
  // Each lists a vertex at most once: room for all keeps the steps from
  // allocating.
  with_ring_.reserve(V);
  live_.reserve(V);
  pool_used_ = 0;
  std::fill(std::begin(free_), std::end(free_), no_ring);
  // One bound for the input's vertices and one for the others is not read
  // per vertex.
  const std::vector<long long>& bounds = g.dwell_time;
  const std::size_t inputs = std::min(V, static_cast<std::size_t>(std::max(g.original_V, 0)));
  input_vertices_ = static_cast<std::uint32_t>(inputs);
  input_bound_ = inputs > 0 ? bounds[0] : 0;
  added_bound_ = V > inputs ? bounds[inputs] : 0;
  bool two_bounds = true;
  for (std::size_t x = 0; x < V && two_bounds; ++x)
    two_bounds = bounds[x] == (x < inputs ? input_bound_ : added_bound_);
  dwell_ = two_bounds ? nullptr : bounds.data();
}

// The ring's labels move, front first, to the start of a ring twice as
// long; the old ring is kept for reuse.
void LabelStore::grow(std::uint32_t x) {
  Entry& e = entries_[x];
  const std::uint32_t first_log = tuning::first_label_ring_log + 1;
  const std::uint32_t log = e.size_log == 0 ? first_log : e.size_log + 1;
  if ((std::uint32_t{1} << (log - 1)) > max_labels)
    throw input_error("", 0,
                      "vertex " + std::to_string(x) + " would hold more than " +
                          std::to_string(max_labels) + " labels at once");
  const std::uint32_t base = take_ring(log);
  if (e.size_log == 0) {
    with_ring_.push_back(x);
  } else {
    for (std::uint32_t i = 0; i < e.count; ++i) pool_[base + i] = at(e, i);
    pool_[e.base].time = static_cast<int>(free_[e.size_log]);
    free_[e.size_log] = e.base;
  }
  e.base = base;
  e.head = 0;
  e.size_log = log & 31;
}

// A ring of 2^(size_log - 1) slots: a freed one, else the pool's next.
std::uint32_t LabelStore::take_ring(std::uint32_t size_log) {
  std::uint32_t& first = free_[size_log];
  if (first != no_ring) {
    const std::uint32_t base = first;
    first = static_cast<std::uint32_t>(pool_[base].time);
    return base;
  }
  const std::size_t slots = std::size_t{1} << (size_log - 1);
  if (pool_used_ + slots >= no_ring)
    throw input_error("", 0, "the labels of one search do not fit its store (2^32 labels)");
  if (pool_used_ + slots > pool_.size()) grow_pool(pool_used_ + slots);
  const std::uint32_t base = static_cast<std::uint32_t>(pool_used_);
  pool_used_ += slots;
  return base;
}

// The pool at least doubles, so that the moves stay a fraction of the
// labels stored; it keeps its size for the next runs.
void LabelStore::grow_pool(std::size_t slots) {
  std::vector<Label> larger;
  fresh(larger, std::max(slots, 2 * pool_.size()), Label{0, 0});
  std::copy(pool_.begin(), pool_.begin() + static_cast<std::ptrdiff_t>(pool_used_), larger.begin());
  pool_.swap(larger);
}

std::vector<std::pair<int, int>> LabelStore::labels(std::uint32_t x) const {
  std::vector<std::pair<int, int>> out;
  const Entry& e = entries_[x];
  for (std::uint32_t i = 0; i < e.count; ++i) out.push_back({at(e, i).time, at(e, i).cost});
  return out;
}
