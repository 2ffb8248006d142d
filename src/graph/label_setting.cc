// The label-setting search over the step layout.
//
// Every step runs the same four phases as the per-vertex-list search did,
// with the same rules, so that values, reach records and errors come out
// the same:
//  A: leave the source over its edges at the step, in file order;
//  B: wake every other tail of the step that holds a usable label;
//  C: Dijkstra over the step's edges with a (cost, vertex id) heap;
//  D: settle the cheapest arrival of every vertex reached at the step.
// What differs is where things live: a step's costs and arrivals are kept
// in small local arrays indexed by the step's local vertex numbers, and the
// vertices to wake are found by scanning the step's tails instead of from
// wake-up lists filled at first reach. Without walk records (no -p) only the
// costs reach the output, so phase C may take any way to the least costs:
// a step without edges between its tails relaxes each woken tail at once,
// others use a work list (a Dijkstra only at the source's last step).
// A run takes one of three steps: records_step with walk records,
// plain_step without them where no label can run out and plain_folds takes
// the cost function, and mod_dijkstra for the other runs without records
// (labels that can run out, the linear combination, ...).
#include "graph/label_setting.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "graph/criteria.h"
#include "graph/error.h"
#include "graph/workspace.h"
#include "util/huge_pages.h"

namespace {

constexpr int unreached = infinity;
// How many tails or settled vertices ahead per-vertex data is fetched.
constexpr std::size_t prefetch_distance = 16;

// A criterion value as a starting cost. Values beyond 32 bits occur only for
// the linear combination when a walk comes back to the source; the source is
// then never cheaper to reach than it already is, so clamping changes nothing.
inline int saturate(long long x) {
  if (x > INT_MAX) return INT_MAX;
  if (x < INT_MIN) return INT_MIN;
  return static_cast<int>(x);
}

// Heap keys: the cost in the high half (shifted so that negative costs order
// below positive ones), the local tail index in the low half. Tails are
// numbered in vertex-id order, so the key orders like (cost, vertex id).
inline std::uint64_t key_of(int d, std::uint32_t local) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(d) ^ 0x80000000u) << 32) | local;
}
inline int cost_of(std::uint64_t key) {
  return static_cast<int>(static_cast<std::uint32_t>(key >> 32) ^ 0x80000000u);
}

// Sorts keys ascending: a comparison sort for a few, else a radix sort by
// bytes that skips the bytes all keys share (mostly the high ones), which
// has none of a comparison sort's mispredicted branches.
void sort_keys(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& buffer) {
  const std::size_t n = keys.size();
  if (n < 64) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  std::uint32_t count[8][256] = {};
  for (std::uint64_t k : keys)
    for (int b = 0; b < 8; ++b) ++count[b][(k >> (8 * b)) & 0xff];
  buffer.resize(n);
  std::uint64_t* from = keys.data();
  std::uint64_t* to = buffer.data();
  for (int b = 0; b < 8; ++b) {
    if (count[b][(from[0] >> (8 * b)) & 0xff] == n) continue;  // one value for all
    std::uint32_t at[256];
    std::uint32_t sum = 0;
    for (int d = 0; d < 256; ++d) {
      at[d] = sum;
      sum += count[b][d];
    }
    for (std::size_t i = 0; i < n; ++i) to[at[(from[i] >> (8 * b)) & 0xff]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys.data()) std::copy(from, from + n, keys.data());
}

// The smaller of a and b without a branch: whether an arrival is cheaper is
// no pattern a predictor learns, and compilers turn std::min in a loop that
// also counts into a branch.
inline int least_of(int a, int b) {
  return b ^ ((a ^ b) & -static_cast<int>(a < b));
}

// True when one of the n flags is set.
inline bool any_chain(const std::uint8_t* flag, std::uint32_t n) {
  std::uint64_t any = 0;
  std::uint32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, flag + k, 8);
    any |= word;
  }
  for (; k < n; ++k) any |= flag[k];
  return any != 0;
}

[[noreturn]] void walk_cost_overflow(const char* criterion, const char* cause) {
  throw input_error("", 0,
                    std::string(criterion) + ": " + cause +
                        " leaves the 32-bit cost range 0 to 2147483646");
}

// d + cost into s; false where the sum leaves the cost range (the top int is
// the unreached mark).
inline bool edge_sum_fits(int d, int cost, int& s) {
  return !__builtin_add_overflow(d, cost, &s) && s != unreached;
}
// d + cost, or the error for a walk whose edge costs overflow.
inline int edge_sum(const char* criterion, int d, int cost) {
  int s = 0;
  if (!edge_sum_fits(d, cost, s)) walk_cost_overflow(criterion, "the sum of a walk's edge costs");
  return s;
}

// v = n copies of value, in storage advised for huge pages when it must grow.
template <typename T>
void assign_huge(std::vector<T>& v, std::size_t n, const T& value) {
  if (v.capacity() < n) {
    fresh(v, n, value);
  } else {
    v.assign(n, value);
  }
}

}  // namespace

namespace {
// A set of local indices below n, taken smallest first: a bit per index.
// Up to 4096 indices the lowest word that may hold a bit is kept (a step's
// turns mostly come in id order); above, a bit per nonzero word one level
// up, on three levels (the top one scanned). Every bit is clear again once
// the set is empty.
class IdSet {
 public:
  // Words for indices below n.
  static std::size_t words(std::size_t n) { return count(n, 6) + count(n, 12) + count(n, 18); }
  IdSet(std::uint64_t* bits, std::size_t capacity, std::size_t n)
      : w0_(bits), w1_(bits + count(capacity, 6)), w2_(w1_ + count(capacity, 12)),
        n0_(count(n, 6)), n2_(count(n, 18)), flat_(n0_ <= 64) {}
  void insert(std::uint32_t j) {
    w0_[j >> 6] |= std::uint64_t{1} << (j & 63);
    if (flat_) {
      low_ = std::min<std::size_t>(low_, j >> 6);
      return;
    }
    w1_[j >> 12] |= std::uint64_t{1} << ((j >> 6) & 63);
    w2_[j >> 18] |= std::uint64_t{1} << ((j >> 12) & 63);
  }
  bool pop_min(std::uint32_t& j) {
    if (flat_) {
      while (low_ < n0_ && w0_[low_] == 0) ++low_;
      if (low_ == n0_) return false;
      std::uint64_t& word = w0_[low_];
      j = static_cast<std::uint32_t>((low_ << 6) | static_cast<std::size_t>(__builtin_ctzll(word)));
      word &= word - 1;
      return true;
    }
    std::size_t a = 0;
    while (a < n2_ && w2_[a] == 0) ++a;
    if (a == n2_) return false;
    const std::size_t b = (a << 6) | static_cast<std::size_t>(__builtin_ctzll(w2_[a]));
    const std::size_t c = (b << 6) | static_cast<std::size_t>(__builtin_ctzll(w1_[b]));
    j = static_cast<std::uint32_t>((c << 6) | static_cast<std::size_t>(__builtin_ctzll(w0_[c])));
    // The lowest bit of each level is the one just found.
    w0_[c] &= w0_[c] - 1;
    if (w0_[c] == 0) {
      w1_[b] &= w1_[b] - 1;
      if (w1_[b] == 0) w2_[a] &= w2_[a] - 1;
    }
    return true;
  }

 private:
  static std::size_t count(std::size_t n, unsigned shift) {
    return (n + (std::size_t{1} << shift) - 1) >> shift;
  }
  std::uint64_t* w0_;
  std::uint64_t* w1_;
  std::uint64_t* w2_;
  std::size_t n0_;
  std::size_t n2_;
  bool flat_;
  std::size_t low_ = 0;
};

// a + b, held at the ends of the 64-bit range.
inline long long add_saturated(long long a, long long b) {
  long long sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? LLONG_MAX : LLONG_MIN;
}
}  // namespace

std::vector<std::pair<int, int>> LabelSearch::labels(int x) const {
  std::vector<std::pair<int, int>> out;
  const std::size_t at = static_cast<std::size_t>(x);
  if (plain_) {
    const Front f = plain_waiting_ ? front_[at] : Front{front_cost_[at], 0};
    if (f.cost != unreached) out.push_back({f.time, f.cost});
    return out;
  }
  const Vertex& v = vertex_[at];
  if (expiring_) {
    LabelList copy = lists_[static_cast<std::size_t>(x)];
    for (; !copy.empty(); copy.pop_front()) out.push_back(copy.front());
  } else if (v.front_cost != unreached) {
    out.push_back({v.front_time, v.front_cost});
  }
  return out;
}

