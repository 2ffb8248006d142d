// The walks' texts from the cycle counter's states: a layout of the
// reversed chains in which a walk is a few runs of places side by side,
// each with its text, and the place where each state's walk stops.
//
// The layout is a heavy-path one: each state's child with the largest
// subtree follows it in a depth-first preorder, so that reversed, a chain
// runs forwards through consecutive places until it reaches a state that is
// not its parent's largest child; a walk up from any state changes runs at
// most log2(states) times.
//
// Where a walk stops: a walk from state s visits the states of its chain s,
// next(s), ... and stops at the first one whose vertex it has now visited
// more times than the vertex allows (as many visits as it has records, and
// at least one). Going down the forest from the roots, with the chain from
// the root to s at hand, the stop for s is the deeper (the nearer to s) of
// the stop for s's parent and the k-th occurrence of s's vertex above s (k
// the visits it allows): only that vertex's count changes from the
// parent's walk to s's.
#include <algorithm>
#include <charconv>

#include "walks/walks.h"

namespace walks {

namespace {
// n copies of `fill` in v, in the room it has.
template <class T>
void room_for(std::vector<T>& v, std::size_t n, const T& fill) {
  v.clear();
  v.resize(n, fill);
}
}  // namespace

// order_: the states the roots reach, depth first; visit(s) comes right
// after s joins order_ and pushes the children of s to enter, on
// dfs_stack_, the one to enter first last.
template <class Visit>
void CycleCounter::preorder(Visit visit) {
  order_.clear();
  dfs_stack_.clear();
  for (std::size_t s = 0; s < state_.size(); ++s)
    if (state_[s].next < 0) dfs_stack_.push_back(static_cast<int>(s));
  while (!dfs_stack_.empty()) {
    const int s = dfs_stack_.back();
    dfs_stack_.pop_back();
    order_.push_back(s);
    visit(s);
  }
}

void CycleCounter::lay_out_walks() {
  order_forest();
  place_states();
  find_stops();
}

// A preorder of the states the roots reach, their depths, and per state the
// child with the largest subtree.
void CycleCounter::order_forest() {
  const std::size_t n = state_.size();
  room_for(depth_, n, none);
  preorder([&](int s) {
    const State& st = state_[static_cast<std::size_t>(s)];
    depth_[static_cast<std::size_t>(s)] = st.next < 0 ? 0 : depth_[static_cast<std::size_t>(st.next)] + 1;
    for (int c = st.first_from; c != none; c = state_[static_cast<std::size_t>(c)].sibling)
      dfs_stack_.push_back(c);
  });
  // Children come after their parent: backwards, each subtree is complete
  // when it is added to its parent's.
  room_for(weight_, n, 1);
  room_for(heavy_, n, none);
  for (std::size_t i = order_.size(); i-- > 0;) {
    const int s = order_[i];
    const int p = state_[static_cast<std::size_t>(s)].next;
    if (p < 0) continue;
    const std::size_t up = static_cast<std::size_t>(p);
    weight_[up] += weight_[static_cast<std::size_t>(s)];
    if (heavy_[up] == none || weight_[static_cast<std::size_t>(s)] > weight_[static_cast<std::size_t>(heavy_[up])])
      heavy_[up] = s;
  }
}

// The preorder again, each state's largest child right after it; the places
// are that order backwards. Each place's text is "->vertex".
void CycleCounter::place_states() {
  const std::size_t n = state_.size();
  const std::size_t reached = order_.size();
  room_for(place_of_, n, none);
  preorder([&](int s) {
    place_of_[static_cast<std::size_t>(s)] = static_cast<int>(reached - order_.size());
    const int largest = heavy_[static_cast<std::size_t>(s)];
    for (int c = state_[static_cast<std::size_t>(s)].first_from; c != none;
         c = state_[static_cast<std::size_t>(c)].sibling)
      if (c != largest) dfs_stack_.push_back(c);
    if (largest != none) dfs_stack_.push_back(largest);
  });
  places_.resize(reached);
  text_at_.resize(reached + 1);
  // Each vertex at most "->" and 11 characters.
  texts_.resize(13 * reached);
  char* const begin = &texts_[0];
  char* const end = begin + texts_.size();
  char* p = begin;
  for (std::size_t x = 0; x < reached; ++x) {
    const State& st = state_[static_cast<std::size_t>(order_[reached - 1 - x])];
    text_at_[x] = static_cast<std::size_t>(p - begin);
    p[0] = '-';
    p[1] = '>';
    p = std::to_chars(p + 2, end, st.vertex).ptr;
    places_[x].up = st.next < 0 ? st.next : place_of_[static_cast<std::size_t>(st.next)];
  }
  text_at_[reached] = static_cast<std::size_t>(p - begin);
  for (std::size_t x = reached; x-- > 0;) {
    const int s = order_[reached - 1 - x];
    const int p_state = state_[static_cast<std::size_t>(s)].next;
    const bool starts_run = p_state < 0 || heavy_[static_cast<std::size_t>(p_state)] != s;
    places_[x].top = starts_run ? static_cast<int>(x) : places_[x + 1].top;
  }
}

void CycleCounter::push_on_path(int state) {
  const State& st = state_[static_cast<std::size_t>(state)];
  const int depth = static_cast<int>(on_path_.size());
  const int allowed = std::max<int>(1, static_cast<int>(std::min<std::uint32_t>(
                                           state_records_[static_cast<std::size_t>(state)], 1u << 30)));
  Occurrences& o = occurrences_[static_cast<std::size_t>(st.vertex)];
  OnChain c{state, st.vertex, none, none, none, depth > 0 ? on_path_.back().stop : none};
  if (o.count == 0) {
    o.first = depth;
  } else {
    OnChain& before = on_path_[static_cast<std::size_t>(o.last)];
    before.after = depth;
    c.before = o.last;
    // A walk from here visits the vertex once more than one from the
    // occurrence before: it stops at that one's k-th occurrence upwards.
    if (o.count >= allowed) c.stop = std::max(c.stop, before.kth);
    // Counted from here, the k-th occurrence is one further down than
    // counted from the one before.
    if (o.count + 1 == allowed)
      c.kth = o.first;
    else if (o.count + 1 > allowed)
      c.kth = on_path_[static_cast<std::size_t>(before.kth)].after;
  }
  if (allowed == 1 && o.count == 0) c.kth = depth;
  ++o.count;
  o.last = depth;
  on_path_.push_back(c);
}

// Down the forest in the layout's preorder, with the chain from the root to
// the current state on on_path_.
void CycleCounter::find_stops() {
  const std::size_t n = state_.size();
  room_for(stop_at_, n, none);
  if (occurrences_.size() != static_cast<std::size_t>(V_))
    room_for(occurrences_, static_cast<std::size_t>(V_), Occurrences{0, none, none});
  on_path_.clear();
  auto pop = [&] {
    const OnChain& c = on_path_.back();
    Occurrences& o = occurrences_[static_cast<std::size_t>(c.vertex)];
    --o.count;
    o.last = c.before;
    on_path_.pop_back();
  };
  for (const int s : order_) {
    const std::size_t depth = static_cast<std::size_t>(depth_[static_cast<std::size_t>(s)]);
    while (on_path_.size() > depth) pop();
    push_on_path(s);
    const int stop = on_path_.back().stop;
    if (stop != none)
      stop_at_[static_cast<std::size_t>(s)] = place_of_[static_cast<std::size_t>(on_path_[static_cast<std::size_t>(stop)].state)];
  }
  while (!on_path_.empty()) pop();
}

void CycleCounter::append_text(std::size_t k, int target, int source, std::string& out) const {
  char digits[16];
  out += "Path: \n";
  out.append(digits, std::to_chars(digits, digits + sizeof digits, target).ptr);
  const int first = target_state_[k];
  int up = to_source;
  if (first != none) {
    int x = place_of_[static_cast<std::size_t>(first)];
    const int stop = stop_at_[static_cast<std::size_t>(first)];
    for (;;) {
      const int top = places_[static_cast<std::size_t>(x)].top;
      const bool stops_here = stop >= x && stop <= top;
      const int last = stops_here ? stop : top;
      out.append(texts_, text_at_[static_cast<std::size_t>(x)],
                 text_at_[static_cast<std::size_t>(last) + 1] - text_at_[static_cast<std::size_t>(x)]);
      up = stops_here ? none : places_[static_cast<std::size_t>(top)].up;
      if (up < 0) break;
      x = up;
    }
  }
  if (up == to_source) {
    out += "->";
    out.append(digits, std::to_chars(digits, digits + sizeof digits, source).ptr);
  }
  out += '\n';
}

}  // namespace walks
