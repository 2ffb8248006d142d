// lindrak-import's line parser on arbitrary text: the first two bytes pick
// the format and options and the size of the pieces, the rest is the text.
// Fed whole and fed in pieces, it must give the same edges, ids and order,
// or the same error at the same line.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "import/import_parse.h"
#include "util/error.h"

namespace {

struct Outcome {
  bool failed = false;
  long line = 0;
  std::string what;
  std::vector<std::int32_t> edges;  // u v t w of every stored edge
  std::vector<std::uint64_t> order;
  std::vector<std::string> ids;
  std::int64_t shift = 0, written = 0;
};

ImportFormat format_of(std::uint8_t choice) {
  static const char* const names[] = {"snap", "konect", "sociopatterns", "csv"};
  ImportFormat f = format_named(names[choice & 3]);
  f.header_line = (choice & 4) != 0;
  f.symmetric = (choice & 8) != 0;
  f.rebase_time = (choice & 16) != 0;
  f.weights_one = (choice & 32) != 0;
  f.float_times = (choice & 64) != 0 ? FloatTimes::round : FloatTimes::error;
  if ((choice & 128) != 0 && f.csv) f.delimiter = ';';
  return f;
}

Outcome parse(const ImportFormat& format, const char* text, std::size_t size, std::size_t piece) {
  Outcome o;
  EdgeImporter edges(format, "in", true);
  try {
    for (std::size_t i = 0; i < size; i += piece) edges.feed(text + i, std::min(piece, size - i));
    edges.finish();
  } catch (const Error& e) {
    o.failed = true;
    o.line = e.line;
    o.what = e.what;
    return o;
  }
  for (std::size_t i = 0; i < edges.stored_edges(); ++i) {
    const ImportedEdge& e = edges.edge(i);
    o.edges.insert(o.edges.end(), {e.u, e.v, e.t, e.w});
  }
  o.order = edges.time_order();
  for (std::int64_t id = 0; id < edges.vertex_count(); ++id) o.ids.push_back(edges.ids().original(id));
  o.shift = edges.time_shift();
  o.written = edges.edge_count();
  return o;
}

bool same(const Outcome& a, const Outcome& b) {
  return a.failed == b.failed && a.line == b.line && a.what == b.what && a.edges == b.edges &&
         a.order == b.order && a.ids == b.ids && a.shift == b.shift && a.written == b.written;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const ImportFormat format = format_of(data[0]);
  const std::size_t piece = 1 + data[1] % 17;
  const char* text = reinterpret_cast<const char*>(data + 2);
  const std::size_t n = size - 2;
  const Outcome whole = parse(format, text, n, n == 0 ? 1 : n);
  const Outcome pieces = parse(format, text, n, piece);
  if (!same(whole, pieces)) {
    std::fprintf(stderr, "whole: %s at %ld; pieces of %zu: %s at %ld\n", whole.what.c_str(), whole.line,
                 piece, pieces.what.c_str(), pieces.line);
    FUZZ_CHECK(same(whole, pieces));
  }
  FUZZ_CHECK(!whole.failed || !whole.what.empty());
  return 0;
}