void LabelSearch::prepare(Workspace& w, const Criterion& c, int source) {
  const Graph& g = w.graph;
  const std::size_t V = static_cast<std::size_t>(g.V);
  const std::vector<int>& timestamps = g.timestamps;
  const long long none = c.unreached;
  w.arr_time.assign(V, none);
  w.f_time.assign(V, unreached);
  w.backtracking_opt.assign(V, Record(0, 0, 0));
  w.reset_records();

  // A label can run out only where the dwell bound is below the time span
  // (also the "unbounded" 2147483647 when the span is longer).
  const long long span = timestamps.empty() ? 0
                                            : static_cast<long long>(timestamps.back()) -
                                                  static_cast<long long>(timestamps.front());
  expiring_ = false;
  for (long long bound : g.dwell_time) expiring_ = expiring_ || bound < span;
  // A cost function whose every arrival must be folded (the linear
  // combination) keeps value and front side by side, in mod_dijkstra.
  plain_ = !g.backtracking && !expiring_ && plain_folds(w, c);
  plain_waiting_ = c.minwait;
  // About what stays in the first cache levels beside the step's arrays.
  plain_fetch_ = V * sizeof(Front) > (std::size_t{64} << 10);
  if (plain_) {
    if (plain_waiting_) {
      assign_huge(front_, V, Front{unreached, 0});
    } else {
      assign_huge(front_cost_, V, unreached);
    }
    assign_huge(opt_, V, none);
    opt_[static_cast<std::size_t>(source)] = 0;
  } else {
    assign_huge(vertex_, V, Vertex{none, 0, unreached});
    vertex_[static_cast<std::size_t>(source)].opt = 0;
    assign_huge(reached_, (V + 63) / 64, std::uint64_t{0});
  }
  if (expiring_) {
    if (lists_.size() != V) lists_.resize(V);
    for (LabelList& list : lists_) list.clear();
    assign_huge(deadline_, V, LLONG_MIN);
    assign_huge(last_deadline_, V, LLONG_MIN);
    live_.clear();
  }

  // The source's steps as a tail: each step's tails are sorted by id.
  const StepLayout& L = g.steps;
  source_steps_.clear();
  source_local_.clear();
  const std::uint32_t s_id = static_cast<std::uint32_t>(source);
  for (std::size_t s = 0; s < L.steps(); ++s) {
    const std::uint32_t* first = L.vertex.data() + L.vertex_begin[s];
    const std::uint32_t* last = first + L.tail_count(s);
    const std::uint32_t* at = std::lower_bound(first, last, s_id);
    if (at != last && *at == s_id) {
      source_steps_.push_back(static_cast<std::uint32_t>(s));
      source_local_.push_back(static_cast<std::uint32_t>(at - first));
    }
  }
  // The source's first edge time counts as its first reach.
  if (!source_steps_.empty()) {
    w.f_time[static_cast<std::size_t>(source)] = timestamps[source_steps_.front()];
    if (!plain_) reached_[static_cast<std::size_t>(source) / 64] |= std::uint64_t{1} << (source % 64);
  }
  if (local_.size() < L.max_vertices) tmp_.resize(L.max_vertices);
  if (nodes_.size() < L.max_vertices + std::size_t{1}) nodes_.resize(L.max_vertices + std::size_t{1});
  // Clear, also after a run that stopped with an error.
  Local clear{};
  clear.dist = unreached;
  clear.cost = unreached;
  clear.improved = -1;
  local_.assign(std::max<std::size_t>(local_.size(), L.max_vertices), clear);
  if (plain_) {
    const std::size_t n = std::max<std::size_t>(plain_dist_.size(), L.max_vertices);
    plain_dist_.assign(n, unreached);
    plain_cost_.assign(n, unreached);
    plain_mark_.assign(n, -1);
    if (plain_touched_.size() < L.max_vertices + std::size_t{2}) {
      // Two more: the source is listed again where its cost saturated at
      // the unreached mark, and one slot for an unconditional write.
      plain_touched_.resize(L.max_vertices + std::size_t{2});
      plain_queue_.resize(L.max_vertices + std::size_t{1});
    }
    if (fold_vertex_.size() < L.max_vertices) {
      fold_vertex_.resize(L.max_vertices);
      fold_cost_.resize(L.max_vertices);
    }
  }
  if (g.backtracking) {
    ready_size_ = std::max<std::size_t>(ready_size_, L.max_vertices);
    ready_.assign(IdSet::words(ready_size_), 0);
  }
}

void LabelSearch::run(Workspace& w, const Criterion& c, int source) {
  const Graph& g = w.graph;
  const std::vector<int>& timestamps = g.timestamps;
  const std::size_t steps = g.steps.steps();
  const Step step = step_for(w, c, !g.steps.cost.empty(), g.backtracking);
  const long long& source_opt = plain_ ? opt_[static_cast<std::size_t>(source)]
                                      : vertex_[static_cast<std::size_t>(source)].opt;
  settled_.clear();
  source_at_ = 0;
  source_last_ = source_steps_.empty() ? 0 : source_steps_.back();
  live_until_ = LLONG_MIN;
  for (std::size_t s = 0; s < steps; ++s) {
    while (source_at_ < source_steps_.size() && source_steps_[source_at_] < s) ++source_at_;
    const bool source_here = source_at_ < source_steps_.size() && source_steps_[source_at_] == s;
    const int time = timestamps[s];
    // A step where the source has no edge and every stored label has run
    // out changes nothing: go on with the source's next step.
    if (!source_here && time > live_until_) {
      if (source_at_ == source_steps_.size()) break;
      s = source_steps_[source_at_] - 1;
      continue;
    }
    if (time < source_opt) continue;
    (this->*step)(w, c, s, source);
  }
  w.predecessor.flush();
  // Only a settled vertex (or the source) has a value other than the
  // unreached mark prepare() wrote.
  std::vector<long long>& arr_time = w.arr_time;
  if (plain_) {
    plain_values(w, c, source);
  } else {
    for (const std::uint32_t x : settled_) arr_time[x] = vertex_[x].opt;
  }
  arr_time[static_cast<std::size_t>(source)] = source_opt;
}

