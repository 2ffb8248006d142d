// The breadth-first foremost search as it was before the streaming search
// replaced it, kept for the tests as a second reference: one step at a time,
// vertices woken through per-step lists and expanded over their own out-edge
// lists. Runs on the graph's per-tail lists and its run state.
#pragma once

class Graph;

namespace reference {

// A foremost run from `source`: resets the run state and fills arr_time,
// f_time, and with backtracking the records, as the old search did.
void run_foremost(Graph& g, int source);

}  // namespace reference
