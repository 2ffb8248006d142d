// The scratch room the steps keep per local vertex of a step: the local
// arrays of the general and records steps (its leaving cost and cheapest
// arrival, cleared again at the step's end, so that a step costs what it
// touches), and the room of the chain heap (label_chain_heap.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Criterion;
class LabelSearch;
class Workspace;

namespace label_detail {

// A step of one kind, called with the search whose shared state it reads.
using StepFunction = void (*)(LabelSearch& search, Workspace& w, const Criterion& c,
                              std::size_t step, int source);

struct Local {
  int dist;       // cost of leaving at this step (distance)
  int cost;       // cheapest arrival at this step (reached_algo2's field 0)
  int from;       // its tail
  int from_time;  // the tail's leaving label (backtracking_tmp of the tail)
  // Where the arrival's tail had its turn in the step's cost order: before
  // the chain turn `gap`, and there at heap key `key` (all ones for the
  // chain turn itself; gap -1 for the source's own edges).
  int gap;
  // A tail that is no chain tail: the chain turn that gave it its cost
  // last, -1 when it had it before any.
  int improved;
  std::uint64_t key;
};

// An arrival of the step whose value is folded after the step's fronts
// are read, with the tail it came from for its record.
struct Deferred {
  std::uint32_t x;
  int cost;
  int from;
  int from_time;
};

struct StepLocals {
  std::vector<Local> local;
  // Per local tail, the arrival step of the label it leaves from (the old
  // search's backtracking_tmp); read with walk records only.
  std::vector<int> leave_time;
  std::vector<std::uint32_t> touched;  // local tails given a leaving cost at this step
  std::vector<Deferred> deferred;

  // Room for steps of up to max_vertices vertices, every entry clear (also
  // after a run that stopped with an error).
  void size_for(std::size_t max_vertices, int unreached) {
    if (leave_time.size() < max_vertices) leave_time.resize(max_vertices);
    if (deferred.size() < max_vertices) deferred.resize(max_vertices);
    Local clear{};
    clear.dist = unreached;
    clear.cost = unreached;
    clear.improved = -1;
    local.assign(std::max(local.size(), max_vertices), clear);
  }
};

// The chain heap's room, kept by each step that uses it.
struct ChainHeapScratch {
  std::vector<std::uint64_t> keys;
  std::vector<std::uint32_t> level;  // tails at the cost being taken
};
}  // namespace label_detail