template <bool Expiring, bool PerEdge, long long (*Value)(const Workspace&, long long, int, int)>
void LabelSearch::mod_dijkstra(Workspace& w, const Criterion& c, std::size_t step, int source) {
  const Graph& g = w.graph;
  const StepLayout& L = g.steps;
  const int time = g.timestamps[step];
  const std::uint32_t* vx = L.vertex.data() + L.vertex_begin[step];
  const std::uint32_t nv = L.vertex_count(step);
  const std::uint32_t nt = L.tail_count(step);
  const std::uint32_t* edge_begin = L.edge_begin.data() + L.tail_begin[step];
  const std::uint32_t* head = L.head.data();
  const std::int32_t* edge_cost = L.cost.data();
  const std::vector<long long>& dwell_time = g.dwell_time;
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  Local* local = local_.data();
  Vertex* vertex = vertex_.data();

  const std::uint8_t* chain = L.chain.data() + L.tail_begin[step];
  // The next step's vertices are fetched while this one runs, a few with
  // every vertex this step reads: a step holds too few vertices for a fixed
  // distance ahead within it to hide the loads.
  const std::uint32_t* ahead = vx + nv;
  const std::uint32_t* const ahead_end =
      step + 2 < L.vertex_begin.size() ? L.vertex.data() + L.vertex_begin[step + 2] : ahead;
  auto fetch_ahead = [&]() {
    for (int k = 0; k < 2 && ahead != ahead_end; ++k, ++ahead) __builtin_prefetch(&vertex[*ahead]);
  };
  // Every local entry is clear at the start of a step (the end of the step
  // clears what it set): a step costs what it touches, not the number of
  // its vertices. Only tails keep a leaving cost: a head that is no tail
  // leaves nothing at this step.
  touched_.clear();
  auto set_dist = [&](std::uint32_t j, int d) {
    if (local[j].dist == unreached) touched_.push_back(j);
    local[j].dist = d;
  };
  // At the source's last step the keys of phases A and B are made a heap at
  // once in phase C, which pushes its own into the same heap. Only chain
  // tails go into it: the others change no tail's cost when their turn
  // comes, so they relax afterwards (see below).
  initial_.clear();
  // Vertices reached at this step, each once: at most nv, and one slot
  // more for an unconditional write.
  std::uint32_t* const nodes = nodes_.data();
  std::uint32_t n_nodes = 0;
  const std::greater<std::uint64_t> later;
  bool in_phase_c = false;
  // The source, when it comes up again in phase C, has already spent its
  // edges in phase A unless this is its last step with edges.
  const bool source_expands = step == source_last_;
  // The chain tails with a key but no turn yet (their `improved` is 0 then,
  // 1 after their turn), and the cost of the turn now being taken.
  std::uint32_t open = 0;
  int level = 0;
  level_.clear();
  auto push = [&](int d, std::uint32_t j) {
    // No edge at this step, or none to a tail: its turn changes no cost.
    if (j >= nt || chain[j] == 0) return;
    if (!source_expands) return;  // the work list needs no keys
    if (local[j].improved < 0) {
      local[j].improved = 0;
      ++open;
    }
    if (!in_phase_c) {
      initial_.push_back(key_of(d, j));
    } else if (d == level) {
      level_.push_back(j);
    } else {
      initial_.push_back(key_of(d, j));
      std::push_heap(initial_.begin(), initial_.end(), later);
    }
  };

  // The source's place among the step's tails, if it is one (nv if not:
  // as a head only it is settled like any vertex); it starts from its value
  // so far.
  const bool source_is_tail =
      source_at_ < source_steps_.size() && source_steps_[source_at_] == step;
  const std::uint32_t source_local = source_is_tail ? source_local_[source_at_] : nv;
  if (source_is_tail) set_dist(source_local, saturate(vertex[source_id].opt));
  // Only the costs count, not which of equal arrivals a vertex keeps. So a
  // step where no tail has an edge to a tail (and the source is none of its
  // tails) needs no queue: no tail's leaving cost can change after it is
  // woken, so each woken tail relaxes its edges at once.
  const bool direct = !source_is_tail && !any_chain(chain, nt);
  bool overflow = false;  // of a direct relaxation, raised after phase B

  // Edge costs: an edge of the source costs span * (t_last - time) more,
  // taken modulo 2^32 as the costs are kept: exact wherever it is used,
  // since the cost check passed for every edge.
  const unsigned source_charge =
      static_cast<unsigned>(w.span) * static_cast<unsigned>(static_cast<long long>(g.t_last) - time);
  const int constant_cost = L.constant_cost;
  auto cost = [&](bool of_source, std::uint32_t e) -> int {
    const int o = PerEdge ? edge_cost[e] : constant_cost;
    return of_source ? static_cast<int>(static_cast<unsigned>(o) + source_charge) : o;
  };

  // True when x holds a usable label (then its front); labels whose dwell
  // time has run out are dropped on the way.
  auto usable_front = [&](std::uint32_t x) {
    Vertex& v = vertex[x];
    if (v.front_cost == unreached) return false;
    if (!Expiring || time <= deadline_[x]) return true;
    LabelList& labels = lists_[x];
    while (!labels.empty()) {
      if (static_cast<long long>(time) - labels.front().first <= dwell_time[x]) break;
      labels.pop_front();
    }
    if (labels.empty()) {
      v.front_cost = unreached;
      return false;
    }
    v.front_time = labels.front().first;
    v.front_cost = labels.front().second;
    deadline_[x] = add_saturated(v.front_time, dwell_time[x]);
    return true;
  };
  // Cost of leaving x now from its front label: waiting is charged per
  // stored-time unit at the input's own vertices.
  auto leave_cost = [&](std::uint32_t x) {
    const Vertex& v = vertex[x];
    if (!c.minwait || x >= static_cast<std::uint32_t>(g.original_V)) return v.front_cost;
    int charge = 0;
    int total = 0;
    if (__builtin_mul_overflow(static_cast<long long>(time) - v.front_time, w.weights.c_waiting,
                               &charge) ||
        __builtin_add_overflow(v.front_cost, charge, &total) || total == unreached)
      walk_cost_overflow(w.criterion, "a walk's cost plus its waiting charge");
    return total;
  };

  // Phase A: leave the source. Of several edges to one vertex at this step
  // the cheapest decides, together with a usable label when `cheapest`.
  if (source_is_tail) {
    const std::uint32_t first = edge_begin[source_local];
    const std::uint32_t last = edge_begin[source_local + 1];
    for (std::uint32_t e = first; e < last; ++e) {
      const std::uint32_t j = head[e];
      const int o = cost(true, e);
      Local& h = local[j];
      if (h.cost == unreached) {
        int leave = o;
        if (c.cheapest && usable_front(vx[j])) {
          const int via_label = leave_cost(vx[j]);
          if (via_label < o) leave = via_label;
        }
        if (j < nt) set_dist(j, leave);
        push(leave, j);
        h.cost = o;
        nodes[n_nodes++] = j;
      } else {
        if (o < h.cost) h.cost = o;
        if (j < nt && o < h.dist) {
          set_dist(j, o);
          push(o, j);
        }
      }
    }
  }

  // Phase B: wake the step's other tails that hold a usable label. Their
  // state lies anywhere in memory; fetching ahead keeps several of those
  // loads in flight. When every stored label has run out there is nothing
  // to wake, and a step touches no vertex's state but the source's heads.
  auto wake = [&](std::uint32_t j) {
    const std::uint32_t x = vx[j];
    if (x == source_id || local[j].dist != unreached || !usable_front(x)) return;
    const int leave = leave_cost(x);
    if (direct) {
      const std::uint32_t last = edge_begin[j + 1];
      for (std::uint32_t e = edge_begin[j]; e < last; ++e) {
        int s = 0;
        if (!edge_sum_fits(leave, cost(false, e), s)) {
          overflow = true;
          continue;
        }
        Local& h = local[head[e]];
        if (s < h.cost) {
          if (h.cost == unreached) nodes[n_nodes++] = head[e];
          h.cost = s;
        }
      }
      return;
    }
    set_dist(j, leave);
    push(leave, j);
  };
  const bool live = time <= live_until_;
  if (Expiring && live && live_.size() * 16 < nt) {
    // Few vertices hold labels that may still be usable: look each up among
    // the step's tails (sorted by id) instead of reading every tail's state,
    // and forget those whose last label has run out. The order of the wakes
    // does not matter; their keys are sorted below.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < live_.size(); ++k) {
      const std::uint32_t x = live_[k];
      if (time > last_deadline_[x]) {
        last_deadline_[x] = LLONG_MIN;
        continue;
      }
      live_[kept++] = x;
      const std::uint32_t* at = std::lower_bound(vx, vx + nt, x);
      if (at != vx + nt && *at == x) wake(static_cast<std::uint32_t>(at - vx));
    }
    live_.resize(kept);
  } else if (live) {
    for (std::uint32_t j = 0; j < nt; ++j) {
      if (j + prefetch_distance < nt) __builtin_prefetch(&vertex[vx[j + prefetch_distance]]);
      fetch_ahead();
      wake(j);
    }
  }

  // As in the queue's order, a waiting charge's overflow in phase B comes
  // before any edge sum's.
  if (overflow) walk_cost_overflow(w.criterion, "the sum of a walk's edge costs");

  // Phase C: label-setting expansion over the edges at this step.
  in_phase_c = true;
  bool source_improved = false;  // by a chain turn
  if (!source_expands) {
    // Any way to the least costs will do, as long as an overflow is raised
    // only where a sum of final costs overflows. A work list relaxes each
    // tail with a cost, and again whenever its cost falls; so each tail's
    // last relaxation is from its final cost. The source relaxes nothing
    // here: it spent its edges in phase A.
    level_.clear();
    for (const std::uint32_t i : touched_) {
      if (i == source_local) continue;
      local[i].improved = 0;
      level_.push_back(i);
    }
    bool overflowed = false;
    for (std::size_t next = 0; next < level_.size(); ++next) {
      const std::uint32_t i = level_[next];
      local[i].improved = -1;
      const int d = local[i].dist;
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        int s = 0;
        if (!edge_sum_fits(d, cost(false, e), s)) {
          overflowed = true;
          continue;
        }
        const std::uint32_t j = head[e];
        Local& h = local[j];
        if (j < nt && s < h.dist) {
          set_dist(j, s);
          if (j != source_local && h.improved < 0) {
            h.improved = 0;
            level_.push_back(j);
          }
        }
        // Without a branch: whether an arrival is cheaper is no pattern a
        // predictor learns.
        const int before = h.cost;
        h.cost = std::min(before, s);
        nodes[n_nodes] = j;
        n_nodes += before == unreached ? 1 : 0;
      }
    }
    if (overflowed) {
      for (const std::uint32_t i : touched_) {
        if (i == source_local) continue;
        const std::uint32_t last = edge_begin[i + 1];
        for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
          edge_sum(w.criterion, local[i].dist, cost(false, e));
        }
      }
    }
  } else {
    // Any order that gives each tail its turn at its final cost yields the
    // same costs. Tails that get the cost now being taken wait on a stack,
    // only dearer ones go into the heap, and the loop ends once no tail
    // waits: the heap's other keys are stale then.
    std::make_heap(initial_.begin(), initial_.end(), later);
    while (open > 0) {
      std::uint32_t i = 0;
      if (!level_.empty()) {
        i = level_.back();
        level_.pop_back();
      } else {
        if (initial_.empty()) break;
        std::pop_heap(initial_.begin(), initial_.end(), later);
        const std::uint64_t top = initial_.back();
        initial_.pop_back();
        i = static_cast<std::uint32_t>(top);
        if (cost_of(top) != local[i].dist || local[i].improved != 0) continue;
        level = local[i].dist;
      }
      local[i].improved = 1;
      --open;
      const bool of_source = vx[i] == source_id;
      if (of_source && !source_expands) continue;
      const int d = local[i].dist;
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        const int s = edge_sum(w.criterion, d, cost(of_source, e));
        const std::uint32_t j = head[e];
        Local& h = local[j];
        if (j < nt && s < h.dist) {
          set_dist(j, s);
          if (j == source_local) source_improved = true;
          push(s, j);
        }
        if (s < h.cost) {
          if (h.cost == unreached) nodes[n_nodes++] = j;
          h.cost = s;
        }
      }
    }
    for (const std::uint32_t i : touched_) {
      if (chain[i] != 0 || local[i].dist == unreached) continue;
      const bool of_source = vx[i] == source_id;
      if (of_source && (!source_expands || !source_improved)) continue;
      const int d = local[i].dist;
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        const int s = edge_sum(w.criterion, d, cost(of_source, e));
        Local& h = local[head[e]];
        if (s < h.cost) {
          if (h.cost == unreached) nodes[n_nodes++] = head[e];
          h.cost = s;
        }
      }
    }
  }

  // Phase D: settle the cheapest arrival of every vertex reached now.
  std::vector<long long>& f_time = w.f_time;
  std::uint64_t* reached = reached_.data();
  for (std::size_t k = 0; k < n_nodes; ++k) {
    if (k + prefetch_distance < n_nodes) __builtin_prefetch(&vertex[vx[nodes[k + prefetch_distance]]]);
    fetch_ahead();
    const Local& h = local[nodes[k]];
    const std::uint32_t x = vx[nodes[k]];
    Vertex& v = vertex[x];
    const int cst = h.cost;
    long long& opt = v.opt;
    opt = Value(w, opt, cst, time);
    const std::uint64_t bit = std::uint64_t{1} << (x % 64);
    if ((reached[x / 64] & bit) == 0) {
      reached[x / 64] |= bit;
      f_time[x] = time;
      settled_.push_back(x);
    }
    store_label<Expiring>(w, c, x, time, cst);
  }
  for (const std::uint32_t j : touched_) {
    local[j].dist = unreached;
    local[j].improved = -1;
  }
  for (std::uint32_t k = 0; k < n_nodes; ++k) local[nodes[k]].cost = unreached;
}

