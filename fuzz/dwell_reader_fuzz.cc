// The dwell-time reader on arbitrary bytes, against a fixed small graph:
// it throws Error, or (on a count mismatch) leaves every bound at 0, or
// reads bounds that are exactly what strtoll reads from the same tokens.
#include <algorithm>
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
  std::fill(g.dwell_time.begin(), g.dwell_time.end(), 0);
  const std::string path = fuzz::write_input("dwell.txt", data, size);
  fuzz::QuietCout quiet;
  // The warning of a count mismatch goes to stderr; keep the log readable.
  std::streambuf* err = std::cerr.rdbuf(std::cout.rdbuf());
  bool read = true;
  try {
    g.dwell_for_file(path);
  } catch (const Error&) {
    read = false;
  }
  std::cerr.rdbuf(err);
  if (!read) return 0;

  const std::vector<std::string> t =
      fuzz::tokens(std::string(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(t.size() >= 2);
  long long declared = 0;
  long long mode = 0;
  FUZZ_CHECK(fuzz::strtoll_whole(t[0], declared) && fuzz::strtoll_whole(t[1], mode));
  if (declared != g.V) {
    for (long long bound : g.dwell_time) FUZZ_CHECK(bound == 0);
    return 0;
  }
  FUZZ_CHECK(t.size() >= 2 + static_cast<std::size_t>(g.V));
  for (int i = 0; i < g.V; ++i) {
    long long expected = 0;
    const std::string& token = t[2 + static_cast<std::size_t>(i)];
    const bool in_range = fuzz::strtoll_whole(token, expected);
    if (!in_range || g.dwell_time[static_cast<std::size_t>(i)] != expected)
      std::fprintf(stderr, "vertex %d: token '%s' read as %lld; strtoll: %s %lld\n", i,
                   token.c_str(), static_cast<long long>(g.dwell_time[static_cast<std::size_t>(i)]),
                   in_range ? "reads" : "refuses, out of range or not whole:", expected);
    FUZZ_CHECK(in_range);
    FUZZ_CHECK(g.dwell_time[static_cast<std::size_t>(i)] == expected);
  }
  return 0;
}
