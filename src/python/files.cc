#include "python/files.h"

#include <memory>
#include <vector>

#include "graph/from_edges.h"
#include "graph/limits.h"
#include "import/import_parse.h"
#include "import/import_source.h"
#include "util/error.h"

namespace py = pybind11;

GraphPointer read_edge_file(const std::string& path) {
  auto handle = std::make_unique<GraphHandle>();
  handle->name = path;
  py::gil_scoped_release unlocked;
  handle->graph.read_input(path, false, false, CostPlan{}, &handle->edges);
  return handle;
}

namespace {

ImportFormat format_of(const ImportSettings& s) {
  ImportFormat f = format_named(s.format);
  if (!s.columns.empty()) set_columns(f, s.columns);
  if (!s.delimiter.empty()) f.delimiter = s.delimiter[0];
  f.header_line = s.header;
  f.symmetric = s.symmetric;
  f.weights_one = s.weights_one;
  f.rebase_time = s.rebase_time;
  if (s.float_times == "floor") f.float_times = FloatTimes::floor;
  if (s.float_times == "round") f.float_times = FloatTimes::round;
  return f;
}

// Reads the whole input into the importer, as lindrak-import does.
void read_all(ImportSource& in, EdgeImporter& edges) {
  const char* data = nullptr;
  std::size_t size = 0;
  try {
    while (in.next_block(data, size)) edges.feed(data, size);
    edges.finish();
  } catch (const Error&) {
    in.explain_bad_text();
    throw;
  }
}

// The import's edges in the order lindrak-import writes them (their times
// checked by the importer to be times lindrak -e takes).
EdgesBySteps edges_in_time_order(const EdgeImporter& edges) {
  EdgesBySteps by_steps;
  by_steps.edges.reserve(static_cast<std::size_t>(edges.edge_count()));
  for_each_edge_in_time_order(edges, edges.time_order(), [&](std::int32_t u, std::int32_t v,
                                                             std::int64_t t, std::int32_t w) {
    by_steps.add(u, v, static_cast<int>(t), w);
  });
  return by_steps;
}

}  // namespace

py::tuple import_file(const std::string& path, const ImportSettings& settings) {
  const ImportFormat format = format_of(settings);
  auto handle = std::make_unique<GraphHandle>();
  handle->name = path;
  std::vector<std::string> tokens;
  {
    py::gil_scoped_release unlocked;
    ImportSource in(path, settings.member);
    // As lindrak-import reads: again from the start of a member whose whole
    // path is the name given, when one comes after a match by file name.
    std::unique_ptr<EdgeImporter> read;
    do {
      read = std::make_unique<EdgeImporter>(format, in.name(), true);
      read_all(in, *read);
    } while (in.restart_at_exact_member());
    const EdgeImporter& edges = *read;
    if (edges.vertex_count() > int32_max)
      throw input_error(in.name(), 0, "more than 2147483647 vertices");
    const int V = static_cast<int>(edges.vertex_count());
    handle->edges = edges_in_time_order(edges);
    build_graph(handle->graph, V, V, handle->edges);
    handle->graph.edge_file = in.name();
    tokens.reserve(static_cast<std::size_t>(V));
    for (int id = 0; id < V; ++id) tokens.push_back(edges.ids().original(id));
  }
  py::tuple ids(tokens.size());
  // Tokens are bytes of the input: those that are no UTF-8 keep their bytes
  // as surrogates, as os.fsdecode does with file names.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    PyObject* text = PyUnicode_DecodeUTF8(tokens[i].data(), static_cast<Py_ssize_t>(tokens[i].size()),
                                          "surrogateescape");
    if (text == nullptr) throw py::error_already_set();
    ids[i] = py::reinterpret_steal<py::str>(text);
  }
  return py::make_tuple(std::move(handle), ids);
}
