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
  out.has_in_edge.assign(n, 0);
  fresh(seen_, n, Seen{0, 0});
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
  // The step's edges as read, then grouped by tail in order of first
  // appearance, each group in file order.
  read_.assign(out.tail.begin() + static_cast<std::ptrdiff_t>(begin),
               out.tail.begin() + static_cast<std::ptrdiff_t>(end));
  read_heads_.assign(out.head.begin() + static_cast<std::ptrdiff_t>(begin),
                     out.head.begin() + static_cast<std::ptrdiff_t>(end));
  std::fill(out.head.begin() + static_cast<std::ptrdiff_t>(begin),
            out.head.begin() + static_cast<std::ptrdiff_t>(end), 0u);
  fill_.clear();
  for (std::uint32_t u : read_) {
    Seen& x = seen_[u];
    if (x.step != stamp) {
      x.step = stamp;
      x.group = static_cast<std::uint32_t>(fill_.size());
      fill_.push_back(0);
    }
    ++fill_[x.group];
  }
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
    const std::uint32_t flag = seen_[v].step == stamp ? out.tail_now : 0;
    const std::uint32_t to = fill_[seen_[u].group]++;
    out.head[to] |= v | flag;
    out.tail[to] = u;
    out.has_in_edge[v] = 1;
  }
  groups_ += fill_.size();
  out.step_heads.push_back(static_cast<std::uint32_t>(end));
}

void TimeMajorBuilder::finish() {
  TimeMajorEdges& out = *out_;
  const std::size_t n = static_cast<std::size_t>(out.V);
  const std::size_t S = out.times.size();
  const std::size_t E = edges_;
  std::vector<Seen>().swap(seen_);
  std::vector<std::uint32_t>().swap(read_);
  std::vector<std::uint32_t>().swap(read_heads_);
  out.head.resize(E);
  out.tail.resize(E);
  out.with_in_edges = 0;
  for (std::uint8_t h : out.has_in_edge) out.with_in_edges += h;

  // Every vertex's own groups, in step order: a counting sort of the groups
  // by tail.
  fresh(out.vertex_offsets, n + 1, 0u);
  for (std::size_t i = 0; i < E; ++i)
    if (out.head[i] & TimeMajorEdges::last_of_group) ++out.vertex_offsets[out.tail[i] + 1];
  for (std::size_t x = 0; x < n; ++x) out.vertex_offsets[x + 1] += out.vertex_offsets[x];
  fresh(out.vertex_groups, groups_, TimeMajorEdges::VertexGroup{0});
  std::vector<std::uint32_t> next(out.vertex_offsets.begin(), out.vertex_offsets.end() - 1);
  for (std::size_t s = 0; s < S; ++s) {
    std::uint32_t first = out.step_heads[s];
    for (std::uint32_t i = out.step_heads[s]; i < out.step_heads[s + 1]; ++i) {
      if ((out.head[i] & TimeMajorEdges::last_of_group) == 0) continue;
      out.vertex_groups[next[out.tail[i]]++] = {first};
      first = i + 1;
    }
  }
  out_ = nullptr;
}
