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
  // Cleared by the previous run; only a change of size needs filling.
  vertex_data_.resize(V);
  V_ = V;
  state_.clear();
  lookups_.clear();
  target_state_.resize(targets);
  has_cycle_.assign(targets, 0);
}

std::size_t CycleCounter::block_of(int vertex, std::size_t records) {
  int& start = vertex_data(vertex).block_start;
  if (start == none) {
    start = static_cast<int>(block_.size());
    // A quarter more room at a time, not double: the blocks sum to about
    // the number of records, which are many.
    const std::size_t needed = block_.size() + records + 1;
    if (needed > block_.capacity()) block_.reserve(std::max(needed, block_.capacity() / 4 * 5));
    block_.resize(needed, none);
    touched_.push_back(vertex);
  }
  return static_cast<std::size_t>(start);
}

namespace {
// Orders `items` by key(item), an unsigned value below `limit`: counting
// passes over 16 bits each, the low bits first, through `scratch`; a
// comparison sort for few items. `count` holds the counters.
template <class T, class Key>
void sort_by(std::vector<T>& items, std::vector<T>& scratch, std::vector<std::size_t>& count,
             std::uint32_t limit, Key key) {
  if (items.size() < 4096) {
    std::sort(items.begin(), items.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
    return;
  }
  scratch.resize(items.size());
  count.resize(std::size_t{1} << 16);
  for (int shift = 0; shift < 32 && (limit - 1) >> shift != 0; shift += 16) {
    std::fill(count.begin(), count.end(), 0);
    for (const T& x : items) ++count[(key(x) >> shift) & 0xFFFF];
    std::size_t sum = 0;
    for (std::size_t& c : count) {
      const std::size_t here = c;
      c = sum;
      sum += here;
    }
    for (const T& x : items) scratch[count[(key(x) >> shift) & 0xFFFF]++] = x;
    items.swap(scratch);
  }
}
}  // namespace

void CycleCounter::sort_lookups(std::vector<Lookup>& lookups, std::vector<Lookup>& scratch) {
  sort_by(lookups, scratch, radix_count_, static_cast<std::uint32_t>(V_),
          [](const Lookup& l) { return static_cast<std::uint32_t>(l.vertex); });
}

void CycleCounter::mark_cycles() {
  const std::size_t n = state_.size();
  // A state that no root reaches runs round forever: it has a cycle.
  state_cycle_.assign(n, 1);
  arrows_.clear();
  for (std::size_t s = 0; s < n; ++s)
    if (state_[s].next >= 0)
      arrows_.push_back(Arrow{state_[s].next, static_cast<int>(s), state_[s].vertex});
  sort_by(arrows_, sorted_arrows_, radix_count_, static_cast<std::uint32_t>(n),
          [](const Arrow& a) { return static_cast<std::uint32_t>(a.to); });
  from_.assign(n, Range{0, 0});
  for (std::size_t i = 0; i < arrows_.size(); ++i) {
    Range& r = from_[static_cast<std::size_t>(arrows_[i].to)];
    if (i == 0 || arrows_[i - 1].to != arrows_[i].to) r.begin = static_cast<int>(i);
    r.end = static_cast<int>(i) + 1;
  }

  // Only states without a repeat are entered: below a repeat every state
  // has one too, which is what state_cycle_ says already. So each vertex is
  // on the current chain at most once.
  constexpr int leave = -2;
  steps_.clear();
  for (std::size_t root = 0; root < n; ++root)
    if (state_[root].next < 0)
      steps_.push_back(Arrow{none, static_cast<int>(root), state_[root].vertex});
  while (!steps_.empty()) {
    const Arrow step = steps_.back();
    steps_.pop_back();
    int& on_chain = vertex_data(step.vertex).on_chain;
    if (step.to == leave) {
      on_chain = 0;
      continue;
    }
    if (on_chain) continue;  // repeats a vertex of its chain
    on_chain = 1;
    state_cycle_[static_cast<std::size_t>(step.from)] = 0;
    steps_.push_back(Arrow{leave, step.from, step.vertex});
    // All the states moving here wait on the stack; fetching their data
    // now overlaps the loads of siblings.
    const Range r = from_[static_cast<std::size_t>(step.from)];
    for (int i = r.begin; i < r.end; ++i) {
      const Arrow& a = arrows_[static_cast<std::size_t>(i)];
      __builtin_prefetch(&vertex_data(a.vertex));
      __builtin_prefetch(&from_[static_cast<std::size_t>(a.from)]);
      steps_.push_back(a);
    }
  }
}

void CycleCounter::clear_used() {
  for (int v : touched_) vertex_data(v).block_start = none;
  touched_.clear();
  block_.clear();
}

}  // namespace walks
