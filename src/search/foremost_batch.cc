#include "search/foremost_batch.h"

#include <algorithm>
#include <climits>

#include "graph/limits.h"
#include "util/huge_pages.h"

namespace {
constexpr std::uint32_t none = 0xffffffffu;
constexpr std::int32_t never = INT32_MIN;
constexpr std::uint32_t last_of_group = TimeMajorEdges::last_of_group;
// How far ahead the deadline search fetches the rows of an edge's ends, and
// from what size of state on (measured on the 5M- and 20M-edge benchmark
// graphs, bench/README.md).
constexpr std::uint32_t deadline_fetch_distance = 16;
constexpr std::size_t deadline_fetch_from_bytes = std::size_t{4} << 20;

// spread[b] holds a byte 0 or 1 for every bit of b, the lowest bit in the
// lowest byte: adding it to a word of eight byte-wide counters counts the
// bits of b lane by lane.
struct ByteSpread {
  std::uint64_t of[256];
  constexpr ByteSpread() : of{} {
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i)
        if ((b >> i) & 1) of[b] |= std::uint64_t{1} << (8 * i);
  }
};
constexpr ByteSpread spread;

// v sized for n entries of `initial`; a run leaves every entry it changed as
// it found it, so same-sized storage is reused as it is.
template <typename T>
T* state_for(std::vector<T>& v, std::size_t n, const T& initial) {
  if (v.size() != n) fresh(v, n, initial);
  return v.data();
}

template <typename Word>
int popcount(Word w) {
  return __builtin_popcountll(static_cast<unsigned long long>(w));
}
}  // namespace

void ReachTally::size_for(std::size_t vertices) {
  sources.assign(vertices, 0);
  sum.assign(vertices, 0);
  least.assign(vertices, 0);
  greatest.assign(vertices, 0);
}

void ReachTally::add_source(const long long* values, std::size_t n) {
  for (std::size_t v = 0; v < n; ++v)
    if (!is_unreached(values[v])) add(v, values[v], 1);
}

void ReachTally::merge(const ReachTally& other) {
  for (std::size_t v = 0; v < other.size(); ++v) {
    if (other.sources[v] == 0) continue;
    if (sources[v] == 0 || other.least[v] < least[v]) least[v] = other.least[v];
    if (sources[v] == 0 || other.greatest[v] > greatest[v]) greatest[v] = other.greatest[v];
    sources[v] += other.sources[v];
    sum[v] += other.sum[v];
  }
}

bool ForemostBatch::applies(const TimeMajorEdges& g, const std::vector<long long>& dwell, bool records) {
  if (records || g.steps() == 0 || g.times.front() == INT32_MIN) return false;
  return std::all_of(dwell.begin(), dwell.begin() + g.V, [](long long b) { return b >= 0; });
}

bool ForemostBatch::uses_bits(const TimeMajorEdges& g, const std::vector<long long>& dwell) {
  const std::int64_t span = std::int64_t{g.times.back()} - g.times.front();
  return std::all_of(dwell.begin(), dwell.begin() + g.V, [span](long long b) { return b >= span; });
}

bool ForemostBatch::plan(const TimeMajorEdges& g, const BatchLane* lanes, std::size_t count) {
  first_step_.assign(count, none);
  begin_step_ = none;
  last_source_step_ = 0;
  to_reach_ = 0;
  for (std::size_t l = 0; l < count; ++l) {
    const std::uint32_t src = static_cast<std::uint32_t>(lanes[l].source);
    if (g.groups_begin(src) == g.groups_end(src)) continue;  // it never leaves: it reaches nothing
    first_step_[l] = g.step_of(g.groups_begin(src)->first_head);
    begin_step_ = std::min(begin_step_, first_step_[l]);
    last_source_step_ = std::max(last_source_step_, g.step_of((g.groups_end(src) - 1)->first_head));
    to_reach_ += static_cast<std::uint64_t>(g.with_in_edges - g.has_in_edge[src]);
  }
  return begin_step_ != none;
}

