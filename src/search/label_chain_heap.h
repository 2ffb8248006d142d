// Phase C at the source's last step as a tail, where the source relaxes
// its edges again: a Dijkstra over the step's chain tails with a (cost,
// vertex id) heap, for the general step and the plain heap step alike
// (each reads its own arrays through an Access, see ChainHeap).
// Only the label_*.cc files include it (through their step's parts).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "search/label_step_locals.h"
#include "search/label_steps.h"

namespace label_detail {

// Keys pushed in phases A and B are made a heap at once in phase C, which
// pushes its own into the same heap. Only chain tails go into it: the
// others change no tail's cost when their turn comes, so they relax
// afterwards (see run). Access gives, per local vertex j: dist(j) (its
// leaving cost), arrival(j) (its cheapest arrival), mark(j) (-1 without a
// key, 0 with a key but no turn yet, 1 after its turn) and set_dist(j, d),
// which lists j among the touched tails.
template <class Access>
class ChainHeap {
 public:
  // keyed: whether the step takes this phase C (elsewhere push keeps nothing).
  LINDRAK_INLINE ChainHeap(ChainHeapScratch& scratch, const Access& access, const StepView& view,
                           bool keyed)
      : keys_(scratch.keys), level_(scratch.level), access_(access), view_(view), keyed_(keyed) {
    keys_.clear();
    level_.clear();
  }

  // A tail j that gets leaving cost d.
  LINDRAK_INLINE void push(int d, std::uint32_t j) {
    // No edge at this step, or none to a tail: its turn changes no cost.
    if (j >= view_.nt || view_.chain[j] == 0 || !keyed_) return;
    auto& mark = access_.mark(j);
    if (mark < 0) {
      mark = 0;
      ++open_;
    }
    if (!in_phase_c_) {
      keys_.push_back(key_of(d, j));
    } else if (d == level_cost_) {
      level_.push_back(j);
    } else {
      keys_.push_back(key_of(d, j));
      std::push_heap(keys_.begin(), keys_.end(), later_);
    }
  }

  // Phase C: any order that gives each tail its turn at its final cost
  // yields the same costs. Tails that get the cost now being taken wait on
  // a stack, only dearer ones go into the heap, and the loop ends once no
  // tail waits: the heap's other keys are stale then. The reached heads go
  // to nodes[n_nodes ...]; cost(of_source, e) is edge e's cost, the
  // source's with its charge.
  template <class Cost>
  LINDRAK_INLINE void run(const char* criterion, std::uint32_t source_id, std::uint32_t source_local,
                          const std::vector<std::uint32_t>& touched, Cost&& cost,
                          std::uint32_t* nodes, std::uint32_t& n_nodes) {
    in_phase_c_ = true;
    const std::uint32_t* const vx = view_.vx;
    const std::uint32_t* const edge_begin = view_.edge_begin;
    const std::uint32_t* const head = view_.head;
    const std::uint32_t nt = view_.nt;
    bool source_improved = false;  // by a chain turn
    auto arrive = [&](std::uint32_t j, int s) {
      int& arrival = access_.arrival(j);
      if (s < arrival) {
        if (arrival == unreached) nodes[n_nodes++] = j;
        arrival = s;
      }
    };
    std::make_heap(keys_.begin(), keys_.end(), later_);
    while (open_ > 0) {
      std::uint32_t i = 0;
      if (!level_.empty()) {
        i = level_.back();
        level_.pop_back();
      } else {
        if (keys_.empty()) break;
        std::pop_heap(keys_.begin(), keys_.end(), later_);
        const std::uint64_t top = keys_.back();
        keys_.pop_back();
        i = static_cast<std::uint32_t>(top);
        if (cost_of(top) != access_.dist(i) || access_.mark(i) != 0) continue;
        level_cost_ = access_.dist(i);
      }
      access_.mark(i) = 1;
      --open_;
      const bool of_source = vx[i] == source_id;
      const int d = access_.dist(i);
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        const int s = edge_sum(criterion, d, cost(of_source, e));
        const std::uint32_t j = head[e];
        if (j < nt && s < access_.dist(j)) {
          access_.set_dist(j, s);
          if (j == source_local) source_improved = true;
          push(s, j);
        }
        arrive(j, s);
      }
    }
    // The tails without an edge to a tail, the source only where a chain
    // turn made it cheaper (it spent its edges in phase A).
    for (const std::uint32_t i : touched) {
      if (view_.chain[i] != 0 || access_.dist(i) == unreached) continue;
      const bool of_source = vx[i] == source_id;
      if (of_source && !source_improved) continue;
      const int d = access_.dist(i);
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e)
        arrive(head[e], edge_sum(criterion, d, cost(of_source, e)));
    }
  }

 private:
  std::vector<std::uint64_t>& keys_;
  std::vector<std::uint32_t>& level_;
  Access access_;
  const StepView& view_;
  const bool keyed_;
  const std::greater<std::uint64_t> later_{};
  bool in_phase_c_ = false;
  std::uint32_t open_ = 0;  // chain tails with a key but no turn yet
  int level_cost_ = 0;      // the cost of the turn now being taken
};

}  // namespace label_detail
