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
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace walks {

// Index of the first record of `records` whose field 0 equals `time`, or
// records.size() when none does, where every record before `lo` is
// before `time` and the one at `hi` (if any) is not. `records` must be
// sorted by field 0.
template <class Records>
std::size_t first_record_between(const Records& records, int time, std::size_t lo, std::size_t hi) {
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (records[mid].time < time)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < records.size() && records[lo].time == time ? lo : records.size();
}

// The same over the whole list, halving it from the middle.
template <class Records>
std::size_t first_record_at(const Records& records, int time) {
  return first_record_between(records, time, 0, records.size());
}

// The same, searched from the front: probes records 0, 1, 3, 7, ... until
// one is not before `time`, then halves the last gap. A walk mostly
// reaches a vertex at one of its first times, so the match mostly lies in
// the list's first cache lines, which are fetched ahead (front_records),
// where a search from the middle would wait for a line per halving.
template <class Records>
std::size_t first_record_from_front(const Records& records, int time) {
  const std::size_t n = records.size();
  std::size_t lo = 0;
  std::size_t bound = 0;
  while (bound < n && records[bound].time < time) {
    lo = bound + 1;
    bound = 2 * bound + 1;
  }
  return first_record_between(records, time, lo, bound < n ? bound : n);
}

// Fetches where predecessor[v]'s records lie, for stores that can tell it
// ahead of reading them.
template <class Predecessors>
auto prefetch_records(const Predecessors& predecessor, std::size_t v, int)
    -> decltype(predecessor.prefetch(v)) {
  predecessor.prefetch(v);
}
template <class Predecessors>
void prefetch_records(const Predecessors&, std::size_t, long) {}

// Per-vertex values of a run, in pages allocated when one of their
// vertices is first used, each page filled with `fill`: a run that reaches
// few vertices of a big graph costs little. Values written stay until
// written again; sized for V vertices by resize().
template <class T>
class PagedVertexArray {
 public:
  explicit PagedVertexArray(T fill = T()) : fill_(fill) {}
  void resize(int V) {
    const std::size_t pages = (static_cast<std::size_t>(V) >> page_bits) + 1;
    if (pages_.size() != pages) {
      pages_.clear();
      pages_.resize(pages);
    }
  }
  T& operator[](int vertex) {
    std::unique_ptr<T[]>& page = pages_[static_cast<std::size_t>(vertex) >> page_bits];
    if (!page) {
      page.reset(new T[page_size]);
      std::fill(page.get(), page.get() + page_size, fill_);
    }
    return page[static_cast<std::size_t>(vertex) & (page_size - 1)];
  }

 private:
  static constexpr int page_bits = 6;
  static constexpr std::size_t page_size = std::size_t{1} << page_bits;
  std::vector<std::unique_ptr<T[]>> pages_;
  T fill_;
};

// Appends a walk as it is printed: "Path: ", then the vertices joined by
// "->", each on a line of its own.
void append_path(std::string& out, const std::vector<int>& path);

// The visits per vertex of one walk, in an open-addressing table sized to
// the walk: a walk of a few hundred vertices counts them within the cache,
// where an array over all vertices would miss it at nearly every hop. The
// table keeps its room from walk to walk.
class WalkVisits {
 public:
  // Forgets the last walk's visits (only the slots it used are written).
  void clear() {
    for (const std::uint32_t at : used_) slots_[at].vertex = free_slot;
    used_.clear();
  }
  // Counts a visit of `vertex` (>= 0); returns its visits so far.
  std::size_t visit(int vertex) {
    if (2 * (used_.size() + 1) > slots_.size()) grow();
    std::size_t at = slot_of(vertex);
    for (;;) {
      Slot& s = slots_[at];
      if (s.vertex == vertex) return ++s.visits;
      if (s.vertex == free_slot) {
        s = Slot{vertex, 1};
        used_.push_back(static_cast<std::uint32_t>(at));
        return 1;
      }
      at = (at + 1) & mask_;
    }
  }

 private:
  static constexpr int free_slot = -1;
  // Room for walks of this many vertices before the first growth.
  static constexpr std::size_t first_slots = 1024;
  struct Slot {
    int vertex;
    std::uint32_t visits;
  };
  std::size_t slot_of(int vertex) const {
    return static_cast<std::size_t>((static_cast<std::uint32_t>(vertex) * 0x9E3779B1u) >> shift_);
  }
  // Twice the slots (first_slots at first), the visits so far moved over.
  void grow();

  std::vector<Slot> slots_;  // a power of two long, at most half full
  std::vector<std::uint32_t> used_;
  std::size_t mask_ = 0;
  unsigned shift_ = 32;
};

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
// The chains are followed in rounds, one state further per round, and
// each round's lookups sorted by vertex, so that what is read per vertex
// is read in the order it lies in memory instead of at random. A state is
// found again by its vertex and time: most vertices have one state, kept
// beside the vertex itself; the others of a vertex go to a hash table.
// Only a new state reads the records (times without a record make one dead
// end each, which ends its walks the same way). Once all states are
// known, the reversed chains are threaded through them as lists, for the
// depth-first pass; below its top levels it walks many subtrees side by
// side (mark_cycles()).
//
// The buffers live here between runs, so that a run allocates nothing once
// they have grown.
class CycleCounter {
 public:
  // Marks has_cycle()[k] for targets[k], reached from `source`, whose first
  // state is (opt[t].from, opt[t].from_time) for t = targets[k];
  // returns the number of marked targets. Vertices lie in [0, V).
  template <class Predecessors, class Opt>
  int count(const Predecessors& predecessor, const Opt& backtracking_opt,
            const std::vector<int>& targets, int source, int V);

  // Sizes the per-vertex marks for V vertices ahead of the first count(),
  // which would otherwise fault their pages in inside its timed pass.
  void size_for(int V);

  const std::vector<char>& has_cycle() const { return has_cycle_; }
  // The states of the last count().
  std::size_t states() const { return state_.size(); }

  // Lays the states of the last count() out for the walks' texts: each
  // walk, with a cycle or not, is the chain from its first state, cut where
  // pathing's stop after more visits of a vertex than it has records cuts
  // it. The chains are laid out so that long runs of a chain lie side by
  // side in memory, each state's "->vertex" text with them; where each
  // state's walk stops is found in one pass over the forest. A walk's text
  // is then a few copied runs, whatever its length. The states whose chain
  // runs round forever (no root reaches them) are not laid out: their walks
  // go through walks_with_stop(). Reuses its room from run to run.
  void lay_out_walks();
  // Whether lay_out_walks() gave the walk to targets[k] of the last count()
  // its text.
  bool has_text(std::size_t k) const {
    const int state = target_state_[k];
    return state == none || place_of_[static_cast<std::size_t>(state)] != none;
  }
  // Appends the walk to targets[k] of the last count(), `target`, as
  // append_path() prints it; has_text(k) must hold.
  void append_text(std::size_t k, int target, int source, std::string& out) const;

  // At most this many walks are followed side by side.
  static constexpr std::size_t side_by_side = 32;

  // The walks pathing rebuilds to targets[i], target ks[i] of the last
  // count(), into paths[i], for i < n <= side_by_side, whether they have a
  // cycle or not: each the chain followed with pathing's stop after more
  // visits of a vertex than it has records (in `predecessor`, the records
  // counted). One state of every walk per round, so that their loads
  // overlap instead of waiting one after the other. Walk i
  // counts its visits in visits[i], which stays in the cache where an array
  // over all vertices would not; a vertex's records are read only at a
  // repeat.
  template <class Predecessors>
  void walks_with_stop(const Predecessors& predecessor, const std::size_t* ks, const int* targets,
                       std::size_t n, int source, std::vector<int>* paths,
                       WalkVisits* visits) const {
    int state[side_by_side];
    std::size_t active[side_by_side];
    std::size_t m = 0;
    for (std::size_t i = 0; i < n; ++i) {
      state[i] = begin_walk(ks[i], targets[i], source, paths[i]);
      visits[i].clear();
      if (state[i] == none) continue;
      __builtin_prefetch(&state_[static_cast<std::size_t>(state[i])]);
      active[m++] = i;
    }
    while (m > 0) {
      std::size_t kept = 0;
      for (std::size_t a = 0; a < m; ++a) {
        const std::size_t i = active[a];
        const State& s = state_[static_cast<std::size_t>(state[i])];
        paths[i].push_back(s.vertex);
        // A first visit stops only at a vertex without records, where the
        // chain ends anyway.
        const std::size_t seen = visits[i].visit(s.vertex);
        if (seen > 1 && seen > predecessor[static_cast<std::size_t>(s.vertex)].size()) continue;
        if (s.next < 0) {
          if (s.next == to_source) paths[i].push_back(source);
          continue;
        }
        state[i] = s.next;
        __builtin_prefetch(&state_[static_cast<std::size_t>(s.next)]);
        active[kept++] = i;
      }
      m = kept;
    }
  }

 private:
  static constexpr int none = -1;
  // Starts the walk to targets[k] in `path` with the target; where it goes
  // straight on to the source, adds that and returns none, else returns its
  // first state.
  int begin_walk(std::size_t k, int target, int source, std::vector<int>& path) const {
    path.clear();
    path.push_back(target);
    const int state = target_state_[k];
    if (state == none) path.push_back(source);
    return state;
  }
  // State::next of a state whose record leads to the source.
  static constexpr int to_source = -2;
  // How many lookups apart the stages of a lookup are, and the ring of
  // their records' places.
  static constexpr std::size_t ahead = 16;
  static constexpr std::size_t ring = 2 * ahead;
  // How many records from the front of a list a lookup fetches ahead.
  static constexpr std::size_t front_records = 8;

  // A state to find: `who` moves to it (a state, or target ~who if negative).
  struct Lookup {
    int vertex;
    int time;
    int who;
  };
  struct State {
    int vertex;
    int next;        // the state it moves to; none or to_source where the walk ends
    int first_from;  // a state that moves here, or none
    int sibling;     // the next state that moves to `next`, or none
  };
  // Per vertex, its first state and that state's time; `state` is none, or
  // the state times two, plus one where the vertex has more states, which
  // are in table_.
  struct VertexState {
    int time;
    int state;
  };
  // The further states by vertex and time: open addressing, a vertex and
  // time per slot beside the state, so that a probe reads only the table.
  struct Slot {
    int vertex;
    int time;
    int state;  // none where free
  };
  void reset(std::size_t targets, int V);
  // The first slot to probe for (vertex, time).
  std::size_t slot_of(int vertex, int time) const {
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(vertex)) << 32) |
                              static_cast<std::uint32_t>(time);
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> table_shift_);
  }
  // Room in table_ for `states` states at most three quarters full; moves
  // the states there are into the new slots.
  void grow_table(std::size_t states);
  // The state of (vertex, time) in table_, or none; a free slot for it in
  // `at` then.
  int find_further(int vertex, int time, std::size_t& at) const {
    at = slot_of(vertex, time);
    while (table_[at].state >= 0) {
      if (table_[at].vertex == vertex && table_[at].time == time) return table_[at].state;
      at = (at + 1) & table_mask_;
    }
    return none;
  }
  // Orders `lookups` by vertex, through `scratch`.
  void sort_lookups(std::vector<Lookup>& lookups, std::vector<Lookup>& scratch);
  // Fills state_cycle_ from the forest of states: see mark_cycles() in
  // walks.cc.
  void mark_cycles();
  // Leaves first_state_ and table_ free for the next run.
  void clear_used();

  std::vector<Lookup> lookups_;
  std::vector<Lookup> next_lookups_;
  std::vector<VertexState> first_state_;  // per vertex
  std::vector<Slot> table_;               // a power of two long
  std::vector<Slot> old_table_;
  std::vector<int> used_slots_;  // the slots taken in this run
  std::size_t table_mask_ = 0;
  unsigned table_shift_ = 64;
  // Per vertex: a bit for each chain of the depth-first pass it is on.
  std::vector<std::uint16_t> on_chain_;
  int V_ = 0;
  std::vector<State> state_;
  std::vector<char> state_cycle_;
  std::vector<std::size_t> radix_count_;
  // The depth-first pass: the top of the forest walked alone, down to
  // `split_depth`, then the subtrees below it on `walkers` chains at once,
  // each with its own stack and bit in on_chain_.
  static constexpr int split_depth = 6;
  static constexpr int walkers = 15;
  static constexpr std::uint16_t top_bit = std::uint16_t{1} << walkers;
  struct TopStep {
    int step;  // a state to enter, or ~vertex to leave
    int depth;
  };
  std::vector<TopStep> top_steps_;
  std::vector<int> split_;  // states at split_depth without a repeat above
  std::vector<int> walker_steps_[walkers];
  // Sets or clears `bit` for the vertices of the chain from `state` to its
  // root.
  void mark_chain(int state, std::uint16_t bit, bool set);
  // Takes, for walker w, the state waiting lowest on the longest stack of
  // the other walkers, below its top, leaving `taken` in its place; none if
  // that stack holds none. Below walker_low_[d], walker d's stack holds no
  // state to take: each entry is looked at once.
  int take_waiting(int w);
  static constexpr int taken = std::numeric_limits<int>::min();
  std::size_t walker_low_[walkers] = {};
  std::vector<int> target_state_;
  std::vector<char> has_cycle_;
  std::vector<std::uint32_t> state_records_;  // per state, its vertex's records

  // ---- The layout of lay_out_walks() (walk_texts.cc) ----
  // Per state, in the forest of the reversed chains: a preorder from the
  // roots, depth, subtree size, the child with the largest subtree.
  std::vector<int> order_;
  std::vector<int> depth_;
  std::vector<int> weight_;
  std::vector<int> heavy_;
  std::vector<int> dfs_stack_;
  // Per state, its place, and the place where its walk stops (none: at the
  // end of its chain); none for a state not laid out.
  std::vector<int> place_of_;
  std::vector<int> stop_at_;
  // Per place: the place of the state it moves to (none or to_source at
  // the end of a chain), and the last place of its run, up to which each
  // place moves to the next one.
  struct Place {
    int up;
    int top;
  };
  std::vector<Place> places_;
  std::vector<std::size_t> text_at_;  // per place, where its text starts; one more at the end
  std::string texts_;
  // The pass that finds the stops, down the forest: per vertex, its
  // occurrences on the chain from the root to the current state; per depth
  // of that chain, its state.
  struct Occurrences {
    int count;
    int last;   // the deepest one's depth
    int first;  // the shallowest one's depth
  };
  struct OnChain {
    int state;
    int vertex;
    int before;  // the depth of the vertex's occurrence before this one, or none
    int after;   // the depth of its next occurrence further down, once there is one
    // With k the visits the vertex allows (its records, at least 1): the
    // depth of its k-th occurrence counted upwards from here, this one the
    // first, or none.
    int kth;
    int stop;    // the depth where a walk from this state stops, or none
  };
  std::vector<Occurrences> occurrences_;  // per vertex
  std::vector<OnChain> on_path_;
  template <class Visit>
  void preorder(Visit visit);
  void order_forest();
  void place_states();
  void find_stops();
  void push_on_path(int state);
};

