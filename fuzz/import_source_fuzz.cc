// lindrak-import's input on arbitrary bytes: libarchive's formats and
// filters, the gzip inflation and its checks, member choice (none, and
// "e.txt", which may match by path or file name and restart the reading).
// The reading either throws Error with a message or gives edges within the
// vertex range, which the summary and the writer take as they are.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_util.h"
#include "import/import_parse.h"
#include "import/import_source.h"
#include "import/import_summary.h"
#include "import/import_write.h"
#include "util/error.h"
#include "util/output_file.h"

namespace {
// A few KB of compressed input may inflate to gigabytes; beyond this much
// text the reading is the same, only slower.
constexpr std::size_t largest_text = 16 << 20;

void import(const std::string& path, const std::string& member) {
  ImportSource in(path, member);
  std::unique_ptr<EdgeImporter> edges;
  do {
    edges = std::make_unique<EdgeImporter>(format_named("snap"), in.name(), true);
    const char* data = nullptr;
    std::size_t size = 0;
    std::size_t total = 0;
    try {
      while (total < largest_text && in.next_block(data, size)) {
        edges->feed(data, size);
        total += size;
      }
      edges->finish();
    } catch (const Error&) {
      in.explain_bad_text();
      throw;
    }
  } while (in.restart_at_exact_member());
  FUZZ_CHECK(edges->vertex_count() >= 1 && edges->stored_edges() >= 1);
  for (std::size_t i = 0; i < edges->stored_edges(); ++i) {
    const ImportedEdge& e = edges->edge(i);
    FUZZ_CHECK(e.u >= 0 && e.u < edges->vertex_count() && e.v >= 0 && e.v < edges->vertex_count());
  }
  const std::vector<std::uint64_t> order = edges->time_order();
  const ImportSummary s = summarize(*edges, order);
  FUZZ_CHECK(s.t_first <= s.t_last && s.distinct_times >= 1 && s.t_last < 2147483647);
  // A character device is written straight through: no file, no sync per run.
  OutputFile out(resolve_output("/dev/null", "the edge list"), "the edge list");
  write_edge_list(*edges, order, out);
  out.put_in_place();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::write_input("input", data, size);
  for (const char* member : {"", "e.txt"}) {
    try {
      import(path, member);
    } catch (const Error& e) {
      FUZZ_CHECK(!e.message().empty());
    }
  }
  return 0;
}
