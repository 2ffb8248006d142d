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
  if (V_ != V || vertex_state_.size() != static_cast<std::size_t>(V)) vertex_state_.assign(V, none);
  V_ = V;
  state_.clear();
  // Most runs make about as many states as they have targets: room for
  // them at once instead of copies as the states grow.
  if (state_.capacity() < targets + targets / 4) state_.reserve(targets + targets / 4);
  lookups_.clear();
  target_state_.resize(targets);
  has_cycle_.assign(targets, 0);
}

namespace {
// Orders `items` by key(item), an unsigned value below `limit`: counting
// passes over equal digits of at most 12 bits, the low bits first, through
// `scratch`; a comparison sort for few items. `count` holds the counters.
template <class T, class Key>
void sort_by(std::vector<T>& items, std::vector<T>& scratch, std::vector<std::size_t>& count,
             std::uint32_t limit, Key key) {
  if (items.size() < 4096) {
    std::sort(items.begin(), items.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
    return;
  }
  int bits = 0;
  while (bits < 32 && ((limit - 1) >> bits) != 0) ++bits;
  // Few buckets stay in the cache while the items scatter into them.
  const int passes = (bits + 11) / 12;
  if (passes == 0) return;
  const int digit = (bits + passes - 1) / passes;
  const std::uint32_t mask = (std::uint32_t{1} << digit) - 1;
  scratch.resize(items.size());
  count.resize(std::size_t{1} << digit);
  for (int shift = 0; shift < bits; shift += digit) {
    std::fill(count.begin(), count.end(), 0);
    for (const T& x : items) ++count[(key(x) >> shift) & mask];
    std::size_t sum = 0;
    for (std::size_t& c : count) {
      const std::size_t here = c;
      c = sum;
      sum += here;
    }
    for (const T& x : items) scratch[count[(key(x) >> shift) & mask]++] = x;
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
  steps_.clear();
  for (std::size_t root = 0; root < n; ++root)
    if (state_[root].next < 0) steps_.push_back(static_cast<int>(root));
  // Only states without a repeat are entered: below a repeat every state
  // has one too, which is what state_cycle_ says already. So each vertex is
  // on the current chain at most once. A vertex with one state can repeat
  // only through that state coming round again, which no chain from a
  // root does: only vertices with more states are marked.
  while (!steps_.empty()) {
    const int step = steps_.back();
    steps_.pop_back();
    if (step < 0) {
      vertex_state_[static_cast<std::size_t>(~step)] = none;
      continue;
    }
    const State& s = state_[static_cast<std::size_t>(step)];
    if (s.shared) {
      int& mark = vertex_state_[static_cast<std::size_t>(s.vertex)];
      if (mark == on_chain) continue;  // repeats a vertex of its chain
      mark = on_chain;
      steps_.push_back(~s.vertex);
    }
    state_cycle_[static_cast<std::size_t>(step)] = 0;
    // The states moving here wait on the stack; fetching what they lead
    // to now overlaps those loads.
    for (int from = s.first_from; from != none;) {
      const State& f = state_[static_cast<std::size_t>(from)];
      if (f.first_from != none) __builtin_prefetch(&state_[static_cast<std::size_t>(f.first_from)]);
      steps_.push_back(from);
      from = f.sibling;
    }
  }
}

void CycleCounter::clear_used() {
  // After the depth-first pass only vertices of states still hold one;
  // where they are many, one sweep over all is cheaper than a write each.
  if (state_.size() * 8 > vertex_state_.size()) {
    std::fill(vertex_state_.begin(), vertex_state_.end(), none);
  } else {
    for (const State& s : state_) vertex_state_[static_cast<std::size_t>(s.vertex)] = none;
  }
}

}  // namespace walks