template <bool Expiring, bool PerEdge>
LabelSearch::Step LabelSearch::step_of(const Criterion& c) {
  if (c.cost == &fastest_function)
    return &LabelSearch::mod_dijkstra<Expiring, PerEdge, &fastest_function>;
  if (c.cost == &reverse_foremost_function)
    return &LabelSearch::mod_dijkstra<Expiring, PerEdge, &reverse_foremost_function>;
  if (c.cost == &min_hop_count_function)
    return &LabelSearch::mod_dijkstra<Expiring, PerEdge, &min_hop_count_function>;
  if (c.cost == &cheapest_function)
    return &LabelSearch::mod_dijkstra<Expiring, PerEdge, &cheapest_function>;
  if (c.cost == &min_waiting_time_function)
    return &LabelSearch::mod_dijkstra<Expiring, PerEdge, &min_waiting_time_function>;
  return &LabelSearch::mod_dijkstra<Expiring, PerEdge, &linear_combination_function>;
}

template <bool Expiring, bool PerEdge>
LabelSearch::Step LabelSearch::records_step_of(const Criterion& c) {
  if (c.cost == &fastest_function)
    return &LabelSearch::records_step<Expiring, PerEdge, &fastest_function>;
  if (c.cost == &reverse_foremost_function)
    return &LabelSearch::records_step<Expiring, PerEdge, &reverse_foremost_function>;
  if (c.cost == &min_hop_count_function)
    return &LabelSearch::records_step<Expiring, PerEdge, &min_hop_count_function>;
  if (c.cost == &cheapest_function)
    return &LabelSearch::records_step<Expiring, PerEdge, &cheapest_function>;
  if (c.cost == &min_waiting_time_function)
    return &LabelSearch::records_step<Expiring, PerEdge, &min_waiting_time_function>;
  return &LabelSearch::records_step<Expiring, PerEdge, &linear_combination_function>;
}

// One instance of a step per cost function and cost layout, so that the
// compiler sees both in the inner loops: plain_step for a plain run,
// records_step with walk records, mod_dijkstra for the other runs.
LabelSearch::Step LabelSearch::step_for(const Workspace& w, const Criterion& c, bool per_edge,
                                        bool records) const {
  if (plain_) {
    if (c.minwait) return per_edge ? plain_of<true, true>(w, c) : plain_of<false, true>(w, c);
    return per_edge ? plain_of<true, false>(w, c) : plain_of<false, false>(w, c);
  }
  if (records) {
    if (expiring_)
      return per_edge ? records_step_of<true, true>(c) : records_step_of<true, false>(c);
    return per_edge ? records_step_of<false, true>(c) : records_step_of<false, false>(c);
  }
  if (expiring_) return per_edge ? step_of<true, true>(c) : step_of<true, false>(c);
  return per_edge ? step_of<false, true>(c) : step_of<false, false>(c);
}

// Keeps only labels that may still be the cheapest way to leave x, then adds
// (time, cost). Labels are removed from the back while they are no cheaper
// (with waiting charged to now, under minwait at input vertices); the
// key by which they are compared (the cost, or cost - arrival * c_waiting)
// is strictly increasing from front to back, so the front is removed exactly
// when it is no cheaper, and only then the new label becomes the front.
template <bool Expiring>
inline __attribute__((always_inline)) void LabelSearch::store_label(const Workspace& w,
                                                                    const Criterion& c,
                                                                    std::uint32_t x, int time,
                              int cost) {
  const Graph& g = w.graph;
  const int c_waiting = w.weights.c_waiting;
  Vertex& v = vertex_[x];
  const bool waiting = c.minwait && x < static_cast<std::uint32_t>(g.original_V);
  // 64 bits: (2^32 - 1) steps of at most 2^31 - 1 each, plus a label cost,
  // stay below 2^63.
  auto no_cheaper = [&](int a, int k) {
    if (waiting) return k + (static_cast<long long>(time) - a) * c_waiting >= cost;
    return k >= cost;
  };
  if (!Expiring) {
    if (v.front_cost == unreached || no_cheaper(v.front_time, v.front_cost)) {
      v.front_time = time;
      v.front_cost = cost;
    }
    live_until_ = LLONG_MAX;
    return;
  }
  LabelList& labels = lists_[x];
  while (!labels.empty() && no_cheaper(labels.back().first, labels.back().second))
    labels.pop_back();
  labels.push_back({time, cost});
  v.front_time = labels.front().first;
  v.front_cost = labels.front().second;
  deadline_[x] = add_saturated(v.front_time, g.dwell_time[x]);
  // The back label, the newest, is the last to run out.
  const long long last = add_saturated(time, g.dwell_time[x]);
  if (last_deadline_[x] == LLONG_MIN) live_.push_back(x);
  last_deadline_[x] = last;
  live_until_ = std::max(live_until_, last);
}

// ---- Without walk records, labels that never run out ---------------------
// The same phases as mod_dijkstra, over the front labels
// and values kept apart (see the header). A vertex's value changes only
// where an arrival is cheaper than its front label, or where it has none:
// with no label that can run out and no waiting charge, the front holds
// the least cost of any arrival so far, reached first at some step t. For
// fastest, a later arrival at no less cost is no earlier departure, so it
// is no faster; for reverse the value depends on the cost alone; and the
// least-cost criteria (also under waiting charges, where the front may be
// dearer than the least cost) keep the least cost, which the front never
// undercuts.
// The least cost, and the reverse value, which depends on the cost alone,
// follow from the front; the mark for reverse (-2147483647) is no value of
// a cost from 0 on once the last time is 0 or more, so that no arrival's
// value is taken for the mark.
bool LabelSearch::plain_folds(const Workspace& w, const Criterion& c) {
  return c.cost == &min_hop_count_function || c.cost == &cheapest_function ||
         c.cost == &min_waiting_time_function ||
         (!c.minwait && (c.cost == &fastest_function || plain_from_front(w, c)));
}

bool LabelSearch::plain_from_front(const Workspace& w, const Criterion& c) {
  if (c.minwait) return false;
  return c.cost == &min_hop_count_function || c.cost == &cheapest_function ||
         c.cost == &min_waiting_time_function ||
         (c.cost == &reverse_foremost_function && w.graph.t_last >= 0);
}

void LabelSearch::plain_values(Workspace& w, const Criterion& c, int source) {
  std::vector<long long>& arr_time = w.arr_time;
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  if (!plain_from_front(w, c)) {
    for (const std::uint32_t x : settled_) arr_time[x] = opt_[x];
    return;
  }
  const bool reverse = c.cost == &reverse_foremost_function;
  const int t_last = w.graph.t_last;
  for (const std::uint32_t x : settled_) {
    if (x == source_id) continue;  // folded as it went (run() writes it)
    const long long none = c.unreached;
    arr_time[x] = reverse ? reverse_foremost_value(none, front_cost_[x], t_last)
                          : least_cost_value(none, front_cost_[x]);
  }
}

template <bool PerEdge, bool Waiting>
LabelSearch::Step LabelSearch::plain_of(const Workspace& w, const Criterion& c) {
  if (c.cost == &min_hop_count_function || c.cost == &cheapest_function ||
      c.cost == &min_waiting_time_function)
    return &LabelSearch::plain_step<PerEdge, Waiting, Fold::least>;
  if (!Waiting && c.cost == &fastest_function)
    return &LabelSearch::plain_step<PerEdge, Waiting, Fold::fastest>;
  if (!Waiting && c.cost == &reverse_foremost_function && plain_from_front(w, c))
    return &LabelSearch::plain_step<PerEdge, Waiting, Fold::reverse>;
  return &LabelSearch::plain_step<PerEdge, Waiting, Fold::other>;
}

