#include "walks/walks.h"

#include <algorithm>
#include <limits>

#include "util/huge_pages.h"
#include "util/radix_sort.h"
#include "util/tuning.h"

namespace walks {

void append_path(std::string& out, const std::vector<int>& path) {
  // Written in place into room for the longest text, then cut to length.
  static constexpr char head[] = "Path: \n";
  constexpr std::size_t head_size = sizeof head - 1;
  constexpr std::size_t most_per_vertex = 2 + 11;  // "->" and an int
  const std::size_t old_size = out.size();
  out.resize(old_size + head_size + most_per_vertex * path.size() + 1);
  char* const begin = &out[0];
  char* p = std::copy(head, head + head_size, begin + old_size);
  char* const end = begin + out.size();
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) {
      p[0] = '-';
      p[1] = '>';
      p += 2;
    }
    p = std::to_chars(p, end, path[i]).ptr;
  }
  *p++ = '\n';
  out.resize(static_cast<std::size_t>(p - begin));
}

namespace {
// Empties v and gives it room for n items, in huge pages where it needs new
// storage: its items are read and written at random.
template <class T>
void empty_room(std::vector<T>& v, std::size_t n) {
  v.clear();
  if (v.capacity() >= n) return;
  std::vector<T>().swap(v);
  v.reserve(n);
  advise_huge(v.data(), n * sizeof(T));
}
}  // namespace

void WalkVisits::grow() {
  const std::size_t size = slots_.empty() ? first_slots : 2 * slots_.size();
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(size, Slot{free_slot, 0});
  mask_ = size - 1;
  shift_ = 32;
  for (std::size_t s = size; s > 1; s >>= 1) --shift_;
  for (std::uint32_t& at : used_) {
    const Slot& slot = old[at];
    std::size_t to = slot_of(slot.vertex);
    while (slots_[to].vertex != free_slot) to = (to + 1) & mask_;
    slots_[to] = slot;
    at = static_cast<std::uint32_t>(to);
  }
}

void CycleCounter::size_for(int V) {
  if (on_chain_.size() != static_cast<std::size_t>(V)) {
    fresh(on_chain_, static_cast<std::size_t>(V), std::uint16_t{0});
    fresh(first_state_, static_cast<std::size_t>(V), VertexState{0, none});
  }
}

void CycleCounter::reset(std::size_t targets, int V) {
  // Cleared by the previous run; only a change of size needs filling.
  size_for(V);
  V_ = V;
  // Most runs make about as many states as they have targets: room for
  // them at once instead of copies as the states grow.
  empty_room(state_, targets + targets / 4);
  empty_room(state_records_, targets + targets / 4);
  if (used_slots_.capacity() < targets / 2) used_slots_.reserve(targets / 2);
  empty_room(lookups_, targets);
  empty_room(next_lookups_, targets);
  empty_room(target_state_, targets);
  target_state_.resize(targets);
  empty_room(has_cycle_, targets);
  has_cycle_.resize(targets, 0);
}

void CycleCounter::grow_table(std::size_t states) {
  std::size_t size = 64;
  unsigned shift = 58;
  while (3 * size < 4 * states) {
    size *= 2;
    --shift;
  }
  if (size <= table_.size()) return;
  old_table_.swap(table_);
  fresh(table_, size, Slot{0, 0, none});
  table_mask_ = size - 1;
  table_shift_ = shift;
  for (int& used : used_slots_) {
    const Slot& slot = old_table_[static_cast<std::size_t>(used)];
    std::size_t at = slot_of(slot.vertex, slot.time);
    while (table_[at].state >= 0) at = (at + 1) & table_mask_;
    table_[at] = slot;
    used = static_cast<int>(at);
  }
  old_table_.clear();
  old_table_.shrink_to_fit();
}

