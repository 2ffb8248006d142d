// Exhaustive walk search for small temporal graphs, the reference the tests
// compare the searches with. It enumerates every walk from the source and
// takes the best value of an objective per reached vertex; nothing in it is
// clever, so that it is easy to believe.
//
// Walk model:
//  - A walk starts at the source and leaves it over any out-edge, at that
//    edge's time; its first edge's time is the walk's departure.
//  - Traversal takes no time: the head of an edge at time t is reached at t.
//  - Times along a walk never decrease.
//  - At a vertex x other than the source, a walk that arrived at time a may
//    leave at time T only if T - a <= dwell[x]. At the source there is no
//    bound (also when a walk comes back to it).
//  - A walk may pass the source or any other vertex again.
// Two further models narrow this one (WalkModel): strict walks, whose
// consecutive edges have strictly increasing times (a walk that reaches a
// vertex at t leaves it at some t' with t < t' <= t + dwell), and a time
// window, outside which no edge takes part.
// Every prefix of a walk is a walk, so a vertex is reached when some prefix
// ends there. A walk that repeats a (vertex, arrival time) state contains a
// loop made of edges at one single time; cutting that loop keeps every
// time-based figure and does not increase the edge count or, for
// non-negative weights, the weight sum. Hence the depth-first search below,
// which never repeats a state on its current walk, is exhaustive for every
// objective that does not reward extra edges or negative weights. (Graphs
// from random_graph have non-negative weights.)
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace brute {

constexpr long long unbounded = 2147483647;  // dwell bound "no bound"
constexpr long long unreached = 2147483647;  // the tool's mark of an unreached vertex

struct Edge {
  int u;
  int v;
  int t;
  int w;
};

struct Graph {
  int V = 0;
  int original_V = 0;
  std::vector<Edge> edges;        // in file order, non-decreasing in t
  std::vector<long long> dwell;   // one bound per vertex, V entries
};

// The figures of one walk that objectives may use.
struct Walk {
  long long arrival = 0;    // time at its last vertex (time of its last edge)
  long long departure = 0;  // time of its first edge
  long long edges = 0;      // number of edges
  long long weight = 0;     // sum of the edges' w
  long long waiting = 0;    // sum over its intermediate visits of vertices
                            // below original_V: leave time minus arrival time
  int source = 0;
  int target = 0;           // its last vertex
};

enum class Sense { min, max };

// Which walks count. The default is the model described at the top.
struct WalkModel {
  bool strict = false;                    // next edge strictly later than the last
  long long from = -4294967296LL;         // only edges with from <= t <= until
  long long until = 4294967296LL;
};

// Whether a walk whose last edge reached `x` at time `arrival` may go on
// over `e` (an out-edge of x), or, when `started` is false, whether the
// empty walk at the source may start with it.
bool may_take(const Graph& g, const WalkModel& model, int source, int x, bool started,
              long long arrival, const Edge& e);

using Objective = std::function<long long(const Walk&)>;

// For every vertex, the best objective value over all walks from `source`
// that end there; nullopt where no walk ends. The entry of `source` itself
// covers only walks that come back to it (at least one edge).
std::vector<std::optional<long long>> best(const Graph& g, int source, const Objective& objective,
                                           Sense sense, const WalkModel& model = {});

// Earliest arrival time per vertex (foremost), nullopt where unreached.
std::vector<std::optional<long long>> foremost(const Graph& g, int source,
                                               const WalkModel& model = {});

// Calls `visit` for every walk of the exhaustive search (each prefix once per
// way it is reached; see above for what is cut). `visit` also gets the walk's
// vertices, source first.
void for_each_walk(const Graph& g, int source,
                   const std::function<void(const Walk&, const std::vector<int>&)>& visit,
                   const WalkModel& model = {});

// Best objective value over the walks that follow exactly the vertex
// sequence `vertices` (source first, target last; any choice among parallel
// edges and times) and leave the source no earlier than `earliest_departure`,
// nullopt when no such walk exists. `vertices` needs at least two entries.
// Used to check a rebuilt walk: it is a real walk when this is not nullopt.
std::optional<long long> best_along(const Graph& g, const std::vector<int>& vertices,
                                    const Objective& objective, Sense sense,
                                    long long earliest_departure = -4294967296LL,
                                    const WalkModel& model = {});

// One step of a timed walk: a vertex and the time the walk is there.
struct TimedVertex {
  int vertex;
  long long time;
};

// The figures of the walk that visits `walk` in order (source first, with
// any time: it is not read), arriving at each later vertex at its time; with
// parallel edges the lightest one at the right time is taken. nullopt when
// it is no walk: a missing edge, a time going back (or, strict, not going
// forward), a wait beyond the dwell bound at a vertex other than the source,
// or an edge outside the model's window.
std::optional<Walk> timed_walk(const Graph& g, const std::vector<TimedVertex>& walk,
                               const WalkModel& model = {});

// Objectives of the tool's criteria, for use with best() and best_along().
long long arrival_of(const Walk& w);    // foremost: min
long long departure_of(const Walk& w);  // reverse-foremost: max
long long duration_of(const Walk& w);   // fastest: min (arrival - departure)
long long edges_of(const Walk& w);      // minimum hop count: min
long long weight_of(const Walk& w);     // cheapest: min
long long waiting_of(const Walk& w);    // minimum waiting time: min
// The linear combination with the weights of -u ... -z: min.
Objective linear_objective(long long foremost, long long reverse, long long fastest,
                           long long weight, long long hopcount, long long waiting);

// Random small graphs.
struct GraphOptions {
  int min_vertices = 2;
  int max_vertices = 5;
  int min_edges = 1;
  int max_edges = 9;
  int time_lo = 0;          // times are drawn from [time_lo, time_hi]; a small
  int time_hi = 6;          // range gives repeated times
  bool negative_times = false;  // shift the range so that it starts below 0
  int max_weight = 5;       // weights from [0, max_weight]
  bool auxiliary = false;   // original_V may be smaller than V
  int self_loop_percent = 10;
  int parallel_percent = 15;  // chance that an edge repeats the previous one's ends
};

// Dwell bounds per vertex: 0 everywhere, small (0 to 3), unbounded, or a mix.
enum class DwellKind { zero, small, unbounded, mixed };

Graph random_graph(std::mt19937& rng, const GraphOptions& options);
std::vector<long long> random_dwell(std::mt19937& rng, int V, DwellKind kind);

// The edge file of `g` ("V E original_V", then one "u v t w" line per edge).
std::string edge_file_text(const Graph& g);
// A dwell-time file giving `g.dwell` ("V 0", then the bounds).
std::string dwell_file_text(const Graph& g);
// Readable form for failure messages.
std::string describe(const Graph& g);

// One "i: <i> opt: <value>" line of --print.
struct OptLine {
  int i;
  long long value;
};
// Every optimum-value line of `out`, in output order; other lines are skipped.
std::vector<OptLine> parse_opt_lines(const std::string& out);
// The optimum values of a single run, indexed by vertex; vertices without a
// line keep `unreached`. `n` is the number of vertices with a line.
std::vector<long long> opt_values(const std::string& out, int n);

// The walks printed with --print --backtracking: the line after each
// "Path: " line, split at "->" (target first, as printed).
std::vector<std::vector<int>> parse_paths(const std::string& out);

}  // namespace brute