// The source's last step as a tail, where it expands again: the queue of
// mod_dijkstra. Every other step goes to plain_common.
template <bool PerEdge, bool Waiting, LabelSearch::Fold F>
void LabelSearch::plain_step(Workspace& w, const Criterion& c, std::size_t step, int source) {
  if (step != source_last_ || source_steps_.empty()) {
    plain_common<PerEdge, Waiting, F>(w, c, step, source);
    return;
  }
  const Graph& g = w.graph;
  const StepLayout& L = g.steps;
  const int time = g.timestamps[step];
  const std::uint32_t* vx = L.vertex.data() + L.vertex_begin[step];
  const std::uint32_t nv = L.vertex_count(step);
  const std::uint32_t nt = L.tail_count(step);
  const std::uint32_t* edge_begin = L.edge_begin.data() + L.tail_begin[step];
  const std::uint32_t* head = L.head.data();
  const std::int32_t* edge_cost = L.cost.data();
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  const std::uint8_t* chain = L.chain.data() + L.tail_begin[step];
  int* dist = plain_dist_.data();
  int* arrival = plain_cost_.data();
  std::int8_t* mark = plain_mark_.data();
  int* front_cost = front_cost_.data();
  Front* front = front_.data();
  long long* opt = opt_.data();
  auto cost_of_front = [&](std::uint32_t x) -> int& {
    if constexpr (Waiting) {
      return front[x].cost;
    } else {
      return front_cost[x];
    }
  };
  auto hot = [&](std::uint32_t x) -> const void* {
    if constexpr (Waiting) {
      return &front[x];
    } else {
      return &front_cost[x];
    }
  };

  // As in mod_dijkstra: the next step's vertices are fetched alongside.
  const std::uint32_t* ahead = vx + nv;
  const std::uint32_t* const ahead_end =
      step + 2 < L.vertex_begin.size() ? L.vertex.data() + L.vertex_begin[step + 2] : ahead;
  auto fetch_ahead = [&]() {
    for (int k = 0; k < 2 && ahead != ahead_end; ++k, ++ahead) __builtin_prefetch(hot(*ahead));
  };
  touched_.clear();
  auto set_dist = [&](std::uint32_t j, int d) {
    if (dist[j] == unreached) touched_.push_back(j);
    dist[j] = d;
  };
  initial_.clear();
  std::uint32_t* const nodes = nodes_.data();
  std::uint32_t n_nodes = 0;
  const std::greater<std::uint64_t> later;
  bool in_phase_c = false;
  const bool source_expands = step == source_last_;
  // The chain tails with a key but no turn yet (mark 0, 1 after their
  // turn), and the cost of the turn now being taken; keys only where the
  // source expands, the work list needs none.
  std::uint32_t open = 0;
  int level = 0;
  level_.clear();
  auto push = [&](int d, std::uint32_t j) {
    if (j >= nt || chain[j] == 0 || !source_expands) return;
    if (mark[j] < 0) {
      mark[j] = 0;
      ++open;
    }
    if (!in_phase_c) {
      initial_.push_back(key_of(d, j));
    } else if (d == level) {
      level_.push_back(j);
    } else {
      initial_.push_back(key_of(d, j));
      std::push_heap(initial_.begin(), initial_.end(), later);
    }
  };

  const bool source_is_tail =
      source_at_ < source_steps_.size() && source_steps_[source_at_] == step;
  const std::uint32_t source_local = source_is_tail ? source_local_[source_at_] : nv;
  if (source_is_tail) set_dist(source_local, saturate(opt[source_id]));

  const unsigned source_charge =
      static_cast<unsigned>(w.span) * static_cast<unsigned>(static_cast<long long>(g.t_last) - time);
  const int constant_cost = L.constant_cost;
  auto cost = [&](bool of_source, std::uint32_t e) -> int {
    const int o = PerEdge ? edge_cost[e] : constant_cost;
    return of_source ? static_cast<int>(static_cast<unsigned>(o) + source_charge) : o;
  };
  auto leave_cost = [&](std::uint32_t x) {
    if constexpr (!Waiting) {
      return front_cost[x];
    } else {
      const Front f = front[x];
      if (x >= static_cast<std::uint32_t>(g.original_V)) return f.cost;
      int charge = 0;
      int total = 0;
      if (__builtin_mul_overflow(static_cast<long long>(time) - f.time, w.weights.c_waiting,
                                 &charge) ||
          __builtin_add_overflow(f.cost, charge, &total) || total == unreached)
        walk_cost_overflow(w.criterion, "a walk's cost plus its waiting charge");
      return total;
    }
  };

  // Phase A: leave the source.
  if (source_is_tail) {
    const std::uint32_t first = edge_begin[source_local];
    const std::uint32_t last = edge_begin[source_local + 1];
    for (std::uint32_t e = first; e < last; ++e) {
      const std::uint32_t j = head[e];
      const int o = cost(true, e);
      if (arrival[j] == unreached) {
        int leave = o;
        if (c.cheapest && cost_of_front(vx[j]) != unreached) {
          const int via_label = leave_cost(vx[j]);
          if (via_label < o) leave = via_label;
        }
        if (j < nt) set_dist(j, leave);
        push(leave, j);
        arrival[j] = o;
        nodes[n_nodes++] = j;
      } else {
        if (o < arrival[j]) arrival[j] = o;
        if (j < nt && o < dist[j]) {
          set_dist(j, o);
          push(o, j);
        }
      }
    }
  }

  // Phase B: wake the step's other tails that hold a label.
  auto wake = [&](std::uint32_t j) {
    const std::uint32_t x = vx[j];
    if (x == source_id || dist[j] != unreached || cost_of_front(x) == unreached) return;
    const int leave = leave_cost(x);
    set_dist(j, leave);
    push(leave, j);
  };
  if (time <= live_until_) {
    for (std::uint32_t j = 0; j < nt; ++j) {
      if (j + prefetch_distance < nt) __builtin_prefetch(hot(vx[j + prefetch_distance]));
      fetch_ahead();
      wake(j);
    }
  }

  // Phase C: the queue of mod_dijkstra.
  in_phase_c = true;
  bool source_improved = false;
  {
    std::make_heap(initial_.begin(), initial_.end(), later);
    while (open > 0) {
      std::uint32_t i = 0;
      if (!level_.empty()) {
        i = level_.back();
        level_.pop_back();
      } else {
        if (initial_.empty()) break;
        std::pop_heap(initial_.begin(), initial_.end(), later);
        const std::uint64_t top = initial_.back();
        initial_.pop_back();
        i = static_cast<std::uint32_t>(top);
        if (cost_of(top) != dist[i] || mark[i] != 0) continue;
        level = dist[i];
      }
      mark[i] = 1;
      --open;
      const bool of_source = vx[i] == source_id;
      const int d = dist[i];
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        const int s = edge_sum(w.criterion, d, cost(of_source, e));
        const std::uint32_t j = head[e];
        if (j < nt && s < dist[j]) {
          set_dist(j, s);
          if (j == source_local) source_improved = true;
          push(s, j);
        }
        if (s < arrival[j]) {
          if (arrival[j] == unreached) nodes[n_nodes++] = j;
          arrival[j] = s;
        }
      }
    }
    for (const std::uint32_t i : touched_) {
      if (chain[i] != 0 || dist[i] == unreached) continue;
      const bool of_source = vx[i] == source_id;
      if (of_source && !source_improved) continue;
      const int d = dist[i];
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        const int s = edge_sum(w.criterion, d, cost(of_source, e));
        const std::uint32_t j = head[e];
        if (s < arrival[j]) {
          if (arrival[j] == unreached) nodes[n_nodes++] = j;
          arrival[j] = s;
        }
      }
    }
  }

  // Phase D.
  settle<Waiting, F>(w, c, step, source, nodes, n_nodes, ahead, ahead_end);
  for (const std::uint32_t j : touched_) {
    dist[j] = unreached;
    mark[j] = -1;
  }
  for (std::uint32_t k = 0; k < n_nodes; ++k) arrival[nodes[k]] = unreached;
}

