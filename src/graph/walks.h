// Walks rebuilt from a search's reach records.
//
// predecessor[v] holds v's records (t, u, a) in the order the search
// appended them: v reached at step t from u, where the walk had reached u
// at step a. A walk is rebuilt backwards from backtracking_opt[target] =
// (t, u, a): go to u, continue with u's first record whose field 0 equals
// a, and so on until the source. Each search appends a vertex's records one
// step after the other, so field 0 never decreases along predecessor[v] and
// the first matching record is found by binary search.
//
// The code here reads the records only through size() and operator[], so
// that it does not depend on how a search stores them.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace walks {

// Index of the first record of `records` whose field 0 equals `time`, or
// records.size() when none does. `records` must be sorted by field 0.
template <class Records>
std::size_t first_record_at(const Records& records, int time) {
  std::size_t lo = 0;
  std::size_t hi = records.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (std::get<0>(records[mid]) < time)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < records.size() && std::get<0>(records[lo]) == time ? lo : records.size();
}

// Appends a walk as it is printed: "Path: ", then the vertices joined by
// "->", each on a line of its own.
void append_path(std::string& out, const std::vector<int>& path);

// Tells, for many targets of one run at once, whether the walk that
// pathing rebuilds passes some vertex twice (pathing's cycle != 0),
// without rebuilding any walk.
//
// A rebuild is a chain of states (vertex u, wanted time a): the state
// processes u and moves to the state named by u's first record at a; it
// ends at the source (not processed) or after a vertex without such a
// record (processed). The next state depends on the state alone, so the
// states used by all targets form a forest whose roots are the states that
// end a walk, plus states whose chain runs round forever. A walk has a
// cycle exactly when its chain repeats a vertex before it ends: pathing's
// stop after more visits than records only ever fires at such a repeat,
// and an endless chain repeats a vertex for sure. One depth-first pass
// from the roots, over the reversed chains, with the vertices of the
// current chain marked, answers every state at once.
//
// The state lives here between runs, so that a run allocates nothing once
// the buffers have grown.
class CycleCounter {
 public:
  // Marks has_cycle()[k] for targets[k], reached from `source`, whose first
  // state is (std::get<1>(opt[t]), std::get<2>(opt[t])) for t = targets[k];
  // returns the number of marked targets. Vertices lie in [0, V).
  template <class Predecessors, class Opt>
  int count(const Predecessors& predecessor, const Opt& backtracking_opt,
            const std::vector<int>& targets, int source, int V);

  const std::vector<char>& has_cycle() const { return has_cycle_; }

 private:
  static constexpr std::uint64_t empty_key = ~std::uint64_t{0};
  static constexpr int no_successor = -1;

  static std::uint64_t key_of(int vertex, int time) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(vertex)) << 32) |
           static_cast<std::uint32_t>(time);
  }
  void reset(std::size_t targets, int V);
  // The state's index; `added` tells whether it is new.
  int find_or_add(int vertex, int time, bool& added);
  void grow();
  // Depth-first pass from the roots: fills state_cycle_.
  void mark_cycles();

  // Open-addressing table from (vertex, time) to a state index.
  std::vector<std::uint64_t> slot_key_;
  std::vector<int> slot_state_;
  int shift_ = 64;
  // Per state: its vertex and the state it moves to.
  std::vector<int> state_vertex_;
  std::vector<int> state_next_;
  std::vector<char> state_cycle_;
  // Reversed chains: the states moving to state s are
  // from_[from_start_[s] .. from_start_[s + 1]).
  std::vector<int> from_start_;
  std::vector<int> from_;
  std::vector<int> cursor_;
  std::vector<int> stack_;
  std::vector<char> on_chain_;
  std::vector<int> target_state_;
  std::vector<char> has_cycle_;
};

template <class Predecessors, class Opt>
int CycleCounter::count(const Predecessors& predecessor, const Opt& backtracking_opt,
                        const std::vector<int>& targets, int source, int V) {
  reset(targets.size(), V);
  // Follow each target's chain until it meets a known state or ends.
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const auto& opt = backtracking_opt[static_cast<std::size_t>(targets[k])];
    int vertex = std::get<1>(opt);
    int time = std::get<2>(opt);
    if (vertex == source) {
      target_state_[k] = no_successor;  // the walk is target, source
      continue;
    }
    bool added = false;
    int state = find_or_add(vertex, time, added);
    target_state_[k] = state;
    while (added) {
      const auto& records = predecessor[static_cast<std::size_t>(vertex)];
      const std::size_t match = first_record_at(records, time);
      if (match == records.size()) break;  // the walk ends at this vertex
      vertex = std::get<1>(records[match]);
      time = std::get<2>(records[match]);
      if (vertex == source) break;
      const int next = find_or_add(vertex, time, added);
      state_next_[static_cast<std::size_t>(state)] = next;
      state = next;
    }
  }
  mark_cycles();
  int with_cycle = 0;
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const int state = target_state_[k];
    const char cycle = state != no_successor && state_cycle_[static_cast<std::size_t>(state)];
    has_cycle_[k] = cycle;
    with_cycle += cycle;
  }
  return with_cycle;
}

}  // namespace walks
