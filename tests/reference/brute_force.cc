#include "reference/brute_force.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace brute {

namespace {

// Walks explored by one for_each_walk call before it gives up: a random
// graph that big is a mistake in the test, not something to wait for.
constexpr long long walk_limit = 20000000;

struct Search {
  const Graph& g;
  const WalkModel& model;
  int source;
  const std::function<void(const Walk&, const std::vector<int>&)>& visit;
  std::vector<std::pair<int, long long>> states;  // (vertex, arrival) on the current walk
  std::vector<int> vertices;
  long long walks = 0;

  bool on_walk(int x, long long a) const {
    return std::find(states.begin(), states.end(), std::make_pair(x, a)) != states.end();
  }

  // The walk so far is `w`, ending at `x`; `started` is false only for the
  // empty walk at the source.
  void extend(int x, const Walk& w, bool started) {
    for (const Edge& e : g.edges) {
      if (e.u != x || !may_take(g, model, source, x, started, w.arrival, e)) continue;
      if (on_walk(e.v, e.t)) continue;
      Walk next = w;
      if (!started) next.departure = e.t;
      if (started && x < g.original_V) next.waiting += e.t - w.arrival;
      next.arrival = e.t;
      next.edges += 1;
      next.weight += e.w;
      next.target = e.v;
      if (++walks > walk_limit) throw std::runtime_error("brute force: graph too big");
      states.emplace_back(e.v, e.t);
      vertices.push_back(e.v);
      visit(next, vertices);
      extend(e.v, next, true);
      vertices.pop_back();
      states.pop_back();
    }
  }
};

bool better(long long candidate, long long incumbent, Sense sense) {
  return sense == Sense::min ? candidate < incumbent : candidate > incumbent;
}

}  // namespace

bool may_take(const Graph& g, const WalkModel& model, int source, int x, bool started,
              long long arrival, const Edge& e) {
  if (e.t < model.from || e.t > model.until) return false;
  if (!started) return true;
  if (model.strict ? e.t <= arrival : e.t < arrival) return false;
  return x == source || e.t - arrival <= g.dwell[static_cast<std::size_t>(x)];
}

void for_each_walk(const Graph& g, int source,
                   const std::function<void(const Walk&, const std::vector<int>&)>& visit,
                   const WalkModel& model) {
  Search s{g, model, source, visit, {}, {source}, 0};
  Walk empty;
  empty.source = source;
  empty.target = source;
  s.extend(source, empty, false);
}

std::vector<std::optional<long long>> best(const Graph& g, int source, const Objective& objective,
                                           Sense sense, const WalkModel& model) {
  std::vector<std::optional<long long>> result(static_cast<std::size_t>(g.V));
  for_each_walk(g, source, [&](const Walk& w, const std::vector<int>&) {
    const long long value = objective(w);
    std::optional<long long>& slot = result[static_cast<std::size_t>(w.target)];
    if (!slot || better(value, *slot, sense)) slot = value;
  }, model);
  return result;
}

std::vector<std::optional<long long>> foremost(const Graph& g, int source,
                                               const WalkModel& model) {
  return best(g, source, arrival_of, Sense::min, model);
}

std::optional<long long> best_along(const Graph& g, const std::vector<int>& vertices,
                                    const Objective& objective, Sense sense,
                                    long long earliest_departure, const WalkModel& model) {
  if (vertices.size() < 2) throw std::invalid_argument("best_along: needs two vertices");
  const int source = vertices.front();
  std::optional<long long> result;
  // Position i of the sequence reached with the walk `w`.
  std::function<void(std::size_t, const Walk&)> step = [&](std::size_t i, const Walk& w) {
    if (i + 1 == vertices.size()) {
      const long long value = objective(w);
      if (!result || better(value, *result, sense)) result = value;
      return;
    }
    const int x = vertices[i];
    for (const Edge& e : g.edges) {
      if (e.u != x || e.v != vertices[i + 1]) continue;
      if (i == 0 && e.t < earliest_departure) continue;
      if (!may_take(g, model, source, x, i > 0, w.arrival, e)) continue;
      Walk next = w;
      if (i == 0) next.departure = e.t;
      if (i > 0 && x < g.original_V) next.waiting += e.t - w.arrival;
      next.arrival = e.t;
      next.edges += 1;
      next.weight += e.w;
      next.target = e.v;
      step(i + 1, next);
    }
  };
  Walk empty;
  empty.source = source;
  empty.target = source;
  step(0, empty);
  return result;
}

std::optional<Walk> timed_walk(const Graph& g, const std::vector<TimedVertex>& walk,
                               const WalkModel& model) {
  if (walk.size() < 2) return std::nullopt;
  Walk w;
  w.source = walk.front().vertex;
  for (std::size_t i = 0; i + 1 < walk.size(); ++i) {
    const int x = walk[i].vertex;
    const int y = walk[i + 1].vertex;
    const long long t = walk[i + 1].time;
    std::optional<int> lightest;
    for (const Edge& e : g.edges)
      if (e.u == x && e.v == y && e.t == t && (!lightest || e.w < *lightest) &&
          may_take(g, model, w.source, x, i > 0, w.arrival, e))
        lightest = e.w;
    if (!lightest) return std::nullopt;
    if (i > 0 && x < g.original_V) w.waiting += t - w.arrival;
    if (i == 0) w.departure = t;
    w.weight += *lightest;
    w.edges += 1;
    w.arrival = t;
    w.target = y;
  }
  return w;
}