// A step where the source does not expand (all but one): no queue.
template <bool PerEdge, bool Waiting, LabelSearch::Fold F>
void LabelSearch::plain_common(Workspace& w, const Criterion& c, std::size_t step, int source) {
  const Graph& g = w.graph;
  const StepLayout& L = g.steps;
  const int time = g.timestamps[step];
  const std::uint32_t* const vx = L.vertex.data() + L.vertex_begin[step];
  const std::uint32_t nv = L.vertex_count(step);
  const std::uint32_t nt = L.tail_count(step);
  const std::uint32_t* const edge_begin = L.edge_begin.data() + L.tail_begin[step];
  const std::uint32_t* const head = L.head.data();
  const std::int32_t* const edge_cost = L.cost.data();
  const std::uint8_t* const chain = L.chain.data() + L.tail_begin[step];
  int* const dist = plain_dist_.data();
  int* const arrival = plain_cost_.data();
  std::int8_t* const mark = plain_mark_.data();
  std::uint32_t* const touched = plain_touched_.data();
  std::uint32_t* const queue = plain_queue_.data();
  std::uint32_t* const nodes = nodes_.data();
  int* const front_cost = front_cost_.data();
  Front* const front = front_.data();
  const int constant_cost = L.constant_cost;
  const int t_last = g.t_last;
  const std::uint32_t original_V = static_cast<std::uint32_t>(g.original_V);
  const int c_waiting = w.weights.c_waiting;
  std::uint32_t n_nodes = 0;
  std::uint32_t n_touched = 0;

  auto hot = [=](std::uint32_t x) -> const void* {
    if constexpr (Waiting) {
      return &front[x];
    } else {
      return &front_cost[x];
    }
  };
  // Fetching ahead only pays where the fronts do not stay in cache.
  const bool fetch = plain_fetch_;
  const std::uint32_t* ahead = vx + nv;
  const std::uint32_t* const ahead_end =
      fetch && step + 2 < L.vertex_begin.size() ? L.vertex.data() + L.vertex_begin[step + 2] : ahead;
  // Relaxes tail i's edges from cost d into the arrivals; false where a sum
  // leaves the cost range (that edge is skipped).
  auto relax_arrivals = [&](std::uint32_t i, int d) {
    const std::uint32_t first = edge_begin[i];
    const std::uint32_t last = edge_begin[i + 1];
    bool fits = true;
    int same = 0;
    if (!PerEdge && !edge_sum_fits(d, constant_cost, same)) return first == last;
    for (std::uint32_t e = first; e < last; ++e) {
      int s = same;
      if (PerEdge && !edge_sum_fits(d, edge_cost[e], s)) {
        fits = false;
        continue;
      }
      const std::uint32_t k = head[e];
      const int before = arrival[k];
      arrival[k] = least_of(before, s);
      nodes[n_nodes] = k;
      n_nodes += before == unreached ? 1 : 0;
    }
    return fits;
  };

  // Phase A: leave the source, as in plain_step.
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  const bool source_is_tail =
      source_at_ < source_steps_.size() && source_steps_[source_at_] == step;
  const std::uint32_t source_local = source_is_tail ? source_local_[source_at_] : nv;
  if (source_is_tail) {
    dist[source_local] = saturate(opt_[source_id]);
    touched[n_touched++] = source_local;
    const unsigned source_charge = static_cast<unsigned>(w.span) *
                                   static_cast<unsigned>(static_cast<long long>(t_last) - time);
    const std::uint32_t last = edge_begin[source_local + 1];
    for (std::uint32_t e = edge_begin[source_local]; e < last; ++e) {
      const std::uint32_t j = head[e];
      const int o = static_cast<int>(
          static_cast<unsigned>(PerEdge ? edge_cost[e] : constant_cost) + source_charge);
      if (arrival[j] == unreached) {
        int leave = o;
        if (c.cheapest) {
          const std::uint32_t x = vx[j];
          int via_label = Waiting ? front[x].cost : front_cost[x];
          if (via_label != unreached) {
            if constexpr (Waiting) {
              if (x < original_V) {
                const Front f = front[x];
                int charge = 0;
                if (__builtin_mul_overflow(static_cast<long long>(time) - f.time, c_waiting,
                                           &charge) ||
                    __builtin_add_overflow(f.cost, charge, &via_label) || via_label == unreached)
                  walk_cost_overflow(w.criterion, "a walk's cost plus its waiting charge");
              }
            }
            if (via_label < o) leave = via_label;
          }
        }
        if (j < nt) {
          if (dist[j] == unreached) touched[n_touched++] = j;
          dist[j] = leave;
        }
        arrival[j] = o;
        nodes[n_nodes++] = j;
      } else {
        if (o < arrival[j]) arrival[j] = o;
        if (j < nt && o < dist[j]) {
          if (dist[j] == unreached) touched[n_touched++] = j;
          dist[j] = o;
        }
      }
    }
  }

  // Phase B: wake the tails that hold a label; where no tail has an edge
  // to a tail (and the source is none), each relaxes its edges at once.
  const bool direct = !source_is_tail && !any_chain(chain, nt);
  bool overflow = false;
  if (time <= live_until_) {
    for (std::uint32_t j = 0; j < nt; ++j) {
      if (fetch && j + prefetch_distance < nt) __builtin_prefetch(hot(vx[j + prefetch_distance]));
      for (int k = 0; k < 2 && ahead != ahead_end; ++k, ++ahead) __builtin_prefetch(hot(*ahead));
      if (source_is_tail && (j == source_local || dist[j] != unreached)) continue;
      const std::uint32_t x = vx[j];
      int leave = 0;
      if constexpr (!Waiting) {
        leave = front_cost[x];
        if (leave == unreached) continue;
      } else {
        const Front f = front[x];
        if (f.cost == unreached) continue;
        leave = f.cost;
        if (x < original_V) {
          int charge = 0;
          if (__builtin_mul_overflow(static_cast<long long>(time) - f.time, c_waiting, &charge) ||
              __builtin_add_overflow(f.cost, charge, &leave) || leave == unreached)
            walk_cost_overflow(w.criterion, "a walk's cost plus its waiting charge");
        }
      }
      if (direct) {
        if (!relax_arrivals(j, leave)) overflow = true;
      } else {
        dist[j] = leave;
        touched[n_touched++] = j;
      }
    }
  }
  if (overflow) walk_cost_overflow(w.criterion, "the sum of a walk's edge costs");

  // Phase C: the work list of mod_dijkstra (a queue of tails whose cost
  // fell since their last relaxation, each at most once in it).
  if (!direct && n_touched > 0) {
    // The heads that are no tails take no leaving cost: the lowest cost in
    // their entries saves a check per edge (they are cleared again below).
    for (std::uint32_t j = nt; j < nv; ++j) dist[j] = INT_MIN;
    // One slot more than tails, for the unconditional write at the back.
    const std::uint32_t ring = nt + 1;
    std::uint32_t q_head = 0;
    std::uint32_t q_size = 0;
    for (std::uint32_t k = 0; k < n_touched; ++k) {
      // The source relaxes nothing here: it spent its edges in phase A.
      if (touched[k] == source_local) continue;
      queue[q_size++] = touched[k];
      mark[touched[k]] = 0;
    }
    bool overflowed = false;
    while (q_size > 0) {
      const std::uint32_t i = queue[q_head];
      q_head = q_head + 1 == ring ? 0 : q_head + 1;
      --q_size;
      mark[i] = -1;
      const int d = dist[i];
      const std::uint32_t first = edge_begin[i];
      const std::uint32_t last = edge_begin[i + 1];
      int same = 0;
      if (!PerEdge && !edge_sum_fits(d, constant_cost, same)) {
        overflowed = overflowed || first < last;
        continue;
      }
      for (std::uint32_t e = first; e < last; ++e) {
        int s = same;
        if (PerEdge && !edge_sum_fits(d, edge_cost[e], s)) {
          overflowed = true;
          continue;
        }
        const std::uint32_t j = head[e];
        const int a = arrival[j];
        arrival[j] = s < a ? s : a;
        if (s < dist[j]) {  // never for a head that is no tail (see below)
          if (dist[j] == unreached) touched[n_touched++] = j;
          dist[j] = s;
          if (mark[j] < 0 && j != source_local) {
            mark[j] = 0;
            std::uint32_t at = q_head + q_size;
            if (at >= ring) at -= ring;
            queue[at] = j;
            ++q_size;
          }
        }
      }
    }
    for (std::uint32_t j = nt; j < nv; ++j) dist[j] = unreached;
    // The vertices reached: a scan of the step's few vertices is cheaper
    // than listing them edge by edge.
    n_nodes = 0;
    for (std::uint32_t j = 0; j < nv; ++j) {
      nodes[n_nodes] = j;
      n_nodes += arrival[j] != unreached ? 1 : 0;
    }
    if (overflowed) {
      for (std::uint32_t k = 0; k < n_touched; ++k) {
        const std::uint32_t i = touched[k];
        if (i == source_local) continue;
        const std::uint32_t last = edge_begin[i + 1];
        for (std::uint32_t e = edge_begin[i]; e < last; ++e)
          edge_sum(w.criterion, dist[i], PerEdge ? edge_cost[e] : constant_cost);
      }
    }
  }

  // Phase D: the source may be a head of the step.
  settle<Waiting, F>(w, c, step, source, nodes, n_nodes, ahead, ahead_end);
  for (std::uint32_t k = 0; k < n_touched; ++k) {
    dist[touched[k]] = unreached;
    mark[touched[k]] = -1;
  }
  for (std::uint32_t k = 0; k < n_nodes; ++k) arrival[nodes[k]] = unreached;
}

// Phase D: settle the cheapest arrival of every vertex reached at the step
// (nodes[0 .. n_nodes)); the first settle is the first reach (the source's
// counts from prepare() when it has edges).
template <bool Waiting, LabelSearch::Fold F>
void LabelSearch::settle(Workspace& w, const Criterion& c, std::size_t step, int source,
                         const std::uint32_t* nodes, std::uint32_t n_nodes,
                         const std::uint32_t*& ahead, const std::uint32_t* ahead_end) {
  // when it has edges).
  const Graph& g = w.graph;
  const int time = g.timestamps[step];
  const int t_last = g.t_last;
  const std::uint32_t* const vx = g.steps.vertex.data() + g.steps.vertex_begin[step];
  const int* const arrival = plain_cost_.data();
  int* const front_cost = front_cost_.data();
  Front* const front = front_.data();
  long long* const opt = opt_.data();
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  long long* const f_time = w.f_time.data();
  auto hot = [=](std::uint32_t x) -> const void* {
    if constexpr (Waiting) {
      return &front[x];
    } else {
      return &front_cost[x];
    }
  };
  const bool source_preset = !source_steps_.empty();
  const int c_waiting = w.weights.c_waiting;
  auto fold_into = [&](long long& value, int cst) {
    if constexpr (F == Fold::fastest) {
      value = fastest_value(value, cst, time, t_last);
    } else if constexpr (F == Fold::reverse) {
      value = reverse_foremost_value(value, cst, t_last);
    } else if constexpr (F == Fold::least) {
      value = least_cost_value(value, cst);
    } else {
      value = c.cost(w, value, cst, time);
    }
  };
  // Values whose front alone decides them are taken from it after the run
  // (plain_values); the source's is folded here, it starts from 0. Other
  // values are folded after the step's fronts are read, their loads issued
  // at once.
  constexpr bool from_front = !Waiting && (F == Fold::least || F == Fold::reverse);
  std::uint32_t n_folds = 0;
  std::uint32_t* const fold_vertex = fold_vertex_.data();
  int* const fold_cost = fold_cost_.data();
  for (std::size_t k = 0; k < n_nodes; ++k) {
    if (plain_fetch_ && k + prefetch_distance < n_nodes) {
      const std::uint32_t y = vx[nodes[k + prefetch_distance]];
      __builtin_prefetch(hot(y));
      if (F == Fold::other) __builtin_prefetch(&opt[y]);
    }
    for (int a = 0; a < 2 && ahead != ahead_end; ++a, ++ahead) __builtin_prefetch(hot(*ahead));
    const std::uint32_t j = nodes[k];
    const std::uint32_t x = vx[j];
    const int cst = arrival[j];
    int& fc = Waiting ? front[x].cost : front_cost[x];
    const int before = fc;
    const bool fresh_arrival = before == unreached;
    if constexpr (F == Fold::other) {
      fold_into(opt[x], cst);
    } else if (x == source_id) {
      fold_into(opt[x], cst);
    } else if (!from_front && (fresh_arrival || cst < before)) {
      __builtin_prefetch(&opt[x]);
      fold_vertex[n_folds] = x;
      fold_cost[n_folds] = cst;
      ++n_folds;
    }
    if (fresh_arrival && !(source_preset && x == source_id)) {
      f_time[x] = time;
      settled_.push_back(x);
    }
    // store_label without expiry.
    if constexpr (!Waiting) {
      if (fresh_arrival || before >= cst) {
        fc = cst;
      }
    } else {
      Front& f = front[x];
      bool replace = fresh_arrival;
      if (!replace) {
        if (x < static_cast<std::uint32_t>(g.original_V))
          replace = before + (static_cast<long long>(time) - f.time) * c_waiting >= cst;
        else
          replace = before >= cst;
      }
      if (replace) {
        f.cost = cst;
        f.time = time;
      }
    }
  }
  for (std::uint32_t k = 0; k < n_folds; ++k) fold_into(opt[fold_vertex[k]], fold_cost[k]);
  if (n_nodes > 0) live_until_ = LLONG_MAX;  // labels never run out
}

