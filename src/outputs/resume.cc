#include "outputs/resume.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "util/csv.h"
#include "util/error.h"

namespace {

std::vector<std::string> fields_of(const std::string& record) {
  std::istringstream in(record);
  std::vector<std::string> fields;
  long line = 0;
  read_csv_record(in, fields, line);
  return fields;
}

template <typename T>
T number(const std::string& text, const std::string& path, long line, const std::string& column) {
  T x{};
  const char* end = text.data() + text.size();
  const std::from_chars_result r = std::from_chars(text.data(), end, x);
  if (text.empty() || r.ec != std::errc() || r.ptr != end)
    throw input_error(path, line, column + ": '" + text + "' is not a number");
  return x;
}

}  // namespace

ResumePoint read_resume_point(const std::string& path, const RunSetup& setup, const std::vector<int>& sources) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw input_error(path, 0, std::string("cannot open per-source file: ") + std::strerror(errno));
  std::ostringstream whole;
  whole << file.rdbuf();
  std::string text = whole.str();
  ResumePoint point;
  point.rows_end = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
  text.resize(point.rows_end);

  const std::vector<std::string> names = fields_of(per_source_header());
  // By name: the describing columns may grow.
  auto column = [&names](const char* name) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  const std::size_t readin = column("readin_s"), index = column("index"), visited = column("visited"),
                    search_s = column("search_s");
  std::istringstream in(text);
  std::vector<std::string> row;
  long line = 0;
  if (!read_csv_record(in, row, line) || row != names)
    throw input_error(path, 1, "not a per-source file of lindrak: the header differs");
  while (read_csv_record(in, row, line)) {
    const std::size_t i = point.done.size();
    if (i >= sources.size())
      throw input_error(path, line, "more rows than this run has sources");
    if (row.size() != names.size())
      throw input_error(path, line, std::to_string(row.size()) + " fields where the header has " +
                                        std::to_string(names.size()));
    SourceResult r;
    r.source = sources[i];
    r.ran = !row[search_s].empty();
    // What this run would write for the source, up to its own figures.
    const std::vector<std::string> want = fields_of(per_source_row(setup, i, r));
    for (std::size_t c = 0; c <= index + 1; ++c)
      if (c != readin && row[c] != want[c])
        throw input_error(path, line,
                          names[c] + " is '" + row[c] + "' where this run has '" + want[c] +
                              "'; only the same command over the same sources can be resumed");
    r.visited = number<int>(row[visited], path, line, names[visited]);
    if (r.ran) r.run_time = number<float>(row[search_s], path, line, names[search_s]);
    point.done.push_back(r);
  }
  return point;
}
