#include "graph/time_major.h"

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
  out.step_groups.assign(S + 1, 0);
  out.step_heads.assign(S + 1, 0);
  std::vector<std::uint32_t>().swap(out.head);
  out.head.resize(E);
  // At most one group per edge; pages beyond the real count are never touched.
  std::vector<std::uint32_t>().swap(out.tail);
  out.tail.reserve(E);
  out.has_in_edge.assign(n, 0);

  // Per vertex: the step it was last seen in as a tail, and its group there.
  struct Seen {
    std::uint32_t step;
    std::uint32_t group;
  };
  std::vector<Seen> seen(n, Seen{0, 0});
  std::vector<std::uint32_t> fill;  // next free head of each group of the step
  for (std::size_t s = 0; s < S; ++s) {
    const std::uint32_t first_group = static_cast<std::uint32_t>(out.tail.size());
    const std::uint32_t stamp = static_cast<std::uint32_t>(s + 1);
    fill.clear();
    for (std::size_t i = step_begin[s]; i < step_begin[s + 1]; ++i) {
      const std::uint32_t u = tails[i * stride];
      Seen& x = seen[u];
      if (x.step != stamp) {
        x.step = stamp;
        x.group = static_cast<std::uint32_t>(out.tail.size());
        out.tail.push_back(u);
        fill.push_back(0);
      }
      ++fill[x.group - first_group];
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
      out.head[fill[seen[u].group - first_group]++] |= v | flag;
      out.has_in_edge[v] = 1;
    }
    out.step_groups[s + 1] = static_cast<std::uint32_t>(out.tail.size());
    out.step_heads[s + 1] = static_cast<std::uint32_t>(step_begin[s + 1]);
  }
  std::vector<Seen>().swap(seen);
  out.with_in_edges = 0;
  for (std::uint8_t h : out.has_in_edge) out.with_in_edges += h;

  // Every vertex's own groups, in step order: a counting sort of the groups
  // by tail.
  std::vector<std::uint32_t>().swap(out.vertex_offsets);
  out.vertex_offsets.assign(n + 1, 0);
  for (std::uint32_t u : out.tail) ++out.vertex_offsets[u + 1];
  for (std::size_t x = 0; x < n; ++x) out.vertex_offsets[x + 1] += out.vertex_offsets[x];
  std::vector<TimeMajorEdges::VertexGroup>().swap(out.vertex_groups);
  out.vertex_groups.resize(out.tail.size());
  std::vector<std::uint32_t> next(out.vertex_offsets.begin(), out.vertex_offsets.end() - 1);
  for (std::size_t s = 0; s < S; ++s) {
    std::uint32_t h = out.step_heads[s];
    for (std::uint32_t g = out.step_groups[s]; g < out.step_groups[s + 1]; ++g) {
      out.vertex_groups[next[out.tail[g]]++] = {static_cast<std::uint32_t>(s), h};
      while ((out.head[h++] & TimeMajorEdges::last_of_group) == 0) {
      }
    }
  }
}
