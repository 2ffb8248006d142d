#include "outputs/per_vertex.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "outputs/run_outputs.h"
#include "util/error.h"

namespace {
const char* const what = "per-vertex file";

std::string integer(long long x) {
  char text[24];
  return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}


}  // namespace

std::string per_vertex_header() { return "vertex,sources,min,mean,max"; }

std::string per_vertex_row(const ReachTally& t, std::size_t v) {
  std::string row = integer(static_cast<long long>(v)) + "," + std::to_string(t.sources[v]) + ",";
  if (t.sources[v] == 0) return row + ",,";
  // The sum is exact; the mean is the double nearest to it over the count.
  const long double mean = static_cast<long double>(t.sum[v]) / static_cast<long double>(t.sources[v]);
  return row + integer(t.least[v]) + "," + exact_number(static_cast<double>(mean)) + "," + integer(t.greatest[v]);
}

PerVertexFile::PerVertexFile(const OutputTarget& target, int vertices) : file_(target, what) {
  tally_.size_for(static_cast<std::size_t>(vertices));
}

void PerVertexFile::finish() {
  std::string rows = per_vertex_header() + "\n";
  for (std::size_t v = 0; v < tally_.size(); ++v) {
    rows += per_vertex_row(tally_, v);
    rows += '\n';
    if (rows.size() >= (std::size_t{1} << 20) || v + 1 == tally_.size()) {
      file_.write(rows.data(), rows.size());
      rows.clear();
    }
  }
  if (!rows.empty()) file_.write(rows.data(), rows.size());
  file_.close();
  file_.put_in_place();
}