std::uint32_t ForemostBatch::group_before(const TimeMajorEdges& g, std::uint32_t x, std::uint32_t s,
                                          std::uint32_t before) const {
  using Group = TimeMajorEdges::VertexGroup;
  const Group* end = g.groups_end(x);
  const Group* c = std::lower_bound(g.groups_begin(x), end, g.step_heads[s],
                                    [](const Group& a, std::uint32_t h) { return a.first_head < h; });
  return c != end && g.at_step(c, s) && c->first_head < before ? c->first_head : none;
}

void ForemostBatch::run(const TimeMajorEdges& g, const std::vector<long long>& dwell, int original_V,
                        BatchLane* lanes, std::size_t count, ReachTally* tally) {
  for (std::size_t l = 0; l < count; ++l) lanes[l].visited = 0;
  if (count == 0 || !plan(g, lanes, count)) return;  // arrivals stay unreached
  const std::size_t n = static_cast<std::size_t>(g.V);
  const std::int64_t span = std::int64_t{g.times.back()} - g.times.front();
  bool unbounded = !force_deadlines;
  state_for(bound_, n, 0u);
  for (std::size_t x = 0; x < n; ++x) {
    bound_[x] = static_cast<std::uint32_t>(std::min<long long>(dwell[x], span));
    unbounded = unbounded && dwell[x] >= span;
  }
  if (unbounded) {
    if (count <= 8)
      run_bits<std::uint8_t>(g, original_V, lanes, count, tally);
    else if (count <= 16)
      run_bits<std::uint16_t>(g, original_V, lanes, count, tally);
    else if (count <= 32)
      run_bits<std::uint32_t>(g, original_V, lanes, count, tally);
    else
      run_bits<std::uint64_t>(g, original_V, lanes, count, tally);
  } else {
    if (count <= 8)
      run_deadlines<8>(g, original_V, lanes, count, tally);
    else if (count <= 16)
      run_deadlines<16>(g, original_V, lanes, count, tally);
    else if (count <= 32)
      run_deadlines<32>(g, original_V, lanes, count, tally);
    else
      run_deadlines<64>(g, original_V, lanes, count, tally);
  }
  finish_lanes(g, original_V, lanes, count, tally);
}

// A source that leaves counts as reached at its first departure, as in the
// single search.
void ForemostBatch::finish_lanes(const TimeMajorEdges& g, int original_V, BatchLane* lanes, std::size_t count,
                                 ReachTally* tally) {
  for (std::size_t l = 0; l < count; ++l) {
    const int src = lanes[l].source;
    if (first_step_[l] == none || src >= original_V) continue;
    const long long at = g.times[first_step_[l]];
    if (lanes[l].arrival != nullptr) lanes[l].arrival[src] = at;
    if (tally != nullptr) tally->add(static_cast<std::size_t>(src), at, 1);
  }
}

// ---- One bit per source -----------------------------------------------------
//
// Where no bound is shorter than the time span, a vertex once reached may
// leave until the end: a source's whole state at a vertex is whether it
// reached it, and an edge passes on the bits of its tail.