// ---- The step with walk records -------------------------------------------
// The same phases and the same values, records and errors as a phase C
// that is a Dijkstra with a (cost, vertex id) heap. That heap is kept for
// the steps that need it (the source's last step, where it relaxes again,
// and steps with both zero and positive edge costs); elsewhere the order
// of phase C is found without a heap:
//  - a step without edges among its tails (the source none of them): each
//    woken tail relaxes its edges at once. No tail's cost changes after its
//    wake, so the heap would have taken the tails in (cost, id) order, and
//    a head keeps the least (arrival cost, tail cost, tail id).
//  - every edge cost of the step's other tails positive (the source spent
//    its edges in phase A): then a turn never puts a key below its own into
//    the heap, its turns come in (cost, id) order, and a head keeps its
//    arrival with the least (cost, tail key) whatever the order in which
//    tails relax. A work list finds the least costs.
//  - every such edge cost zero: an arrival costs what its tail does, so
//    the heads of one arrival cost hear only from tails of that cost, and
//    the heap's order among tails of one cost is all that counts: the tails
//    that had it before phase C by id, a tail that gets it from another one
//    as soon as no tail of a smaller id waits. Taking every tail by id,
//    whatever its cost, and a tail that got cheaper as soon as its id is the
//    least waiting gives that order for every cost at once; a tail taken
//    before its cost is final relaxes again, and its earlier arrivals all
//    cost more than its later ones.
// Phase A's arrivals come first in any order, as they did.
template <bool Expiring, bool PerEdge, long long (*Value)(const Workspace&, long long, int, int)>
void LabelSearch::records_step(Workspace& w, const Criterion& c, std::size_t step, int source) {
  const Graph& g = w.graph;
  const StepLayout& L = g.steps;
  const int time = g.timestamps[step];
  const std::uint32_t* vx = L.vertex.data() + L.vertex_begin[step];
  const std::uint32_t nv = L.vertex_count(step);
  const std::uint32_t nt = L.tail_count(step);
  const std::uint32_t* edge_begin = L.edge_begin.data() + L.tail_begin[step];
  const std::uint32_t* head = L.head.data();
  const std::int32_t* edge_cost = L.cost.data();
  const std::vector<long long>& dwell_time = g.dwell_time;
  const std::uint32_t source_id = static_cast<std::uint32_t>(source);
  Local* local = local_.data();
  int* tmp = tmp_.data();
  Vertex* vertex = vertex_.data();

  const std::uint8_t* chain = L.chain.data() + L.tail_begin[step];
  const std::uint32_t* ahead = vx + nv;
  const std::uint32_t* const ahead_end =
      step + 2 < L.vertex_begin.size() ? L.vertex.data() + L.vertex_begin[step + 2] : ahead;
  auto fetch_ahead = [&]() {
    for (int k = 0; k < 2 && ahead != ahead_end; ++k, ++ahead) __builtin_prefetch(&vertex[*ahead]);
  };
  touched_.clear();
  auto set_dist = [&](std::uint32_t j, int d) {
    if (local[j].dist == unreached) touched_.push_back(j);
    local[j].dist = d;
  };
  initial_.clear();
  heap_.clear();
  std::uint32_t* const nodes = nodes_.data();
  std::uint32_t n_nodes = 0;
  const std::greater<std::uint64_t> later;
  bool in_phase_c = false;
  const bool source_expands = step == source_last_;
  const bool source_is_tail =
      source_at_ < source_steps_.size() && source_steps_[source_at_] == step;
  const std::uint32_t source_local = source_is_tail ? source_local_[source_at_] : nv;
  if (source_is_tail) set_dist(source_local, saturate(vertex[source_id].opt));

  // How phase C takes its turns.
  // A step where no stored label is usable and the source is no tail
  // relaxes nothing in phases B and C.
  enum class Order { direct, by_key, by_id, heap };
  Order order = Order::heap;
  const bool live = time <= live_until_;
  if (!source_is_tail && (!live || !any_chain(chain, nt))) {
    order = Order::direct;
  } else if (!source_expands && !PerEdge) {
    if (L.constant_cost > 0) {
      order = Order::by_key;
    } else if (L.constant_cost == 0) {
      order = Order::by_id;
    }
  }
  // Edge costs of their own are looked at after phase B, and only when many
  // tails have a cost: a step that wakes few keeps the heap (its keys are
  // kept until then), and costs no pass over all its edges.
  const bool costs_later = PerEdge && order == Order::heap && !source_expands;
  bool overflow = false;  // of a direct relaxation, raised after phase B

  // Only the heap order needs keys.
  auto push = [&](int d, std::uint32_t j) {
    if (order != Order::heap || j >= nt || chain[j] == 0) return;
    if (!in_phase_c) {
      initial_.push_back(key_of(d, j));
      return;
    }
    heap_.push_back(key_of(d, j));
    std::push_heap(heap_.begin(), heap_.end(), later);
  };

  const unsigned source_charge =
      static_cast<unsigned>(w.span) * static_cast<unsigned>(static_cast<long long>(g.t_last) - time);
  const int constant_cost = L.constant_cost;
  auto cost = [&](bool of_source, std::uint32_t e) -> int {
    const int o = PerEdge ? edge_cost[e] : constant_cost;
    return of_source ? static_cast<int>(static_cast<unsigned>(o) + source_charge) : o;
  };

  auto usable_front = [&](std::uint32_t x) {
    Vertex& v = vertex[x];
    if (v.front_cost == unreached) return false;
    if (!Expiring || time <= deadline_[x]) return true;
    LabelList& labels = lists_[x];
    while (!labels.empty()) {
      if (static_cast<long long>(time) - labels.front().first <= dwell_time[x]) break;
      labels.pop_front();
    }
    if (labels.empty()) {
      v.front_cost = unreached;
      return false;
    }
    v.front_time = labels.front().first;
    v.front_cost = labels.front().second;
    deadline_[x] = add_saturated(v.front_time, dwell_time[x]);
    return true;
  };
  auto leave_cost = [&](std::uint32_t x) {
    const Vertex& v = vertex[x];
    if (!c.minwait || x >= static_cast<std::uint32_t>(g.original_V)) return v.front_cost;
    int charge = 0;
    int total = 0;
    if (__builtin_mul_overflow(static_cast<long long>(time) - v.front_time, w.weights.c_waiting,
                               &charge) ||
        __builtin_add_overflow(v.front_cost, charge, &total) || total == unreached)
      walk_cost_overflow(w.criterion, "a walk's cost plus its waiting charge");
    return total;
  };
  // An arrival at local vertex j from tail `from` (its leaving label at
  // from_time) for s, kept if it is the least (cost, tail key) so far;
  // phase A's arrivals (gap -1) win on equal costs. Without branches:
  // whether an arrival is better is no pattern a predictor learns.
  // (from, from_time) of h to the given ones where `better`, else kept, in
  // one selected 64-bit store.
  static_assert(offsetof(Local, from_time) == offsetof(Local, from) + sizeof(int),
                "from and from_time are stored as one word");
  auto set_arrival = [](Local& h, bool better, int from, int from_time) {
    std::uint64_t was = 0;
    std::memcpy(&was, &h.from, sizeof was);
    const std::uint64_t now = static_cast<std::uint32_t>(from) |
                              static_cast<std::uint64_t>(static_cast<std::uint32_t>(from_time)) << 32;
    const std::uint64_t pick = better ? now : was;
    std::memcpy(&h.from, &pick, sizeof pick);
  };
  auto arrive_by_key = [&](std::uint32_t j, int s, int from, int from_time, std::uint64_t key) {
    Local& h = local[j];
    const int before = h.cost;
    nodes[n_nodes] = j;
    n_nodes += before == unreached ? 1 : 0;
    const bool better = (s < before) | ((s == before) & (h.gap >= 0) & (key < h.key));
    h.cost = better ? s : before;
    set_arrival(h, better, from, from_time);
    h.gap = better ? 0 : h.gap;
    h.key = better ? key : h.key;
  };

  // Phase A: leave the source, as in mod_dijkstra.
  if (source_is_tail) {
    const std::uint32_t first = edge_begin[source_local];
    const std::uint32_t last = edge_begin[source_local + 1];
    for (std::uint32_t e = first; e < last; ++e) {
      const std::uint32_t j = head[e];
      const int o = cost(true, e);
      Local& h = local[j];
      if (h.cost == unreached) {
        int leave = o;
        int arrived = time;
        if (c.cheapest && usable_front(vx[j])) {
          const int via_label = leave_cost(vx[j]);
          if (via_label < o) {
            leave = via_label;
            arrived = vertex[vx[j]].front_time;
          }
        }
        if (j < nt) set_dist(j, leave);
        push(leave, j);
        h.cost = o;
        h.from = source;
        h.from_time = time;
        h.gap = -1;
        h.key = 0;
        nodes[n_nodes++] = j;
        tmp[j] = arrived;
      } else {
        if (o < h.cost) h.cost = o;
        if (j < nt && o < h.dist) {
          set_dist(j, o);
          push(o, j);
          tmp[j] = time;
        }
      }
    }
  }

  // Phase B: wake the step's other tails that hold a usable label (inlined:
  // it runs for every tail of a step).
  auto wake = [&](std::uint32_t j) __attribute__((always_inline)) {
    const std::uint32_t x = vx[j];
    if (x == source_id || local[j].dist != unreached || !usable_front(x)) return;
    const int leave = leave_cost(x);
    if (order == Order::direct) {
      const std::uint64_t key = key_of(leave, j);
      const int from_time = vertex[x].front_time;
      const std::uint32_t last = edge_begin[j + 1];
      for (std::uint32_t e = edge_begin[j]; e < last; ++e) {
        int s = 0;
        if (!edge_sum_fits(leave, cost(false, e), s)) {
          overflow = true;
          continue;
        }
        arrive_by_key(head[e], s, static_cast<int>(x), from_time, key);
      }
      return;
    }
    set_dist(j, leave);
    push(leave, j);
    tmp[j] = vertex[x].front_time;
  };
  const bool sparse = Expiring && live && live_.size() * 16 < nt;
  if (sparse) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < live_.size(); ++k) {
      const std::uint32_t x = live_[k];
      if (time > last_deadline_[x]) {
        last_deadline_[x] = LLONG_MIN;
        continue;
      }
      live_[kept++] = x;
      const std::uint32_t* at = std::lower_bound(vx, vx + nt, x);
      if (at != vx + nt && *at == x) wake(static_cast<std::uint32_t>(at - vx));
    }
    live_.resize(kept);
  } else if (live) {
    for (std::uint32_t j = 0; j < nt; ++j) {
      if (j + prefetch_distance < nt) __builtin_prefetch(&vertex[vx[j + prefetch_distance]]);
      fetch_ahead();
      wake(j);
    }
  }
  if (overflow) walk_cost_overflow(w.criterion, "the sum of a walk's edge costs");

  if (costs_later && touched_.size() * 8 >= nt) {
    // The edge costs of the tails that relax in phase C (in locals, so that
    // the loop is vectorized).
    int lo = INT_MAX;
    int hi = INT_MIN;
    auto scan = [&](std::uint32_t from, std::uint32_t to) {
      const std::int32_t* e = edge_cost + edge_begin[from];
      const std::int32_t* const end = edge_cost + edge_begin[to];
      int l = lo;
      int h = hi;
      for (; e != end; ++e) {
        l = std::min(l, *e);
        h = std::max(h, *e);
      }
      lo = l;
      hi = h;
    };
    if (source_is_tail) {
      scan(0, source_local);
      scan(source_local + 1, nt);
    } else {
      scan(0, nt);
    }
    if (lo > 0) {
      order = Order::by_key;
    } else if (hi == 0) {
      order = Order::by_id;
    }
  }

  // Phase C.
  in_phase_c = true;
  if (order == Order::by_key) {
    // A work list: each tail relaxes with a cost, and again whenever its
    // cost falls, so its last relaxation is from its final cost. Only sums
    // of final costs may raise an overflow.
    waiting_.clear();
    for (const std::uint32_t i : touched_) {
      if (i == source_local) continue;
      local[i].improved = 0;
      waiting_.push_back(i);
    }
    bool overflowed = false;
    for (std::size_t next = 0; next < waiting_.size(); ++next) {
      const std::uint32_t i = waiting_[next];
      local[i].improved = -1;
      const int d = local[i].dist;
      const std::uint64_t key = key_of(d, i);
      const int from = static_cast<int>(vx[i]);
      const int from_time = tmp[i];
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        int s = 0;
        if (!edge_sum_fits(d, cost(false, e), s)) {
          overflowed = true;
          continue;
        }
        const std::uint32_t j = head[e];
        Local& h = local[j];
        if (j < nt && s < h.dist) {
          tmp[j] = time;
          set_dist(j, s);
          if (j != source_local && h.improved < 0) {
            h.improved = 0;
            waiting_.push_back(j);
          }
        }
        arrive_by_key(j, s, from, from_time, key);
      }
    }
    if (overflowed) {
      for (const std::uint32_t i : touched_) {
        if (i == source_local) continue;
        const std::uint32_t last = edge_begin[i + 1];
        for (std::uint32_t e = edge_begin[i]; e < last; ++e)
          edge_sum(w.criterion, local[i].dist, cost(false, e));
      }
    }
  } else if (order == Order::by_id) {
    // The tails with a cost, taken smallest id first; a tail that gets
    // cheaper is put back, also one already taken.
    IdSet ready(ready_.data(), ready_size_, nt);
    for (const std::uint32_t i : touched_) ready.insert(i);
    std::uint32_t i = 0;
    while (ready.pop_min(i)) {
      if (i == source_local) continue;
      const int d = local[i].dist;
      const int from = static_cast<int>(vx[i]);
      const int from_time = tmp[i];
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = edge_begin[i]; e < last; ++e) {
        const std::uint32_t j = head[e];
        Local& h = local[j];
        if (j < nt && d < h.dist) {
          tmp[j] = time;
          set_dist(j, d);
          ready.insert(j);
        }
        const int before = h.cost;
        nodes[n_nodes] = j;
        n_nodes += before == unreached ? 1 : 0;
        const bool better = d < before;
        h.cost = better ? d : before;
        set_arrival(h, better, from, from_time);
      }
    }
  } else if (order == Order::heap) {
    turns_.clear();
    sort_keys(initial_, sort_buffer_);
    std::size_t next_initial = 0;
    for (;;) {
      std::uint64_t top;
      if (!heap_.empty() &&
          (next_initial == initial_.size() || heap_.front() < initial_[next_initial])) {
        std::pop_heap(heap_.begin(), heap_.end(), later);
        top = heap_.back();
        heap_.pop_back();
      } else if (next_initial < initial_.size()) {
        top = initial_[next_initial++];
      } else {
        break;
      }
      const std::uint32_t i = static_cast<std::uint32_t>(top);
      if (cost_of(top) != local[i].dist) continue;
      const bool of_source = vx[i] == source_id;
      if (of_source && !source_expands) continue;
      const int turn = static_cast<int>(turns_.size());
      turns_.push_back(top);
      const std::uint32_t first = edge_begin[i];
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = first; e < last; ++e) {
        const int s = edge_sum(w.criterion, local[i].dist, cost(of_source, e));
        const std::uint32_t j = head[e];
        Local& h = local[j];
        if (j < nt && s < h.dist) {
          tmp[j] = time;
          set_dist(j, s);
          h.improved = turn;
          push(s, j);
        }
        if (s < h.cost) {
          if (h.cost == unreached) nodes[n_nodes++] = j;
          h.cost = s;
          h.from = static_cast<int>(vx[i]);
          h.from_time = tmp[i];
          h.gap = turn;
          h.key = ~std::uint64_t{0};
        }
      }
    }

    // The other tails with a cost. In the heap, such a tail would have come
    // up just before the first chain turn after the one that gave it its cost
    // whose key is larger (the turns' costs never decrease, so that turn is
    // found by a binary search and a scan over turns of equal cost), and
    // among tails before the same turn in key order. Their edges only reach
    // heads that are no tails, whose arrival then goes to the cheapest edge,
    // the earliest turn on equal costs.
    const std::size_t n_turns = turns_.size();
    for (const std::uint32_t i : touched_) {
      if (chain[i] != 0 || local[i].dist == unreached) continue;
      // The source starts from its value without a turn of its own; it has one
      // only once a chain turn made it cheaper.
      const bool of_source = vx[i] == source_id;
      if (of_source && (!source_expands || local[i].improved < 0)) continue;
      const std::uint64_t key = key_of(local[i].dist, i);
      std::size_t q = static_cast<std::size_t>(local[i].improved + 1);
      if (q < n_turns) {
        q = static_cast<std::size_t>(
            std::lower_bound(
                turns_.begin() + static_cast<std::ptrdiff_t>(q), turns_.end(), key,
                [](std::uint64_t t, std::uint64_t k) { return (t >> 32) < (k >> 32); }) -
            turns_.begin());
        while (q < n_turns && (turns_[q] >> 32) == (key >> 32) && turns_[q] < key) ++q;
      }
      const int gap = static_cast<int>(q);
      const std::uint32_t first = edge_begin[i];
      const std::uint32_t last = edge_begin[i + 1];
      for (std::uint32_t e = first; e < last; ++e) {
        const int s = edge_sum(w.criterion, local[i].dist, cost(of_source, e));
        const std::uint32_t j = head[e];
        Local& h = local[j];
        if (h.cost == unreached) {
          nodes[n_nodes++] = j;
        } else if (s > h.cost || (s == h.cost && (gap > h.gap || (gap == h.gap && key > h.key)))) {
          continue;
        }
        h.cost = s;
        h.from = static_cast<int>(vx[i]);
        h.from_time = tmp[i];
        h.gap = gap;
        h.key = key;
      }
    }
  }

  // Phase D: settle the cheapest arrival of every vertex reached now.
  std::vector<Record>& backtracking_opt = w.backtracking_opt;
  std::vector<long long>& f_time = w.f_time;
  std::uint64_t* reached = reached_.data();
  for (std::size_t k = 0; k < n_nodes; ++k) {
    if (k + prefetch_distance < n_nodes) {
      const std::uint32_t y = vx[nodes[k + prefetch_distance]];
      __builtin_prefetch(&vertex[y]);
      __builtin_prefetch(&backtracking_opt[y], 1);
    }
    fetch_ahead();
    const Local& h = local[nodes[k]];
    const std::uint32_t x = vx[nodes[k]];
    Vertex& v = vertex[x];
    const int cst = h.cost;
    long long& opt = v.opt;
    const long long r = Value(w, opt, cst, time);
    const Record record(time, h.from, h.from_time);
    if (r != opt) {
      opt = r;
      backtracking_opt[x] = record;
    }
    w.predecessor.append(x, record);
    const std::uint64_t bit = std::uint64_t{1} << (x % 64);
    if ((reached[x / 64] & bit) == 0) {
      reached[x / 64] |= bit;
      f_time[x] = time;
      settled_.push_back(x);
    }
    store_label<Expiring>(w, c, x, time, cst);
  }
  for (const std::uint32_t j : touched_) {
    local[j].dist = unreached;
    local[j].improved = -1;
  }
  for (std::uint32_t k = 0; k < n_nodes; ++k) local[nodes[k]].cost = unreached;
}
