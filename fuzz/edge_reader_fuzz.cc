// The edge-list reader on arbitrary bytes: it either throws Error or builds
// a graph whose lists hold every edge, each within the vertex range and the
// time steps in order.
#include <cstdint>
#include <cstdlib>

#include "fuzz_util.h"
#include "util/error.h"
#include "graph/graph.h"

namespace {
// Larger headers only cost memory in proportion; the reading is the same.
constexpr long long largest_vertex_count = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  long long n = 0;
  if (fuzz::leading_number(data, size, n) && n > largest_vertex_count && n <= 2147483647LL)
    return 0;
  const std::string path = fuzz::write_input("edges.txt", data, size);
  for (bool backtracking : {false, true}) {
    Graph g;
    try {
      g.read_input(path, false, backtracking);
    } catch (const Error& e) {
      FUZZ_CHECK(!e.message().empty());
      continue;
    }
    FUZZ_CHECK(g.V >= 1 && g.dynamic_E >= 1 && g.original_V >= 0 && g.original_V <= g.V);
    FUZZ_CHECK(g.out_edges.offsets.size() == static_cast<std::size_t>(g.V) + 1);
    FUZZ_CHECK(g.out_edges.offsets[static_cast<std::size_t>(g.V)] == g.dynamic_E);
    FUZZ_CHECK(g.out_edges.edges.size() == static_cast<std::size_t>(g.dynamic_E));
    for (std::size_t i = 1; i < g.timestamps.size(); ++i)
      FUZZ_CHECK(g.timestamps[i - 1] < g.timestamps[i]);
    FUZZ_CHECK(!g.timestamps.empty() && g.timestamps.back() < 2147483647);
    for (int x = 0; x < g.V; ++x) {
      const std::int64_t begin = g.out_edges.offsets[static_cast<std::size_t>(x)];
      const std::int64_t end = g.out_edges.offsets[static_cast<std::size_t>(x) + 1];
      FUZZ_CHECK(begin <= end);
      for (std::int64_t j = begin; j < end; ++j) {
        const Edge& e = g.out_edges.edges[static_cast<std::size_t>(j)];
        FUZZ_CHECK(e.u == x && e.v >= 0 && e.v < g.V);
        FUZZ_CHECK(e.t >= g.timestamps.front() && e.t <= g.timestamps.back());
      }
    }
  }
  return 0;
}
