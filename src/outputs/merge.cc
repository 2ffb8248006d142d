#include "outputs/merge.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include <sys/stat.h>

#include "outputs/run_outputs.h"
#include "util/error.h"
#include "util/csv.h"

namespace {

// The per-source file's columns by position.
enum Column {
  edge_file, algo, criterion, c_foremost, c_reverse, c_fastest, c_weight, c_hopcount, c_waiting,
  beta, node_file, backtracking, V, E, original_V, t_start, t_last, time_steps, strict, from, until,
  readin_s,
  run_sources, index, source, visited, search_s, cycles, walks, walk_total_s, walk_min_s,
  walk_max_s, column_count
};

// Columns that describe the experiment and must agree in every row.
const Column same_in_all[] = {edge_file, algo,     criterion, c_foremost, c_reverse, c_fastest,
                              c_weight,  c_hopcount, c_waiting, beta,     node_file, backtracking,
                              V,         E,        original_V, t_start,  t_last,    time_steps,
                              strict,    from,     until};

std::vector<std::string> column_names() {
  std::vector<std::string> names;
  std::istringstream header(per_source_header());
  long line = 0;
  read_csv_record(header, names, line);
  return names;
}

struct Place {
  const std::string& path;
  long line;
};

template <typename T>
T number(const std::string& text, const Place& at, const std::string& column) {
  T x{};
  const char* end = text.data() + text.size();
  const std::from_chars_result r = std::from_chars(text.data(), end, x);
  if (text.empty() || r.ec != std::errc() || r.ptr != end)
    throw input_error(at.path, at.line, column + ": '" + text + "' is not a number");
  return x;
}

struct Merged {
  std::vector<std::string> first_row;
  std::string first_path;
  RunReport report;
  std::vector<double> visited, search_time, cycles;
  double readin_sum = 0.0;
  std::size_t files = 0;
  std::size_t walks = 0;
  double walk_total = 0.0;
  bool walk_seen = false;
  double walk_min = 0.0, walk_max = 0.0;
};

void check_same_experiment(const std::vector<std::string>& row, const Merged& m,
                           const std::vector<std::string>& names, const Place& at) {
  for (Column c : same_in_all)
    if (row[c] != m.first_row[c])
      throw input_error(at.path, at.line,
                        names[c] + " is '" + row[c] + "' but '" + m.first_row[c] + "' in " +
                            m.first_path +
                            "; only runs of one graph, criterion and options can be merged");
}

void add_row(const std::vector<std::string>& row, Merged& m, const Place& at,
             const std::vector<std::string>& names) {
  m.visited.push_back(number<int>(row[visited], at, names[visited]));
  if (!row[search_s].empty())
    m.search_time.push_back(number<float>(row[search_s], at, names[search_s]));
  if (row[backtracking] != "1") return;
  m.cycles.push_back(number<int>(row[cycles], at, names[cycles]));
  const std::size_t n = number<std::size_t>(row[walks], at, names[walks]);
  if (n == 0) return;
  m.walks += n;
  m.walk_total += number<double>(row[walk_total_s], at, names[walk_total_s]);
  const double lo = number<float>(row[walk_min_s], at, names[walk_min_s]);
  const double hi = number<float>(row[walk_max_s], at, names[walk_max_s]);
  m.walk_min = m.walk_seen ? std::min(m.walk_min, lo) : lo;
  m.walk_max = m.walk_seen ? std::max(m.walk_max, hi) : hi;
  m.walk_seen = true;
}

void read_file(const std::string& path, Merged& m, const std::vector<std::string>& names) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw input_error(path, 0, std::string("cannot open per-source file: ") + std::strerror(errno));
  std::vector<std::string> row;
  long line = 0;
  if (!read_csv_record(in, row, line) || row != names)
    throw input_error(path, 1, "not a per-source file of lindrak: the header differs");
  std::size_t rows = 0;
  std::size_t expected = 0;
  while (read_csv_record(in, row, line)) {
    const Place at{path, line};
    if (row.size() != names.size())
      throw input_error(path, line, std::to_string(row.size()) + " fields where the header has " +
                                        std::to_string(names.size()));
    if (m.first_row.empty()) {
      m.first_row = row;
      m.first_path = path;
    }
    check_same_experiment(row, m, names, at);
    const std::size_t total = number<std::size_t>(row[run_sources], at, names[run_sources]);
    if (rows == 0) {
      expected = total;
      m.readin_sum += number<float>(row[readin_s], at, names[readin_s]);
      ++m.files;
    }
    if (total != expected || number<std::size_t>(row[index], at, names[index]) != rows)
      throw input_error(path, line, "rows out of order or from more than one run");
    add_row(row, m, at, names);
    ++rows;
  }
  if (rows != expected)
    throw input_error(path, 0,
                      "holds " + std::to_string(rows) + " of the " + std::to_string(expected) +
                          " sources of its run; an interrupted run cannot be merged");
}

// The same part twice would count its sources twice.
void refuse_repeats(const std::vector<std::string>& paths) {
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (const std::string& path : paths) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) continue;  // reading it reports why
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (std::find(seen.begin(), seen.end(), id) != seen.end())
      throw input_error(path, 0, "given twice; each part's sources would count twice");
    seen.push_back(id);
  }
}

}  // namespace

RunReport merge_per_source_files(const std::vector<std::string>& paths) {
  const std::vector<std::string> names = column_names();
  Merged m;
  refuse_repeats(paths);
  for (const std::string& path : paths) read_file(path, m, names);
  if (m.first_row.empty()) throw input_error("", 0, "the files hold no source");

  const Place first{m.first_path, 2};
  auto int_of = [&](Column c) { return number<int>(m.first_row[c], first, names[c]); };
  RunReport& r = m.report;
  r.edge = m.first_row[edge_file];
  r.algo = m.first_row[algo];
  r.V = int_of(V);
  r.E = int_of(E);
  r.t_start = int_of(t_start);
  r.t_last = int_of(t_last);
  r.steps = number<std::size_t>(m.first_row[time_steps], first, names[time_steps]);
  r.beta = int_of(beta);
  // Each part read the graph once; their mean stands for one run's read-in.
  r.readin = m.readin_sum / static_cast<double>(m.files);
  r.sources = m.visited.size();
  r.visited = summarize(m.visited);
  r.search_time = summarize(m.search_time);
  r.backtracking = m.first_row[backtracking] == "1";
  if (r.backtracking) {
    r.cycles = summarize(m.cycles);
    // Single walk times are not kept per source: minimum, maximum and mean
    // are exact, the median and quartiles unknown.
    if (m.walks > 0) {
      r.walk_time.min = m.walk_min;
      r.walk_time.max = m.walk_max;
      r.walk_time.mean = m.walk_total / static_cast<double>(m.walks);
    }
  }
  return r;
}

