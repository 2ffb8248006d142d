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

[[noreturn]] void fail(const std::string& path, const char* doing) {
  throw input_error(path, 0, std::string(doing) + what + ": " + std::strerror(errno));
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

PerVertexFile::PerVertexFile(const std::string& path, int vertices) : path_(path) {
  tally_.size_for(static_cast<std::size_t>(vertices));
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) fail(path_, "cannot create ");
  const std::string header = per_vertex_header() + "\n";
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size() || std::fflush(file_) != 0)
    fail(path_, "cannot write ");
}

PerVertexFile::~PerVertexFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void PerVertexFile::finish() {
  std::string rows;
  for (std::size_t v = 0; v < tally_.size(); ++v) {
    rows += per_vertex_row(tally_, v);
    rows += '\n';
    if (rows.size() >= (std::size_t{1} << 20) || v + 1 == tally_.size()) {
      if (std::fwrite(rows.data(), 1, rows.size(), file_) != rows.size()) fail(path_, "cannot write ");
      rows.clear();
    }
  }
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) fail(path_, "cannot write ");
}