template <typename Word>
void ForemostBatch::run_bits(const TimeMajorEdges& g, int original_V, BatchLane* lanes, std::size_t count,
                             ReachTally* tally) {
  Word* m = state_for(std::get<std::vector<Word>>(bits_), static_cast<std::size_t>(g.V), Word{0});
  const std::uint32_t* tail = g.tail.data();
  const std::uint32_t* head = g.head.data();
  const std::uint32_t vertex_mask = g.vertex_mask;
  const std::uint32_t input_vertices = static_cast<std::uint32_t>(original_V);
  bool with_arrivals = false;
  for (std::size_t l = 0; l < count; ++l) {
    with_arrivals = with_arrivals || lanes[l].arrival != nullptr;
    if (first_step_[l] == none) continue;
    const std::uint32_t src = static_cast<std::uint32_t>(lanes[l].source);
    if (m[src] == 0) touched_.push_back(src);
    m[src] = static_cast<Word>(m[src] | Word{1} << l);
  }
  std::uint64_t left = to_reach_;
  std::uint32_t s = begin_step_;
  std::int32_t T = 0;
  // The lanes `fresh` reach the vertex of head entry w at T. Heads before
  // `streamed_to` have been streamed at this step: a vertex that can newly
  // leave and whose group lies there has its group streamed again.
  auto reach = [&](std::uint32_t w, Word fresh, std::uint32_t streamed_to) {
    const std::uint32_t v = w & vertex_mask;
    if (m[v] == 0) touched_.push_back(v);
    m[v] = static_cast<Word>(m[v] | fresh);
    const int firsts = popcount(fresh);
    left -= static_cast<std::uint64_t>(firsts);
    if (v < input_vertices) {
      if (tally != nullptr) tally->add(v, T, static_cast<std::uint64_t>(firsts));
      if (with_arrivals)
        for (unsigned long long b = fresh; b != 0; b &= b - 1) {
          long long* arrival = lanes[__builtin_ctzll(b)].arrival;
          if (arrival != nullptr) arrival[v] = T;
        }
    }
    if (g.is_tail_now(w)) {
      const std::uint32_t h = group_before(g, v, s, streamed_to);
      if (h != none) chain_.push_back(h);
    }
  };
  const std::size_t S = g.steps();
  for (; s < S && left != 0; ++s) {
    T = g.times[s];
    const std::uint32_t end = g.step_heads[s + 1];
    for (std::uint32_t i = g.step_heads[s]; i < end; ++i) {
      const Word from = m[tail[i]];
      if (from == 0) continue;
      const std::uint32_t w = head[i];
      const Word fresh = static_cast<Word>(from & ~m[w & vertex_mask]);
      if (fresh != 0) reach(w, fresh, i);
    }
    while (!chain_.empty()) {
      std::uint32_t h = chain_.back();
      chain_.pop_back();
      const Word from = m[tail[h]];
      std::uint32_t w;
      do {
        w = head[h++];
        const Word fresh = static_cast<Word>(from & ~m[w & vertex_mask]);
        if (fresh != 0) reach(w, fresh, UINT32_MAX);
      } while ((w & last_of_group) == 0);
    }
  }
  chain_.clear();

  // Lane by lane, the reached input vertices: eight byte-wide counters per
  // word, emptied before any of them can overflow.
  constexpr std::size_t bytes = sizeof(Word);
  std::uint64_t counters[bytes] = {};
  lane_counts_.assign(8 * bytes, 0);
  auto empty_counters = [&] {
    for (std::size_t j = 0; j < bytes; ++j) {
      for (std::size_t i = 0; i < 8; ++i) lane_counts_[8 * j + i] += (counters[j] >> (8 * i)) & 0xff;
      counters[j] = 0;
    }
  };
  int added = 0;
  for (const std::uint32_t x : touched_) {
    if (x >= input_vertices) continue;
    const std::uint64_t b = m[x];
    for (std::size_t j = 0; j < bytes; ++j) counters[j] += spread.of[(b >> (8 * j)) & 0xff];
    if (++added == 255) {
      empty_counters();
      added = 0;
    }
  }
  empty_counters();
  for (std::size_t l = 0; l < count; ++l) lanes[l].visited = static_cast<int>(lane_counts_[l]);
  for (const std::uint32_t x : touched_) m[x] = 0;
  touched_.clear();
}

// ---- One deadline per source ------------------------------------------------
//
// As the single search's deadline form, lane by lane: a vertex reached at r
// may leave at T >= r iff T <= r + its bound, and the latest reach decides.
// Each vertex also keeps the latest deadline of all lanes, so that an edge
// whose tail no lane may leave costs one load.

