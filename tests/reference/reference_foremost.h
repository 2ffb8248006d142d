// The breadth-first foremost search as it was before the streaming search
// replaced it, kept for the tests as a second reference: one step at a time,
// vertices woken through per-step lists and expanded over their own out-edge
// lists. Runs on the graph's per-tail lists and a workspace's run state.
#pragma once

#include <vector>

#include "search/workspace.h"

namespace reference {

// What only this search keeps.
struct State {
  std::vector<ForemostRecord> reached_algo1;  // latest arrival of each vertex
  std::vector<int> edge_track;      // first out-edge not yet behind the current step
  std::vector<std::vector<int>> node_list;  // per step: vertices with out-edges then
  int source_length = 0;                    // out-degree of the source
};

// Leaves w.predecessor without records in a store of its own, laid out
// anew with one place per in-edge: the references share neither the
// product's bound nor its clearing between runs, so a fault there shows as
// a difference.
void fresh_records(Workspace& w);

// A foremost run from `source`: resets the run state and fills values,
// f_time, nodes_to_reach and with backtracking the records, as the old search
// did.
void run_foremost(Workspace& w, State& st, int source);

}  // namespace reference
