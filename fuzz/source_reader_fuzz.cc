// The source-file reader on arbitrary bytes, against a fixed small graph:
// it throws Error, or reads every token as strtoll does, reduced modulo the
// vertex count.
#include <cstdint>
#include <cstdlib>

#include "fuzz_util.h"
#include "util/error.h"
#include "graph/graph.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Read once: each reader opens its file with a block of a megabyte,
  // which would otherwise take most of the time of a run.
  static Graph& g = *[] {
    Graph* graph = new Graph();
    graph->read_input(fuzz::write_input("graph.txt", fuzz::small_graph()), false, false);
    return graph;
  }();
  g.sources.clear();
  const std::string path = fuzz::write_input("sources.txt", data, size);
  try {
    g.initial_file_query(path);
  } catch (const Error& e) {
    FUZZ_CHECK(!e.message().empty());
    return 0;
  }
  const std::vector<std::string> t =
      fuzz::tokens(std::string(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(t.size() == g.sources.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    long long s = 0;
    FUZZ_CHECK(fuzz::strtoll_whole(t[i], s));
    FUZZ_CHECK(s >= 0 && s <= 2147483647LL);
    FUZZ_CHECK(g.sources[i] == static_cast<int>(s % g.V));
  }
  return 0;
}