template <int K>
inline __attribute__((always_inline)) void ForemostBatch::deadline_search(const TimeMajorEdges& g, int original_V,
                                                                          BatchLane* lanes, std::size_t count,
                                                                          ReachTally* tally) {
  using Row = DeadlineRow<K>;
  Row initial;
  std::fill(initial.d, initial.d + K, never);
  const std::size_t n = static_cast<std::size_t>(g.V);
  Row* rows = state_for(std::get<std::vector<Row>>(deadlines_), n, initial);
  std::int32_t* latest = state_for(latest_, n, never);
  const std::uint32_t* bound = bound_.data();
  const std::uint32_t* tail = g.tail.data();
  const std::uint32_t* head = g.head.data();
  const std::uint32_t vertex_mask = g.vertex_mask;
  const std::uint32_t input_vertices = static_cast<std::uint32_t>(original_V);
  const std::int64_t t_max = g.times.back();
  bool with_arrivals = false;
  for (std::size_t l = 0; l < count; ++l) {
    with_arrivals = with_arrivals || lanes[l].arrival != nullptr;
    if (first_step_[l] == none) continue;
    const std::uint32_t src = static_cast<std::uint32_t>(lanes[l].source);
    if (latest[src] == never) touched_.push_back(src);
    rows[src].d[l] = INT32_MAX;  // a source has no bound
    latest[src] = INT32_MAX;
  }
  std::int32_t latest_reached = never;  // the latest deadline of a reach
  std::uint64_t left = to_reach_;
  std::uint32_t s = begin_step_;
  std::int32_t T = 0;
  // The lanes that may leave u reach the vertex of head entry w at T (see
  // run_bits for `streamed_to`).
  auto relax = [&](std::uint32_t u, std::uint32_t w, std::uint32_t streamed_to) __attribute__((always_inline)) {
    const std::uint32_t v = w & vertex_mask;
    const std::int32_t deadline = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{T} + bound[v], t_max));
    // Lane by lane, without branches: what the tail passes on (the deadline
    // where the lane may leave it), and the head keeps the later one. A
    // deadline passed on lies at T or later, so it is new iff it is not
    // `never` and the head's is earlier.
    // The head's row is written back only when it changes: most edges
    // change nothing, and a row written is a row the cache writes back.
    const Row& from = rows[u];
    Row& to = rows[v];
    Row now;
    std::int32_t raised = 0, firsts = 0, newly_leaves = 0;
    auto lane = [&](int l) __attribute__((always_inline)) {
      const std::int32_t old = to.d[l];
      const std::int32_t in = from.d[l] >= T ? deadline : never;
      now.d[l] = std::max(old, in);
      raised |= in > old;
      firsts += (in > old) & (old == never);
      newly_leaves |= (in > old) & (old < T);
    };
    if constexpr (K <= 16) {
      // A loop this short the compiler would unroll before vectorising it,
      // and the unrolled lanes stay scalar (7 times slower on SFHH at 16
      // lanes); 64 lanes vectorise either way and run faster unrolled.
#pragma GCC unroll 1
      for (int l = 0; l < K; ++l) lane(l);
    } else {
      for (int l = 0; l < K; ++l) lane(l);
    }
    if (!raised) return;
    to = now;
    if (latest[v] == never) touched_.push_back(v);
    latest[v] = std::max(latest[v], deadline);
    latest_reached = std::max(latest_reached, deadline);
    if (firsts != 0) {
      left -= static_cast<std::uint64_t>(firsts);
      if (v < input_vertices) {
        if (tally != nullptr) tally->add(v, T, static_cast<std::uint64_t>(firsts));
        if (with_arrivals)
          for (std::size_t l = 0; l < count; ++l) {
            long long* arrival = lanes[l].arrival;
            if (arrival != nullptr && to.d[l] != never && arrival[v] == infinity) arrival[v] = T;
          }
      }
    }
    if (newly_leaves && g.is_tail_now(w)) {
      const std::uint32_t h = group_before(g, v, s, streamed_to);
      if (h != none) chain_.push_back(h);
    }
  };
  // Where the rows do not stay in cache, those of the edges a little ahead
  // are fetched early so that their misses overlap.
  const bool fetch_ahead = n * sizeof(Row) > deadline_fetch_from_bytes;
  const std::uint32_t fetch_end = static_cast<std::uint32_t>(g.edges());
  const std::size_t S = g.steps();
  for (; s < S && left != 0; ++s) {
    T = g.times[s];
    if (s > last_source_step_ && latest_reached < T) break;  // nothing can leave any more
    const std::uint32_t end = g.step_heads[s + 1];
    for (std::uint32_t i = g.step_heads[s]; i < end; ++i) {
      if (fetch_ahead && i + deadline_fetch_distance < fetch_end) {
        const std::uint32_t a = tail[i + deadline_fetch_distance];
        const std::uint32_t b = head[i + deadline_fetch_distance] & vertex_mask;
        __builtin_prefetch(&latest[a]);
        for (std::size_t line = 0; line < sizeof(Row); line += 64) {
          __builtin_prefetch(reinterpret_cast<const char*>(&rows[a]) + line);
          __builtin_prefetch(reinterpret_cast<const char*>(&rows[b]) + line, 1);
        }
      }
      const std::uint32_t u = tail[i];
      if (latest[u] >= T) relax(u, head[i], i);
    }
    while (!chain_.empty()) {
      std::uint32_t h = chain_.back();
      chain_.pop_back();
      const std::uint32_t u = tail[h];
      std::uint32_t w;
      do {
        w = head[h++];
        relax(u, w, UINT32_MAX);
      } while ((w & last_of_group) == 0);
    }
  }
  chain_.clear();

  std::uint32_t reached[K] = {};
  for (const std::uint32_t x : touched_) {
    if (x >= input_vertices) continue;
    for (int l = 0; l < K; ++l) reached[l] += rows[x].d[l] != never;
  }
  for (std::size_t l = 0; l < count; ++l) lanes[l].visited = static_cast<int>(reached[l]);
  for (const std::uint32_t x : touched_) {
    rows[x] = initial;
    latest[x] = never;
  }
  touched_.clear();
}