namespace {
// Orders `items` by key(item), an unsigned value below `limit`: the radix
// sort with equal digits of at most tuning::walk_digit_bits (few buckets
// stay in the cache while the items scatter into them) through `scratch`;
// a comparison sort for few items. `count` holds the counters.
template <class T, class Key>
void sort_by(std::vector<T>& items, std::vector<T>& scratch, std::vector<std::size_t>& count,
             std::uint32_t limit, Key key) {
  if (items.size() < tuning::lookups_radix_from) {
    std::sort(items.begin(), items.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
    return;
  }
  unsigned bits = 0;
  while (bits < 32 && ((limit - 1) >> bits) != 0) ++bits;
  const unsigned passes = (bits + tuning::walk_digit_bits - 1) / tuning::walk_digit_bits;
  if (passes == 0) return;
  const unsigned digit = (bits + passes - 1) / passes;
  scratch.resize(items.size());
  count.resize(std::size_t{passes} << digit);
  radix_sort(items.data(), items.size(), scratch.data(), passes, digit, count.data(), key);
}
}  // namespace

void CycleCounter::sort_lookups(std::vector<Lookup>& lookups, std::vector<Lookup>& scratch) {
  sort_by(lookups, scratch, radix_count_, static_cast<std::uint32_t>(V_),
          [](const Lookup& l) { return static_cast<std::uint32_t>(l.vertex); });
}

void CycleCounter::mark_chain(int state, std::uint16_t bit, bool set) {
  for (;;) {
    const State& s = state_[static_cast<std::size_t>(state)];
    std::uint16_t& mark = on_chain_[static_cast<std::size_t>(s.vertex)];
    mark = set ? static_cast<std::uint16_t>(mark | bit) : static_cast<std::uint16_t>(mark & ~bit);
    if (s.next < 0) return;
    state = s.next;
  }
}

int CycleCounter::take_waiting(int w) {
  int from = -1;
  for (int d = 0; d < walkers; ++d)
    if (d != w && (from < 0 || walker_steps_[d].size() > walker_steps_[from].size())) from = d;
  std::vector<int>& steps = walker_steps_[static_cast<std::size_t>(from)];
  std::size_t& low = walker_low_[from];
  // The state on top is the donor's next step: taken, it could go back and
  // forth without ever being walked.
  for (; low + 1 < steps.size(); ++low) {
    if (steps[low] >= 0) {
      const int state = steps[low];
      steps[low++] = taken;
      return state;
    }
  }
  return none;
}

// Only states without a repeat are entered: below a repeat every state has
// one too, which is what state_cycle_ says already. So each vertex is on a
// chain at most once. A chain's step waits on the load of the state before
// it; the subtrees below split_depth are walked by several chains side by
// side, so that their loads overlap. Each chain enters a state's first
// child and keeps its next sibling on the stack, one load per step.
void CycleCounter::mark_cycles() {
  const std::size_t n = state_.size();
  // A state that no root reaches runs round forever: it has a cycle.
  empty_room(state_cycle_, n + n / 4);
  state_cycle_.resize(n, 1);
  // The reversed chains, threaded through the states in one pass; the
  // state each one moves to is known ahead, so its load is fetched early.
  constexpr std::size_t thread_ahead = 16;
  for (std::size_t s = 0; s < n; ++s) {
    if (s + thread_ahead < n) {
      const int later = state_[s + thread_ahead].next;
      if (later >= 0) __builtin_prefetch(&state_[static_cast<std::size_t>(later)], 1);
    }
    const int next = state_[s].next;
    if (next < 0) continue;
    State& to = state_[static_cast<std::size_t>(next)];
    state_[s].sibling = to.first_from;
    to.first_from = static_cast<int>(s);
  }
  top_steps_.clear();
  split_.clear();
  for (std::size_t root = 0; root < n; ++root)
    if (state_[root].next < 0) top_steps_.push_back(TopStep{static_cast<int>(root), 0});
  while (!top_steps_.empty()) {
    const TopStep step = top_steps_.back();
    top_steps_.pop_back();
    if (step.step < 0) {
      on_chain_[static_cast<std::size_t>(~step.step)] &= static_cast<std::uint16_t>(~top_bit);
      continue;
    }
    const State& s = state_[static_cast<std::size_t>(step.step)];
    if (s.sibling != none) top_steps_.push_back(TopStep{s.sibling, step.depth});
    std::uint16_t& mark = on_chain_[static_cast<std::size_t>(s.vertex)];
    if (mark & top_bit) continue;  // repeats a vertex of its chain
    state_cycle_[static_cast<std::size_t>(step.step)] = 0;
    if (s.first_from == none) continue;
    if (step.depth == split_depth) {
      split_.push_back(step.step);
      continue;
    }
    mark |= top_bit;
    top_steps_.push_back(TopStep{~s.vertex, step.depth});
    top_steps_.push_back(TopStep{s.first_from, step.depth + 1});
  }

  // Below split_depth: walker w takes the next subtree when its stack is
  // empty, with the chain above it marked in its bit. Once none is left,
  // it takes the state waiting lowest on another walker's stack, whose
  // subtree is likely large, with the chain above that state: one large
  // subtree is walked by many walkers, not one after the other.
  int walking[walkers];
  std::size_t next_split = 0;
  for (int w = 0; w < walkers; ++w) {
    walking[w] = none;
    walker_low_[w] = 0;
  }
  for (bool any = true; any;) {
    any = false;
    for (int w = 0; w < walkers; ++w) {
      std::vector<int>& steps = walker_steps_[w];
      const std::uint16_t bit = static_cast<std::uint16_t>(1u << w);
      if (steps.empty()) {
        if (walking[w] != none) mark_chain(walking[w], bit, false);
        walking[w] = none;
        int first = none;
        if (next_split < split_.size()) {
          walking[w] = split_[next_split++];
          first = state_[static_cast<std::size_t>(walking[w])].first_from;
        } else {
          first = take_waiting(w);
          if (first == none) continue;
          walking[w] = state_[static_cast<std::size_t>(first)].next;
        }
        mark_chain(walking[w], bit, true);
        __builtin_prefetch(&state_[static_cast<std::size_t>(first)]);
        steps.push_back(first);
        any = true;
        continue;
      }
      any = true;
      const int step = steps.back();
      steps.pop_back();
      if (walker_low_[w] > steps.size()) walker_low_[w] = steps.size();
      if (step < 0) {
        if (step != taken) on_chain_[static_cast<std::size_t>(~step)] &= static_cast<std::uint16_t>(~bit);
        continue;
      }
      const State& s = state_[static_cast<std::size_t>(step)];
      if (s.sibling != none) {
        __builtin_prefetch(&state_[static_cast<std::size_t>(s.sibling)]);
        steps.push_back(s.sibling);
      }
      std::uint16_t& mark = on_chain_[static_cast<std::size_t>(s.vertex)];
      if (mark & bit) continue;  // repeats a vertex of its chain
      state_cycle_[static_cast<std::size_t>(step)] = 0;
      if (s.first_from == none) continue;
      mark |= bit;
      steps.push_back(~s.vertex);
      __builtin_prefetch(&state_[static_cast<std::size_t>(s.first_from)]);
      steps.push_back(s.first_from);
    }
  }
}

void CycleCounter::clear_used() {
  // Where the states are many, one sweep over the vertices is cheaper than
  // a write each.
  if (state_.size() * 8 > first_state_.size()) {
    std::fill(first_state_.begin(), first_state_.end(), VertexState{0, none});
  } else {
    for (const State& s : state_) first_state_[static_cast<std::size_t>(s.vertex)].state = none;
  }
  if (used_slots_.size() * 8 > table_.size()) {
    std::fill(table_.begin(), table_.end(), Slot{0, 0, none});
  } else {
    for (int used : used_slots_) table_[static_cast<std::size_t>(used)].state = none;
  }
  used_slots_.clear();
}

}  // namespace walks
