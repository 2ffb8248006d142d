#include "graph/time_major.h"

#include <algorithm>

#include "util/huge_pages.h"

void TimeMajorBuilder::start(int V, std::size_t E, TimeMajorEdges& out) {
  out_ = &out;
  const std::size_t n = static_cast<std::size_t>(V);
  out.V = V;
  const bool flag_free = static_cast<std::uint64_t>(V) <= (std::uint64_t{1} << 30);
  out.tail_now = flag_free ? 0x40000000u : 0;
  out.vertex_mask = flag_free ? 0x3fffffffu : 0x7fffffffu;
  out.times.clear();
  out.step_heads.assign(1, 0);
  // Pages beyond the edges actually read are never touched.
  fresh(out.head, E, 0u);
  fresh(out.tail, E, 0u);
  std::vector<std::uint8_t>().swap(out.has_in_edge);
  fresh(seen_, n, Seen{0, 0, 0});
  edges_ = 0;
  groups_ = 0;
}

void TimeMajorBuilder::end_step(int time) {
  TimeMajorEdges& out = *out_;
  const std::size_t begin = out.step_heads.back();
  const std::size_t end = edges_;
  if (end == begin) return;
  const std::uint32_t stamp = static_cast<std::uint32_t>(out.times.size() + 1);
  out.times.push_back(time);
  const std::uint32_t* const tails = out.tail.data();
  // Groups in order of first appearance. A step whose tails each come in
  // one run of edges (the common case) is grouped already and stays where
  // it was read; the vertex's group count, kept beside its stamp, costs no
  // access of its own.
  std::uint32_t groups = 0;
  bool grouped = true;
  std::uint32_t previous = tails[begin];
  for (std::size_t i = begin; i < end; ++i) {
    if (i + prefetch_ahead < end) __builtin_prefetch(&seen_[tails[i + prefetch_ahead]]);
    const std::uint32_t u = tails[i];
    Seen& x = seen_[u];
    if (x.step != stamp) {
      x.step = stamp;
      x.group = groups++;
      ++x.counts;
    } else if (u != previous) {
      grouped = false;
    }
    previous = u;
  }
  if (grouped)
    flag_in_place(begin, end, stamp);
  else
    regroup(begin, end, stamp, groups);
  groups_ += groups;
  out.step_heads.push_back(static_cast<std::uint32_t>(end));
}

// Heads of a grouped step: the end of each run is the end of a group, and
// a head whose stamp is the step's is one of its tails.
void TimeMajorBuilder::flag_in_place(std::size_t begin, std::size_t end, std::uint32_t stamp) {
  TimeMajorEdges& out = *out_;
  std::uint32_t* const tails = out.tail.data();
  std::uint32_t* const heads = out.head.data();
  for (std::size_t i = begin; i < end; ++i) {
    if (i + prefetch_ahead < end) __builtin_prefetch(&seen_[heads[i + prefetch_ahead]]);
    const std::uint32_t v = heads[i];
    Seen& y = seen_[v];
    const std::uint32_t flag = y.step == stamp ? out.tail_now : 0;
    y.counts |= has_in_bit;
    const bool last = i + 1 == end || tails[i + 1] != tails[i];
    heads[i] = v | flag | (last ? TimeMajorEdges::last_of_group : 0);
  }
}

// The step's edges as read, then grouped by tail in order of first
// appearance, each group in file order.
void TimeMajorBuilder::regroup(std::size_t begin, std::size_t end, std::uint32_t stamp,
                               std::uint32_t groups) {
  TimeMajorEdges& out = *out_;
  read_.assign(out.tail.begin() + static_cast<std::ptrdiff_t>(begin),
               out.tail.begin() + static_cast<std::ptrdiff_t>(end));
  read_heads_.assign(out.head.begin() + static_cast<std::ptrdiff_t>(begin),
                     out.head.begin() + static_cast<std::ptrdiff_t>(end));
  std::fill(out.head.begin() + static_cast<std::ptrdiff_t>(begin),
            out.head.begin() + static_cast<std::ptrdiff_t>(end), 0u);
  fill_.assign(groups, 0);
  for (std::uint32_t u : read_) ++fill_[seen_[u].group];
  std::uint32_t at = static_cast<std::uint32_t>(begin);
  for (std::uint32_t& f : fill_) {
    const std::uint32_t size = f;
    f = at;
    at += size;
    out.head[at - 1] = TimeMajorEdges::last_of_group;
  }
  for (std::size_t i = 0; i < read_.size(); ++i) {
    const std::uint32_t u = read_[i];
    const std::uint32_t v = read_heads_[i];
    Seen& y = seen_[v];
    const std::uint32_t flag = y.step == stamp ? out.tail_now : 0;
    y.counts |= has_in_bit;
    const std::uint32_t to = fill_[seen_[u].group]++;
    out.head[to] |= v | flag;
    out.tail[to] = u;
  }
}

void TimeMajorBuilder::finish() {
  TimeMajorEdges& out = *out_;
  const std::size_t n = static_cast<std::size_t>(out.V);
  const std::size_t S = out.times.size();
  const std::size_t E = edges_;
  std::vector<std::uint32_t>().swap(read_);
  std::vector<std::uint32_t>().swap(read_heads_);
  std::vector<std::uint32_t>().swap(fill_);
  out.head.resize(E);
  out.tail.resize(E);

  // Every vertex's own groups, in step order: a counting sort of the groups
  // by tail, the counts taken while the steps were grouped. The stamps are
  // done with, so each vertex's next free place is kept in their stead.
  fresh(out.vertex_offsets, n + 1, 0u);
  out.has_in_edge.assign(n, 0);
  out.with_in_edges = 0;
  std::uint32_t sum = 0;
  for (std::size_t x = 0; x < n; ++x) {
    const std::uint32_t c = seen_[x].counts;
    const std::uint32_t has_in = c >> 31;
    out.has_in_edge[x] = static_cast<std::uint8_t>(has_in);
    out.with_in_edges += static_cast<int>(has_in);
    seen_[x].group = sum;
    sum += c & ~has_in_bit;
    out.vertex_offsets[x + 1] = sum;
  }
  fresh(out.vertex_groups, groups_, TimeMajorEdges::VertexGroup{0});
  const std::uint32_t* const tails = out.tail.data();
  const std::uint32_t* const heads = out.head.data();
  TimeMajorEdges::VertexGroup* const groups = out.vertex_groups.data();
  for (std::size_t s = 0; s < S; ++s) {
    std::uint32_t first = out.step_heads[s];
    const std::uint32_t last = out.step_heads[s + 1];
    for (std::uint32_t i = first; i < last; ++i) {
      if (i + prefetch_ahead < last) __builtin_prefetch(&seen_[tails[i + prefetch_ahead]]);
      if ((heads[i] & TimeMajorEdges::last_of_group) == 0) continue;
      groups[seen_[tails[i]].group++] = {first};
      first = i + 1;
    }
  }
  std::vector<Seen>().swap(seen_);
  out_ = nullptr;
}