// The deadline search compiled for the vector units there are: the lanes of
// a row in one or a few registers where the machine has wide ones, plain
// code elsewhere.
#if defined(__x86_64__) && defined(__GNUC__)
#define LINDRAK_AVX2 __attribute__((target("avx2,bmi2,popcnt")))
#define LINDRAK_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx2,bmi2,popcnt")))
namespace {
using Vectors = ForemostBatch::Vectors;
// The widest units of this machine, or narrower ones where asked for.
Vectors vectors_for(Vectors asked) {
  static const Vectors here = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
                                  ? Vectors::avx512
                                  : __builtin_cpu_supports("avx2") ? Vectors::avx2 : Vectors::plain;
  return std::min(asked, here);
}
}  // namespace

template <int K>
LINDRAK_AVX2 void ForemostBatch::run_deadlines_avx2(const TimeMajorEdges& g, int original_V, BatchLane* lanes,
                                                    std::size_t count, ReachTally* tally) {
  deadline_search<K>(g, original_V, lanes, count, tally);
}
template <int K>
LINDRAK_AVX512 void ForemostBatch::run_deadlines_avx512(const TimeMajorEdges& g, int original_V,
                                                        BatchLane* lanes, std::size_t count, ReachTally* tally) {
  deadline_search<K>(g, original_V, lanes, count, tally);
}
#endif

template <int K>
void ForemostBatch::run_deadlines(const TimeMajorEdges& g, int original_V, BatchLane* lanes, std::size_t count,
                                  ReachTally* tally) {
#if defined(__x86_64__) && defined(__GNUC__)
  const Vectors units = vectors_for(vectors);
  if (units == Vectors::avx512) return run_deadlines_avx512<K>(g, original_V, lanes, count, tally);
  if (units == Vectors::avx2) return run_deadlines_avx2<K>(g, original_V, lanes, count, tally);
#endif
  deadline_search<K>(g, original_V, lanes, count, tally);
}
