// lindrak._lindrak: the library under the lindrak package. The package's
// Python layer checks and converts the arguments and documents the
// interface; this layer hands them to the library with the GIL released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "python/edge_arrays.h"
#include "python/errors.h"
#include "python/files.h"
#include "python/graph_handle.h"
#include "python/search.h"
#include "runs/threads.h"

namespace py = pybind11;

namespace {

Weights weights_from(const py::tuple& w) {
  Weights out;
  int* const fields[6] = {&out.c_foremost, &out.c_reverse,  &out.c_fastest,
                          &out.c_weight,   &out.c_hopcount, &out.c_waiting};
  for (std::size_t k = 0; k < 6; ++k) *fields[k] = w[k].cast<int>();
  return out;
}

}  // namespace

PYBIND11_MODULE(_lindrak, m) {
  m.doc() = "The library under the lindrak package; use lindrak's own functions.";
  register_error_translation(m);

  py::class_<GraphHandle>(m, "_Graph", "A graph of the library (see lindrak.Graph).")
      .def_property_readonly("num_vertices", [](const GraphHandle& h) { return h.graph.V; })
      .def_property_readonly("num_input_vertices",
                             [](const GraphHandle& h) { return h.graph.original_V; })
      .def_property_readonly("num_edges", [](const GraphHandle& h) { return h.graph.dynamic_E; })
      .def_property_readonly("t_start", [](const GraphHandle& h) { return h.graph.t_start; })
      .def_property_readonly("t_last", [](const GraphHandle& h) { return h.graph.t_last; })
      .def_property_readonly("num_time_steps",
                             [](const GraphHandle& h) { return h.graph.timestamps.size(); })
      .def_property_readonly("name", [](const GraphHandle& h) { return h.name; });

  m.def("_read_edges", &read_edge_file, py::arg("path"), "Reads an edge-list file.");
  m.def("_from_arrays", &graph_from_arrays, py::arg("u"), py::arg("v"), py::arg("t"),
        py::arg("w"), py::arg("num_vertices"), "A graph from checked edge arrays.");
  m.def(
      "_import_file",
      [](const std::string& path, const std::string& format, const std::string& columns,
         const std::string& delimiter, const std::string& member, bool header, bool symmetric,
         bool weights_one, bool rebase_time, const std::string& float_times) {
        ImportSettings s;
        s.format = format;
        s.columns = columns;
        s.delimiter = delimiter;
        s.member = member;
        s.header = header;
        s.symmetric = symmetric;
        s.weights_one = weights_one;
        s.rebase_time = rebase_time;
        s.float_times = float_times;
        return import_file(path, s);
      },
      py::arg("path"), py::arg("format"), py::arg("columns"), py::arg("delimiter"),
      py::arg("member"), py::arg("header"), py::arg("symmetric"), py::arg("weights_one"),
      py::arg("rebase_time"), py::arg("float_times"), "Imports a published data set.");
  m.def(
      "_search",
      [](GraphHandle& g, const std::string& criterion, const py::tuple& weights,
         py::array_t<int, py::array::c_style> sources, py::object dwell, int threads,
         bool walks, bool strict, const py::tuple& window) {
        SearchRequest r;
        r.model.strict = strict;
        if (window[0].cast<bool>()) r.model.from = window[1].cast<long long>();
        if (window[2].cast<bool>()) r.model.until = window[3].cast<long long>();
        r.criterion = criterion;
        r.weights = weights_from(weights);
        r.sources = std::move(sources);
        r.dwell = std::move(dwell);
        r.threads = thread_count(threads);
        r.walks = walks;
        return search(g, r);
      },
      py::arg("graph"), py::arg("criterion"), py::arg("weights"), py::arg("sources"),
      py::arg("dwell"), py::arg("threads"), py::arg("walks"), py::arg("strict"),
      py::arg("window"), "Runs checked searches.");
}
