#include "graph/walks.h"

#include <algorithm>

namespace walks {

void append_path(std::string& out, const std::vector<int>& path) {
  out += "Path: \n";
  char digits[16];
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) out += "->";
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, path[i]);
    out.append(digits, r.ptr);
  }
  out += '\n';
}

void CycleCounter::reset(std::size_t targets, int V) {
  // Every target adds a state or none; at least twice as many slots as
  // states keeps probe runs short.
  std::size_t slots = 16;
  int bits = 4;
  while (slots < 2 * targets) {
    slots *= 2;
    ++bits;
  }
  if (slots > slot_key_.size()) {
    slot_key_.assign(slots, empty_key);
    slot_state_.resize(slots);
  } else {
    std::fill(slot_key_.begin(), slot_key_.end(), empty_key);
    slots = slot_key_.size();
    bits = 0;
    while ((std::size_t{1} << bits) < slots) ++bits;
  }
  shift_ = 64 - bits;
  state_vertex_.clear();
  state_next_.clear();
  on_chain_.assign(static_cast<std::size_t>(V), 0);
  target_state_.resize(targets);
  has_cycle_.assign(targets, 0);
}

int CycleCounter::find_or_add(int vertex, int time, bool& added) {
  const std::uint64_t key = key_of(vertex, time);
  const std::size_t mask = slot_key_.size() - 1;
  std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
  while (true) {
    const std::uint64_t k = slot_key_[slot];
    if (k == key) {
      added = false;
      return slot_state_[slot];
    }
    if (k == empty_key) break;
    slot = (slot + 1) & mask;
  }
  const int state = static_cast<int>(state_vertex_.size());
  slot_key_[slot] = key;
  slot_state_[slot] = state;
  state_vertex_.push_back(vertex);
  state_next_.push_back(no_successor);
  added = true;
  if (2 * state_vertex_.size() > slot_key_.size()) grow();
  return state;
}

void CycleCounter::grow() {
  std::vector<std::uint64_t> keys(2 * slot_key_.size(), empty_key);
  std::vector<int> states(keys.size());
  --shift_;
  const std::size_t mask = keys.size() - 1;
  for (std::size_t s = 0; s < slot_key_.size(); ++s) {
    const std::uint64_t key = slot_key_[s];
    if (key == empty_key) continue;
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
    while (keys[slot] != empty_key) slot = (slot + 1) & mask;
    keys[slot] = key;
    states[slot] = slot_state_[s];
  }
  slot_key_.swap(keys);
  slot_state_.swap(states);
}

void CycleCounter::mark_cycles() {
  const std::size_t n = state_vertex_.size();
  // A state that no root reaches runs round forever: it has a cycle.
  state_cycle_.assign(n, 1);
  from_start_.assign(n + 2, 0);
  for (std::size_t s = 0; s < n; ++s)
    if (state_next_[s] != no_successor) ++from_start_[static_cast<std::size_t>(state_next_[s]) + 2];
  for (std::size_t s = 2; s < n + 2; ++s) from_start_[s] += from_start_[s - 1];
  from_.resize(n);
  for (std::size_t s = 0; s < n; ++s)
    if (state_next_[s] != no_successor)
      from_[static_cast<std::size_t>(from_start_[static_cast<std::size_t>(state_next_[s]) + 1]++)] =
          static_cast<int>(s);
  // Now from_start_[s] .. from_start_[s + 1] delimit the states moving to s.
  cursor_.assign(from_start_.begin(), from_start_.begin() + static_cast<std::ptrdiff_t>(n));

  // Only states without a repeat are entered: below a repeat every state
  // has one too, which is what state_cycle_ says already. So the vertices
  // of the current chain are marked at most once each.
  for (std::size_t root = 0; root < n; ++root) {
    if (state_next_[root] != no_successor) continue;
    stack_.clear();
    stack_.push_back(static_cast<int>(root));
    on_chain_[static_cast<std::size_t>(state_vertex_[root])] = 1;
    state_cycle_[root] = 0;
    while (!stack_.empty()) {
      const std::size_t s = static_cast<std::size_t>(stack_.back());
      int& cursor = cursor_[s];
      if (cursor == from_start_[s + 1]) {
        on_chain_[static_cast<std::size_t>(state_vertex_[s])] = 0;
        stack_.pop_back();
        continue;
      }
      const std::size_t child = static_cast<std::size_t>(from_[static_cast<std::size_t>(cursor++)]);
      char& seen = on_chain_[static_cast<std::size_t>(state_vertex_[child])];
      if (seen) continue;  // repeats a vertex of its chain
      seen = 1;
      state_cycle_[child] = 0;
      stack_.push_back(static_cast<int>(child));
    }
  }
}

}  // namespace walks