template <class Predecessors, class Opt>
int CycleCounter::count(const Predecessors& predecessor, const Opt& backtracking_opt,
                        const std::vector<int>& targets, int source, int V) {
  reset(targets.size(), V);
  const std::size_t n = targets.size();
  for (std::size_t k = 0; k < n; ++k) {
    const auto& opt = backtracking_opt[static_cast<std::size_t>(targets[k])];
    target_state_[k] = none;  // stays so when the walk is target, source
    if (opt.from != source)
      lookups_.push_back(Lookup{opt.from, opt.from_time, ~static_cast<int>(k)});
  }
  using Record = std::remove_cv_t<std::remove_reference_t<decltype(predecessor[0][0])>>;
  struct Span {
    const Record* first;
    std::size_t n;
    std::size_t size() const { return n; }
    const Record& operator[](std::size_t i) const { return first[i]; }
  };
  Span spans[ring];
  // Each round's lookups are sorted through the buffer of the round before.
  sort_lookups(lookups_, next_lookups_);
  while (!lookups_.empty()) {
    next_lookups_.clear();
    const std::size_t m = lookups_.size();
    // The table stays at most three quarters full. It is sized here, as
    // its slots are fetched ahead, for as many further states as half the
    // lookups (the first state of a vertex is not in it); should more come,
    // it grows while the round runs.
    const std::size_t expected = used_slots_.size() + m / 2;
    if (4 * expected > 3 * table_.size()) grow_table(expected);
    // A lookup is done in three stages, `ahead` lookups apart: fetch its
    // vertex's first state and the state that moves to it; read the first
    // state, and unless it is the one, find the records and fetch them;
    // then do it. In vertex order the first states and the records are
    // read mostly forwards; the states that move lie anywhere.
    for (std::size_t i = 0; i < m + 2 * ahead; ++i) {
      if (i < m) {
        const Lookup& l = lookups_[i];
        __builtin_prefetch(&first_state_[static_cast<std::size_t>(l.vertex)], 1);
        prefetch_records(predecessor, static_cast<std::size_t>(l.vertex), 0);
        if (l.who < 0)
          __builtin_prefetch(&target_state_[static_cast<std::size_t>(~l.who)], 1);
        else
          __builtin_prefetch(&state_[static_cast<std::size_t>(l.who)], 1);
      }
      if (i >= ahead && i - ahead < m) {
        const std::size_t j = i - ahead;
        const Lookup& l = lookups_[j];
        const VertexState& first = first_state_[static_cast<std::size_t>(l.vertex)];
        if (first.state >= 0 && first.time == l.time) {
          spans[j % ring] = Span{nullptr, 0};
        } else {
          // The vertex has a state already, or may have one by the time
          // this lookup is done, from the lookup before it.
          // (The table is empty until a further state comes.)
          if (!table_.empty() &&
              (first.state >= 0 || (j > 0 && lookups_[j - 1].vertex == l.vertex)))
            __builtin_prefetch(&table_[slot_of(l.vertex, l.time)]);
          const auto& records = predecessor[static_cast<std::size_t>(l.vertex)];
          const std::size_t size = records.size();
          spans[j % ring] = Span{size > 0 ? &records[0] : nullptr, size};
          // The lines of the first front_records records.
          if (size > 0) {
            const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(&records[0]);
            const std::uintptr_t end =
                first + std::min(size, front_records) * sizeof(Record) - 1;
            for (std::uintptr_t line = first & ~std::uintptr_t{63}; line <= end; line += 64)
              __builtin_prefetch(reinterpret_cast<const void*>(line));
          }
        }
      }
      if (i < 2 * ahead) continue;
      const std::size_t j = i - 2 * ahead;
      const Lookup& l = lookups_[j];
      VertexState& first = first_state_[static_cast<std::size_t>(l.vertex)];
      int state = none;
      std::size_t at = table_.size();  // the free slot for a new further state, once probed
      if (first.state >= 0) {
        if (first.time == l.time) {
          state = first.state >> 1;
        } else if (first.state & 1) {
          state = find_further(l.vertex, l.time, at);
        }
      }
      if (state == none) {
        // A new state: the first state did not match when fetched either,
        // as a first state's time never changes, so its records are known.
        const Span& records = spans[j % ring];
        const std::size_t match = first_record_from_front(records, l.time);
        state = static_cast<int>(state_.size());
        if (first.state < 0) {
          first = VertexState{l.time, 2 * state};
        } else {
          first.state |= 1;
          if (4 * (used_slots_.size() + 1) > 3 * table_.size()) {
            grow_table(2 * used_slots_.size() + 1);
            at = table_.size();  // the slot probed was in the old table
          }
          if (at == table_.size()) find_further(l.vertex, l.time, at);
          table_[at] = Slot{l.vertex, l.time, state};
          used_slots_.push_back(static_cast<int>(at));
        }
        int next = none;  // the walk ends here unless a record continues it
        if (match < records.size()) {
          const int from = records[match].from;
          if (from == source)
            next = to_source;
          else
            next_lookups_.push_back(Lookup{from, records[match].from_time, state});
        }
        state_.push_back(State{l.vertex, next, none, none});
        state_records_.push_back(static_cast<std::uint32_t>(records.size()));
      }
      if (l.who < 0)
        target_state_[static_cast<std::size_t>(~l.who)] = state;
      else
        state_[static_cast<std::size_t>(l.who)].next = state;
    }
    sort_lookups(next_lookups_, lookups_);
    lookups_.swap(next_lookups_);
  }
  mark_cycles();
  int with_cycle = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const int state = target_state_[k];
    const char cycle = state != none && state_cycle_[static_cast<std::size_t>(state)];
    has_cycle_[k] = cycle;
    with_cycle += cycle;
  }
  clear_used();
  return with_cycle;
}

}  // namespace walks