long long arrival_of(const Walk& w) { return w.arrival; }
long long departure_of(const Walk& w) { return w.departure; }
long long duration_of(const Walk& w) { return w.arrival - w.departure; }
long long edges_of(const Walk& w) { return w.edges; }
long long weight_of(const Walk& w) { return w.weight; }
long long waiting_of(const Walk& w) { return w.waiting; }
Objective linear_objective(long long foremost, long long reverse, long long fastest,
                           long long weight, long long hopcount, long long waiting) {
  return [=](const Walk& w) {
    return foremost * w.arrival + fastest * (w.arrival - w.departure) - reverse * w.departure +
           hopcount * w.edges + weight * w.weight + waiting * w.waiting;
  };
}

Graph random_graph(std::mt19937& rng, const GraphOptions& o) {
  auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto chance = [&](int percent) { return draw(0, 99) < percent; };
  Graph g;
  g.V = draw(o.min_vertices, o.max_vertices);
  g.original_V = o.auxiliary ? draw(1, g.V) : g.V;
  const int E = draw(o.min_edges, o.max_edges);
  int lo = o.time_lo;
  int hi = o.time_hi;
  if (o.negative_times) {
    const int shift = (hi - lo) / 2 + 1;
    lo -= shift;
    hi -= shift;
  }
  std::vector<int> times;
  for (int k = 0; k < E; ++k) times.push_back(draw(lo, hi));
  std::sort(times.begin(), times.end());
  for (int k = 0; k < E; ++k) {
    Edge e{};
    if (k > 0 && chance(o.parallel_percent)) {
      e.u = g.edges.back().u;
      e.v = g.edges.back().v;
    } else {
      e.u = draw(0, g.V - 1);
      e.v = chance(o.self_loop_percent) ? e.u : draw(0, g.V - 1);
    }
    e.t = times[static_cast<std::size_t>(k)];
    e.w = draw(0, o.max_weight);
    g.edges.push_back(e);
  }
  g.dwell.assign(static_cast<std::size_t>(g.V), unbounded);
  return g;
}

std::vector<long long> random_dwell(std::mt19937& rng, int V, DwellKind kind) {
  auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<long long> d(static_cast<std::size_t>(V));
  for (long long& x : d) {
    switch (kind) {
      case DwellKind::zero:
        x = 0;
        break;
      case DwellKind::small:
        x = draw(0, 3);
        break;
      case DwellKind::unbounded:
        x = unbounded;
        break;
      case DwellKind::mixed: {
        const int pick = draw(0, 2);
        x = pick == 0 ? 0 : pick == 1 ? draw(1, 3) : unbounded;
        break;
      }
    }
  }
  return d;
}

std::string edge_file_text(const Graph& g) {
  std::ostringstream out;
  out << g.V << ' ' << g.edges.size() << ' ' << g.original_V << '\n';
  for (const Edge& e : g.edges) out << e.u << ' ' << e.v << ' ' << e.t << ' ' << e.w << '\n';
  return out.str();
}

std::string dwell_file_text(const Graph& g) {
  std::ostringstream out;
  out << g.V << " 0\n";
  for (std::size_t i = 0; i < g.dwell.size(); ++i) out << (i ? " " : "") << g.dwell[i];
  out << '\n';
  return out.str();
}

std::string describe(const Graph& g) {
  std::ostringstream out;
  out << "edges:\n" << edge_file_text(g) << "dwell:";
  for (long long d : g.dwell) out << ' ' << d;
  out << '\n';
  return out.str();
}

std::vector<OptLine> parse_opt_lines(const std::string& out) {
  std::vector<OptLine> result;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("i: ", 0) != 0) continue;
    std::istringstream fields(line.substr(3));
    OptLine l{};
    std::string word;
    if (fields >> l.i >> word >> l.value && word == "opt:") result.push_back(l);
  }
  return result;
}

std::vector<long long> opt_values(const std::string& out, int n) {
  std::vector<long long> values(static_cast<std::size_t>(n), unreached);
  for (const OptLine& l : parse_opt_lines(out))
    if (l.i >= 0 && l.i < n) values[static_cast<std::size_t>(l.i)] = l.value;
  return values;
}

std::vector<std::vector<int>> parse_paths(const std::string& out) {
  std::vector<std::vector<int>> result;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line != "Path: ") continue;
    std::string walk;
    std::getline(in, walk);
    std::vector<int> vertices;
    std::size_t pos = 0;
    while (pos < walk.size()) {
      std::size_t arrow = walk.find("->", pos);
      std::string piece = walk.substr(pos, arrow == std::string::npos ? std::string::npos : arrow - pos);
      vertices.push_back(std::stoi(piece));
      if (arrow == std::string::npos) break;
      pos = arrow + 2;
    }
    result.push_back(vertices);
  }
  return result;
}

}  // namespace brute
