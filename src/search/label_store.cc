#include "search/label_store.h"

#include <climits>

#include "graph/graph.h"

void LabelStore::reset(const Graph& g) {
  const std::size_t V = static_cast<std::size_t>(g.V);
  if (lists_.size() != V) lists_.resize(V);
  for (LabelList& list : lists_) list.clear();
  deadline_.assign(V, LLONG_MIN);
  last_deadline_.assign(V, LLONG_MIN);
  live_.clear();
}

std::vector<std::pair<int, int>> LabelStore::labels(std::uint32_t x) const {
  std::vector<std::pair<int, int>> out;
  for (LabelList copy = lists_[x]; !copy.empty(); copy.pop_front()) out.push_back(copy.front());
  return out;
}
