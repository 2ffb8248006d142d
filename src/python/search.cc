#include "python/search.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graph/limits.h"
#include "outputs/run_outputs.h"
#include "python/errors.h"
#include "runs/source_runs.h"
#include "search/record_store.h"
#include "search/workspace.h"
#include "util/error.h"
#include "walks/timed_walk.h"

namespace py = pybind11;

namespace {

bool same_weights(const Weights& a, const Weights& b) {
  return a.c_foremost == b.c_foremost && a.c_reverse == b.c_reverse &&
         a.c_fastest == b.c_fastest && a.c_weight == b.c_weight &&
         a.c_hopcount == b.c_hopcount && a.c_waiting == b.c_waiting;
}

const Criterion& criterion_named(const std::string& name) {
  if (name == "linear") return linear_criterion();
  const Criterion* c = find_criterion(name);
  if (c == nullptr)
    throw py::value_error("unknown criterion '" + name + "'; the criteria are " +
                          criterion_names() + ", linear");
  return *c;
}

// The dwell setting read while the GIL is held, applied under the graph's
// turn.
struct Dwell {
  enum Kind { unbounded, one_bound, per_vertex } kind = unbounded;
  long long bound = 0;
  const std::int64_t* bounds = nullptr;  // V entries, in the request's array

  explicit Dwell(const py::object& o) {
    if (o.is_none()) return;
    if (py::isinstance<py::int_>(o)) {
      kind = one_bound;
      bound = o.cast<long long>();
      return;
    }
    kind = per_vertex;
    bounds = static_cast<const std::int64_t*>(py::reinterpret_borrow<py::array>(o).data());
  }

  // As -b does for one bound (auxiliary vertices stay unbounded), and as a
  // dwell-time file does for one bound per vertex.
  void apply(Graph& g) const {
    if (kind == per_vertex) {
      g.dwell_time.assign(bounds, bounds + g.V);
      return;
    }
    const long long input = kind == unbounded ? infinity : bound;
    for (int i = 0; i < g.V; ++i) g.dwell_time[i] = i < g.original_V ? input : infinity;
  }
};

// The walks of one source: each target's steps, target by target.
struct SourceWalks {
  std::vector<int> targets;
  std::vector<std::size_t> begin{0};
  std::vector<WalkStep> steps;
};

// The walk to every reached input vertex but the source, as -p rebuilds it.
void collect_walks(const Workspace& w, int source, SourceWalks& out) {
  std::vector<WalkStep> walk;
  for (int j = 0; j < w.graph.original_V; ++j) {
    if (j == source || is_unreached(w.values[static_cast<std::size_t>(j)])) continue;
    timed_walk(w, j, source, walk);
    out.targets.push_back(j);
    out.steps.insert(out.steps.end(), walk.begin(), walk.end());
    out.begin.push_back(out.steps.size());
  }
}

// Per source a dict of target -> its rows, views into one array per source.
py::list walks_for_python(const std::vector<SourceWalks>& all) {
  py::list out;
  for (const SourceWalks& s : all) {
    py::array_t<std::int64_t> rows({static_cast<py::ssize_t>(s.steps.size()), py::ssize_t{3}});
    std::int64_t* r = rows.mutable_data();
    for (const WalkStep& step : s.steps) {
      *r++ = step.tail;
      *r++ = step.head;
      *r++ = step.time;
    }
    py::dict walks;
    for (std::size_t k = 0; k < s.targets.size(); ++k)
      walks[py::int_(s.targets[k])] =
          rows[py::slice(static_cast<py::ssize_t>(s.begin[k]), static_cast<py::ssize_t>(s.begin[k + 1]), 1)];
    out.append(walks);
  }
  return out;
}

}  // namespace

void GraphHandle::prepare(const Criterion& c, const Weights& w) {
  if (costs_of == &c && (!c.takes_weights || same_weights(w, costs_weights))) return;
  costs_of = nullptr;  // unknown while the costs are prepared, in case that fails
  prepare_costs_from_edges(graph, c, w, edges);
  costs_of = &c;
  costs_weights = w;
}

py::dict search(GraphHandle& h, const SearchRequest& r) {
  const Criterion& c = criterion_named(r.criterion);
  const Weights weights = c.takes_weights ? r.weights : Weights{};
  const Dwell dwell(r.dwell);
  const std::size_t n = static_cast<std::size_t>(r.sources.size());
  const int* const sources = r.sources.data();
  const std::size_t columns = static_cast<std::size_t>(h.graph.original_V);
  py::array_t<long long> values({n, columns});
  py::array_t<bool> reached({n, columns});
  py::array_t<std::int64_t> visited(static_cast<py::ssize_t>(n));
  py::array_t<double> seconds(static_cast<py::ssize_t>(n));
  long long* const values_out = values.mutable_data();
  bool* const reached_out = reached.mutable_data();
  std::int64_t* const visited_out = visited.mutable_data();
  double* const seconds_out = seconds.mutable_data();
  std::vector<SourceWalks> walks(r.walks ? n : 0);
  {
    py::gil_scoped_release unlocked;
    std::lock_guard<std::mutex> turn(h.turn);
    Graph& g = h.graph;
    h.prepare(c, weights);
    dwell.apply(g);
    g.sources.assign(sources, sources + n);
    g.backtracking = r.walks;
    if (r.walks && !h.records_counted) {
      g.record_begin = RecordStore::offsets(most_records(g));
      h.records_counted = true;
    }
    check_costs(g, c, weights);

    SourceRunSettings settings;
    settings.criterion = &c;
    settings.weights = weights;
    settings.threads = r.threads;
    settings.model = r.model;
    // The values go straight into the numpy array, from the workspace of a
    // source run on its own or from the batched foremost search itself.
    settings.values_into = [&](std::size_t index) { return values_out + index * columns; };
    if (r.walks)
      settings.inspect = [&](std::size_t index, const Workspace& w) {
        collect_walks(w, g.sources[index], walks[index]);
      };
    // Ctrl-C is seen between sources: Python's handler runs here, on the
    // calling thread, and its exception ends the run.
    run_sources(g, settings, [&](std::size_t index, SourceOutput& o) {
      // The time as the timer measured it (single precision), in the
      // double that prints as that float does.
      seconds_out[index] =
          std::strtod(exact_number(static_cast<float>(o.result.run_time)).c_str(), nullptr);
      visited_out[index] = static_cast<std::int64_t>(o.result.visited);
      const long long* value = values_out + index * columns;
      bool* is_reached = reached_out + index * columns;
      for (std::size_t j = 0; j < columns; ++j) is_reached[j] = !is_unreached(value[j]);
      py::gil_scoped_acquire locked;
      if (PyErr_CheckSignals() != 0) throw take_python_error();
    });
  }
  py::dict out;
  out["values"] = values;
  out["reached"] = reached;
  out["visited"] = visited;
  out["search_seconds"] = seconds;
  out["walks"] = r.walks ? py::object(walks_for_python(walks)) : py::object(py::none());
  return out;
}
