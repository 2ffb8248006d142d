// The label-setting search as it was before the step layout: wake-up lists
// filled at first reach, per-vertex distance and reach records, edge costs
// written into the shared edge lists. Kept for the tests as a second
// reference next to the exhaustive search, since the new search must
// reproduce its values, reach records and errors exactly.
#pragma once

#include <string>

#include "graph/graph.h"

namespace reference {

// One run of `algo` (fastest, reverse, hopcount, cheapest, minwait) from
// `source` by the old search, results in g's per-vertex arrays as the new
// search leaves them. Throws the same errors.
void run(Graph& g, const std::string& algo, int source);
// The linear combination with weights c1..c6.
void run_linear(Graph& g, int source, int c1, int c2, int c3, int c4, int c5, int c6);

}  // namespace reference
