#include "graph/time_major.h"

#include "util/huge_pages.h"

void build_time_major(int V, const std::vector<int>& times, const std::vector<std::size_t>& step_begin,
                      const std::uint32_t* tails, const std::uint32_t* heads, std::size_t stride,
                      TimeMajorEdges& out) {
  const std::size_t S = times.size();
  const std::size_t E = S == 0 ? 0 : step_begin[S];
  const std::size_t n = static_cast<std::size_t>(V);
  out.V = V;
  const bool flag_free = static_cast<std::uint64_t>(V) <= (std::uint64_t{1} << 30);
  out.tail_now = flag_free ? 0x40000000u : 0;
  out.vertex_mask = flag_free ? 0x3fffffffu : 0x7fffffffu;
  out.times = times;
  out.step_heads.assign(S + 1, 0);
  fresh(out.head, E, 0u);
  // At most one group per edge; pages beyond the real count are never touched.
  fresh(out.tail, E, 0u);
  out.has_in_edge.assign(n, 0);

  // Per vertex: the step it was last seen in as a tail, and its group there.
  struct Seen {
    std::uint32_t step;
    std::uint32_t group;
  };
  std::vector<Seen> seen(n, Seen{0, 0});
  std::vector<std::uint32_t> fill;  // next free edge of each group of the step
  std::size_t groups = 0;
  for (std::size_t s = 0; s < S; ++s) {
    const std::uint32_t stamp = static_cast<std::uint32_t>(s + 1);
    fill.clear();
    for (std::size_t i = step_begin[s]; i < step_begin[s + 1]; ++i) {
      const std::uint32_t u = tails[i * stride];
      Seen& x = seen[u];
      if (x.step != stamp) {
        x.step = stamp;
        x.group = static_cast<std::uint32_t>(fill.size());
        fill.push_back(0);
      }
      ++fill[x.group];
    }
    std::uint32_t at = static_cast<std::uint32_t>(step_begin[s]);
    for (std::uint32_t& f : fill) {
      const std::uint32_t size = f;
      f = at;
      at += size;
      out.head[at - 1] = TimeMajorEdges::last_of_group;
    }
    for (std::size_t i = step_begin[s]; i < step_begin[s + 1]; ++i) {
      const std::uint32_t u = tails[i * stride];
      const std::uint32_t v = heads[i * stride];
      const std::uint32_t flag = seen[v].step == stamp ? out.tail_now : 0;
      const std::uint32_t at_edge = fill[seen[u].group]++;
      out.head[at_edge] |= v | flag;
      out.tail[at_edge] = u;
      out.has_in_edge[v] = 1;
    }
    groups += fill.size();
    out.step_heads[s + 1] = static_cast<std::uint32_t>(step_begin[s + 1]);
  }
  std::vector<Seen>().swap(seen);
  out.with_in_edges = 0;
  for (std::uint8_t h : out.has_in_edge) out.with_in_edges += h;

  // Every vertex's own groups, in step order: a counting sort of the groups
  // by tail.
  fresh(out.vertex_offsets, n + 1, 0u);
  for (std::size_t i = 0; i < E; ++i)
    if (out.head[i] & TimeMajorEdges::last_of_group) ++out.vertex_offsets[out.tail[i] + 1];
  for (std::size_t x = 0; x < n; ++x) out.vertex_offsets[x + 1] += out.vertex_offsets[x];
  fresh(out.vertex_groups, groups, TimeMajorEdges::VertexGroup{0, 0});
  std::vector<std::uint32_t> next(out.vertex_offsets.begin(), out.vertex_offsets.end() - 1);
  for (std::size_t s = 0; s < S; ++s) {
    std::uint32_t first = out.step_heads[s];
    for (std::uint32_t i = out.step_heads[s]; i < out.step_heads[s + 1]; ++i) {
      if ((out.head[i] & TimeMajorEdges::last_of_group) == 0) continue;
      out.vertex_groups[next[out.tail[i]]++] = {static_cast<std::uint32_t>(s), first};
      first = i + 1;
    }
  }
}
