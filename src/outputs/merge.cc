#include "outputs/merge.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include <sys/stat.h>

#include "outputs/run_outputs.h"
#include "util/csv.h"
#include "util/error.h"
#include "util/output.h"

namespace {

// ---- reading CSV files ------------------------------------------------------

// The per-source file's columns by position.
enum Column {
  edge_file, algo, criterion, c_foremost, c_reverse, c_fastest, c_weight, c_hopcount, c_waiting,
  beta, node_file, backtracking, V, E, original_V, t_start, t_last, time_steps, strict, from, until,
  readin_s,
  run_sources, index, source, visited, search_s, cycles, walks, walk_total_s, walk_min_s,
  walk_max_s, column_count
};

// Columns that describe the graph and the walks: the same in every row of
// every part.
const Column graph_columns[] = {edge_file, backtracking, V, E, original_V, t_start, t_last,
                                time_steps, strict, from, until};
// Columns that tell the runs of a sweep apart; the values file of a sweep
// begins with the last nine of them.
const Column run_columns[] = {algo,     criterion, c_foremost, c_reverse, c_fastest,
                              c_weight, c_hopcount, c_waiting, beta,      node_file};
constexpr std::size_t values_run_columns = 9;  // criterion .. node_file

std::vector<std::string> fields_of(const std::string& header) {
  std::vector<std::string> names;
  std::istringstream in(header);
  long line = 0;
  read_csv_record(in, names, line);
  return names;
}

const std::vector<std::string>& per_source_names() {
  static const std::vector<std::string> names = fields_of(per_source_header());
  return names;
}

const std::vector<std::string>& values_names() {
  static const std::vector<std::string> names = fields_of("source,vertex,value");
  return names;
}

// A sweep's values file: the run's columns, then a run's three.
const std::vector<std::string>& sweep_values_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (std::size_t i = 1; i < std::size(run_columns); ++i) n.push_back(per_source_names()[run_columns[i]]);
    for (const std::string& v : values_names()) n.push_back(v);
    return n;
  }();
  return names;
}

// Records of one file, refusing a last record without its line end: a row
// cut short (a full disk, a copy stopped) would read as a shorter number.
class CsvFile {
 public:
  explicit CsvFile(const std::string& path) : path_(path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      throw input_error(path, 0, "is a folder, not a file");
    in_.open(path, std::ios::binary);
    if (!in_) throw input_error(path, 0, std::string("cannot open: ") + std::strerror(errno));
  }

  bool next(std::vector<std::string>& row) {
    if (!read_csv_record(in_, row, line_)) return false;
    // The reader stops at a line end without looking further; only a record
    // that ran into the end of the file sets eof.
    if (in_.eof())
      throw input_error(path_, line_, "the last row has no line end: cut short, it cannot be trusted");
    return true;
  }

  const std::string& path() const { return path_; }
  long line() const { return line_; }

 private:
  std::string path_;
  std::ifstream in_;
  long line_ = 0;
};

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

std::string joined(const std::vector<std::string>& fields, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) text += (i > from ? "," : "") + csv_field(fields[i]);
  return text;
}

const char* const not_one_experiment =
    "; only runs of one graph, criterion and options can be merged";

// ---- per-source files ---------------------------------------------------------

// One run's rows over all parts.
struct RunTotals {
  std::vector<std::string> first_row;
  std::string first_path;  // where first_row is, for messages
  long first_line = 0;
  std::vector<double> visited, search_time, cycles;
  double readin_sum = 0.0;
  std::size_t parts = 0;
  std::size_t walks = 0;
  double walk_total = 0.0;
  bool walk_seen = false;
  double walk_min = 0.0, walk_max = 0.0;
};

// What one part holds of a run: where its rows start and their sources.
struct PartRun {
  std::vector<std::string> key;  // the run columns
  long first_line = 0;
  std::size_t expected = 0;  // run_sources
  std::vector<std::string> sources;
};

struct PartFile {
  std::string path;
  std::vector<PartRun> runs;
};

class PerSourceMerge {
 public:
  void add_file(const std::string& path, CsvFile& in, std::vector<std::string>& warnings);
  std::vector<RunReport> reports() const;
  const std::vector<PartFile>& parts() const { return parts_; }
  int original_vertices() const;

 private:
  void add_row(const std::vector<std::string>& row, PartFile& part, const Place& at);
  void check_graph(const std::vector<std::string>& row, const Place& at);
  void check_run_complete(const PartFile& part, const PartRun& run, long line) const;
  void check_runs_match(const PartFile& part, long line) const;
  void note_repeats(const PartFile& part, std::vector<std::string>& warnings);
  RunTotals& totals_for(const PartFile& part, std::size_t run);

  std::vector<std::string> first_row_;  // the first row of all, for the graph's columns
  std::string first_path_;
  std::vector<PartFile> parts_;
  // The first part with rows: its runs are the sweep's.
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t reference_ = none;
  const PartFile& reference() const { return parts_[reference_]; }
  bool is_reference(const PartFile& part) const { return reference_ != none && &reference() == &part; }
  std::vector<RunTotals> runs_;
  // Every row seen, times included, with the part and line it came from.
  std::map<std::string, std::pair<std::size_t, long>> rows_seen_;
  std::vector<std::pair<std::size_t, long>> repeats_;  // of the current part: (earlier part, line)
  long first_repeat_line_ = 0;
};

void PerSourceMerge::check_graph(const std::vector<std::string>& row, const Place& at) {
  if (first_row_.empty()) {
    // The values files' blocks are checked against it.
    number<int>(row[original_V], at, per_source_names()[original_V]);
    first_row_ = row;
    first_path_ = at.path;
  }
  for (Column c : graph_columns)
    if (row[c] != first_row_[c])
      throw input_error(at.path, at.line,
                        per_source_names()[c] + " is '" + row[c] + "' but '" + first_row_[c] +
                            "' in " + first_path_ + not_one_experiment);
}

void PerSourceMerge::check_run_complete(const PartFile& part, const PartRun& run, long line) const {
  if (run.sources.size() != run.expected)
    throw input_error(part.path, line,
                      "holds " + std::to_string(run.sources.size()) + " of the " +
                          std::to_string(run.expected) +
                          " sources of its run; an interrupted run cannot be merged");
}

// The part's runs so far must be the reference's first ones, column by column.
void PerSourceMerge::check_runs_match(const PartFile& part, long line) const {
  if (is_reference(part)) return;
  const std::size_t k = part.runs.size() - 1;
  if (k >= reference().runs.size())
    throw input_error(part.path, line,
                      "a run that " + reference().path + " does not hold (it holds " +
                          std::to_string(reference().runs.size()) + ")" + not_one_experiment);
  const PartRun& want = reference().runs[k];
  const PartRun& got = part.runs[k];
  for (std::size_t i = 0; i < std::size(run_columns); ++i)
    if (got.key[i] != want.key[i])
      throw input_error(part.path, line,
                        per_source_names()[run_columns[i]] + " is '" + got.key[i] + "' but '" +
                            want.key[i] + "' in " + reference().path + not_one_experiment);
}

RunTotals& PerSourceMerge::totals_for(const PartFile& part, std::size_t run) {
  if (is_reference(part) && run >= runs_.size()) runs_.resize(run + 1);
  return runs_[run];
}


namespace {

// A row's walk times must be able to belong together: its n walks, each
// between the shortest and the longest, add up to its total (up to the
// rounding of a sum of single-precision times). Otherwise the merged mean
// could fall outside the merged extremes.
void check_walk_times(const Place& at, std::size_t n, double total, double lo, double hi) {
  if (lo > hi) throw input_error(at.path, at.line, "walk_min_s is above walk_max_s");
  constexpr double rounding = 1e-6;
  const double count = static_cast<double>(n);
  if (total < count * lo * (1 - rounding) || total > count * hi * (1 + rounding))
    throw input_error(at.path, at.line,
                      "walk_total_s is not the sum of " + std::to_string(n) +
                          " walk times between walk_min_s and walk_max_s");
}

}  // namespace

void PerSourceMerge::add_row(const std::vector<std::string>& row, PartFile& part, const Place& at) {
  const std::vector<std::string>& names = per_source_names();
  check_graph(row, at);
  std::vector<std::string> key;
  for (Column c : run_columns) key.push_back(row[c]);
  if (part.runs.empty() || part.runs.back().key != key) {
    if (!part.runs.empty()) check_run_complete(part, part.runs.back(), at.line);
    for (const PartRun& r : part.runs)
      if (r.key == key) throw input_error(at.path, at.line, "rows out of order or from more than one run");
    if (reference_ == none) reference_ = parts_.size() - 1;
    PartRun run;
    run.key = key;
    run.first_line = at.line;
    run.expected = number<std::size_t>(row[run_sources], at, names[run_sources]);
    part.runs.push_back(run);
    check_runs_match(part, at.line);
    RunTotals& t = totals_for(part, part.runs.size() - 1);
    if (t.first_row.empty()) {
      t.first_row = row;
      t.first_path = at.path;
      t.first_line = at.line;
    }
    t.readin_sum += number<float>(row[readin_s], at, names[readin_s]);
    ++t.parts;
  }
  PartRun& run = part.runs.back();
  if (number<std::size_t>(row[run_sources], at, names[run_sources]) != run.expected ||
      number<std::size_t>(row[index], at, names[index]) != run.sources.size())
    throw input_error(at.path, at.line, "rows out of order or from more than one run");
  run.sources.push_back(row[source]);

  RunTotals& t = runs_[part.runs.size() - 1];
  t.visited.push_back(number<int>(row[visited], at, names[visited]));
  if (!row[search_s].empty()) t.search_time.push_back(number<float>(row[search_s], at, names[search_s]));
  if (row[backtracking] != "1") return;
  t.cycles.push_back(number<int>(row[cycles], at, names[cycles]));
  const std::size_t n = number<std::size_t>(row[walks], at, names[walks]);
  if (n == 0) return;
  t.walks += n;
  const double total = number<double>(row[walk_total_s], at, names[walk_total_s]);
  const double lo = number<float>(row[walk_min_s], at, names[walk_min_s]);
  const double hi = number<float>(row[walk_max_s], at, names[walk_max_s]);
  check_walk_times(at, n, total, lo, hi);
  t.walk_total += total;
  t.walk_min = t.walk_seen ? std::min(t.walk_min, lo) : lo;
  t.walk_max = t.walk_seen ? std::max(t.walk_max, hi) : hi;
  t.walk_seen = true;
}

// Rows equal to an earlier part's, times included, come from one run given
// twice: a whole copy is refused, a few such rows are worth a warning.
void PerSourceMerge::note_repeats(const PartFile& part, std::vector<std::string>& warnings) {
  if (repeats_.empty()) return;
  std::size_t rows = 0;
  for (const PartRun& r : part.runs) rows += r.sources.size();
  const std::size_t earlier = repeats_.front().first;
  const bool one_source = std::all_of(repeats_.begin(), repeats_.end(),
                                      [&](const auto& r) { return r.first == earlier; });
  std::size_t earlier_rows = 0;
  for (const PartRun& r : parts_[earlier].runs) earlier_rows += r.sources.size();
  if (one_source && repeats_.size() == rows && rows == earlier_rows)
    throw input_error(part.path, 0,
                      "the same rows as " + parts_[earlier].path +
                          ", times included: one part given twice (a copy) would count its "
                          "sources twice");
  warnings.push_back(part.path + ":" + std::to_string(first_repeat_line_) + ": " +
                     std::to_string(repeats_.size()) + " row(s) equal to rows of earlier files, "
                     "times included (the first: " + parts_[earlier].path + ":" +
                     std::to_string(repeats_.front().second) +
                     "); is one part given twice? Their sources count twice");
}

void PerSourceMerge::add_file(const std::string& path, CsvFile& in,
                              std::vector<std::string>& warnings) {
  parts_.push_back(PartFile{path, {}});
  PartFile& part = parts_.back();
  const std::size_t this_part = parts_.size() - 1;
  repeats_.clear();
  std::vector<std::string> row;
  while (in.next(row)) {
    const Place at{path, in.line()};
    if (row.size() != per_source_names().size())
      throw input_error(path, in.line(), std::to_string(row.size()) +
                                             " fields where the header has " +
                                             std::to_string(per_source_names().size()));
    add_row(row, part, at);
    std::string text;
    for (const std::string& f : row) text += f + '\x1f';
    const auto [it, fresh] = rows_seen_.emplace(text, std::make_pair(this_part, in.line()));
    if (!fresh && it->second.first != this_part) {
      if (repeats_.empty()) first_repeat_line_ = in.line();
      repeats_.push_back(it->second);
    }
  }
  if (part.runs.empty()) {
    warnings.push_back(path + ": no rows (a run of no sources, or one stopped before its first "
                              "source was done); it adds nothing");
    return;
  }
  check_run_complete(part, part.runs.back(), 0);
  if (!is_reference(part) && part.runs.size() != reference().runs.size())
    throw input_error(path, 0,
                      "holds " + std::to_string(part.runs.size()) + " of the " +
                          std::to_string(reference().runs.size()) + " runs of " +
                          reference().path + not_one_experiment);
  note_repeats(part, warnings);
}

int PerSourceMerge::original_vertices() const {
  return first_row_.empty() ? 0 : std::stoi(first_row_[original_V]);  // checked in check_graph
}

RunReport report_of(const RunTotals& t) {
  const std::vector<std::string>& names = per_source_names();
  const Place first{t.first_path, t.first_line};
  auto int_of = [&](Column c) { return number<int>(t.first_row[c], first, names[c]); };
  RunReport r;
  r.edge = t.first_row[edge_file];
  r.algo = t.first_row[algo];
  r.V = int_of(V);
  r.E = int_of(E);
  r.t_start = int_of(t_start);
  r.t_last = int_of(t_last);
  r.steps = number<std::size_t>(t.first_row[time_steps], first, names[time_steps]);
  r.beta = int_of(beta);
  // Each part read the graph once; their mean stands for one run's read-in.
  r.readin = t.readin_sum / static_cast<double>(t.parts);
  r.sources = t.visited.size();
  r.visited = summarize(t.visited);
  r.search_time = summarize(t.search_time);
  r.backtracking = t.first_row[backtracking] == "1";
  if (r.backtracking) {
    r.cycles = summarize(t.cycles);
    // Single walk times are not kept per source: minimum, maximum and mean
    // are exact, the median and quartiles unknown.
    if (t.walks > 0) {
      r.walk_time.min = t.walk_min;
      r.walk_time.max = t.walk_max;
      r.walk_time.mean = t.walk_total / static_cast<double>(t.walks);
    }
  }
  return r;
}

std::vector<RunReport> PerSourceMerge::reports() const {
  std::vector<RunReport> reports;
  for (const RunTotals& t : runs_) reports.push_back(report_of(t));
  return reports;
}

// ---- values files ---------------------------------------------------------------

// A file beside `path` under a temporary name; `keep` decides whether it
// keeps that name (to be renamed later) or is unlinked at once (a spill file).
std::FILE* file_beside(const std::string& path, bool keep, std::string& name) {
  name = path + ".tmp-XXXXXX";
  const int fd = mkstemp(name.data());
  std::FILE* f = fd < 0 ? nullptr : fdopen(fd, keep ? "w" : "w+");
  if (f == nullptr)
    throw input_error(path, 0, std::string("cannot create values file: ") + std::strerror(errno));
  if (!keep) unlink(name.c_str());
  return f;
}

mode_t current_umask() {
  const mode_t m = umask(0);
  umask(m);
  return m;
}

// The joined values file. A sweep's parts hold every run for their sources,
// the joined file every source run by run: each run's rows are gathered in a
// spill file of their own, and the file is written from them at the end, to
// a temporary file beside its destination renamed over it when complete.
class JoinedValues {
 public:
  explicit JoinedValues(const std::string& path) : path_(path) {}
  ~JoinedValues() {
    for (std::FILE* f : runs_) std::fclose(f);
    if (out_ != nullptr) std::fclose(out_);
    if (!temp_.empty()) std::remove(temp_.c_str());
  }
  JoinedValues(const JoinedValues&) = delete;
  JoinedValues& operator=(const JoinedValues&) = delete;

  void header(const std::string& text) { header_ = text; }
  void row(std::size_t run, const std::string& text) {
    std::string unused;
    while (runs_.size() <= run) runs_.push_back(file_beside(path_, false, unused));
    if (std::fputs(text.c_str(), runs_[run]) < 0 || std::fputc('\n', runs_[run]) < 0) fail();
  }
  void put_in_place() {
    out_ = file_beside(path_, true, temp_);
    fchmod(fileno(out_), 0666 & ~current_umask());
    if (std::fputs(header_.c_str(), out_) < 0 || std::fputc('\n', out_) < 0) fail();
    std::vector<char> buffer(1 << 16);
    for (std::FILE* f : runs_) {
      std::rewind(f);
      std::size_t n;
      while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
        if (std::fwrite(buffer.data(), 1, n, out_) != n) fail();
      if (std::ferror(f)) fail();
    }
    std::FILE* f = out_;
    out_ = nullptr;
    if (std::fclose(f) != 0) fail();
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) fail();
    temp_.clear();
  }

 private:
  [[noreturn]] void fail() const {
    throw input_error(path_, 0, std::string("cannot write values file: ") + std::strerror(errno));
  }
  std::string path_;
  std::string header_;
  std::vector<std::FILE*> runs_;
  std::string temp_;
  std::FILE* out_ = nullptr;
};

// One source's block of rows in a values file: its run columns and source.
struct ValuesBlock {
  std::string run;  // the run columns of a sweep's file, empty otherwise
  std::string source;
  long line = 0;
  int vertices = 0;
};

class ValuesJoin {
 public:
  ValuesJoin(JoinedValues& out, int vertices, const std::vector<PartFile>* parts)
      : out_(out), vertices_(vertices), parts_(parts) {}
  void add_file(const std::vector<std::string>& header, CsvFile& in, std::size_t file);

 private:
  void end_block(const std::string& path, long line);
  std::size_t run_of_block(const std::string& path, long line);
  void check_against_part(const std::string& path, std::size_t file) const;

  JoinedValues& out_;
  int vertices_;  // per block; 0 until known
  const std::vector<PartFile>* parts_;  // the per-source files, when given
  std::vector<std::string> header_;
  std::string reference_path_;        // the first values file with rows
  std::vector<std::string> runs_;     // its runs, in order
  ValuesBlock block_;
  bool in_block_ = false;
  std::vector<ValuesBlock> blocks_;   // of the current file
  std::vector<std::string> file_runs_;  // of the current file, in order
};

void ValuesJoin::end_block(const std::string& path, long line) {
  if (!in_block_) return;
  if (vertices_ == 0) vertices_ = block_.vertices;
  if (block_.vertices != vertices_)
    throw input_error(path, line,
                      "source " + block_.source + " (from line " + std::to_string(block_.line) +
                          ") has " + std::to_string(block_.vertices) + " vertices, not " +
                          std::to_string(vertices_) + ": a part cut short or of another graph");
  blocks_.push_back(block_);
  in_block_ = false;
}

// The index of the new block's run in the sweep; its runs must come in the
// order of the first file's, each once.
std::size_t ValuesJoin::run_of_block(const std::string& path, long line) {
  if (file_runs_.empty() || file_runs_.back() != block_.run) {
    if (std::find(file_runs_.begin(), file_runs_.end(), block_.run) != file_runs_.end())
      throw input_error(path, line, "rows out of order or from more than one run");
    file_runs_.push_back(block_.run);
    if (reference_path_.empty() || reference_path_ == path) {
      reference_path_ = path;
      runs_.push_back(block_.run);
    } else if (file_runs_.size() > runs_.size() || runs_[file_runs_.size() - 1] != block_.run) {
      throw input_error(path, line,
                        "the run " + block_.run + " where " + reference_path_ + " has " +
                            (file_runs_.size() > runs_.size() ? std::string("no more")
                                                              : runs_[file_runs_.size() - 1]) +
                            "; only parts of one run or sweep can be joined");
    }
  }
  return file_runs_.size() - 1;
}

void ValuesJoin::add_file(const std::vector<std::string>& header, CsvFile& in, std::size_t file) {
  const std::string& path = in.path();
  if (header_.empty()) {
    header_ = header;
    out_.header(joined(header, 0, header.size()));
  } else if (header != header_) {
    throw input_error(path, 1, "the header differs from the other values files'");
  }
  const std::size_t run_end = header.size() - 3;
  blocks_.clear();
  file_runs_.clear();
  std::size_t run = 0;
  std::vector<std::string> row;
  while (in.next(row)) {
    const Place at{path, in.line()};
    if (row.size() != header.size())
      throw input_error(path, in.line(), std::to_string(row.size()) + " fields where the header has " +
                                             std::to_string(header.size()));
    const int vertex = number<int>(row[run_end + 1], at, "vertex");
    const std::string run_text = joined(row, 0, run_end);
    if (vertex == 0) {
      end_block(path, in.line());
      block_ = ValuesBlock{run_text, row[run_end], in.line(), 0};
      in_block_ = true;
      run = run_of_block(path, in.line());
    }
    if (!in_block_ || vertex != block_.vertices || row[run_end] != block_.source || run_text != block_.run)
      throw input_error(path, in.line(),
                        "rows out of order: each source's rows run over vertices 0, 1, 2, ...");
    ++block_.vertices;
    if (!row[run_end + 2].empty()) number<long long>(row[run_end + 2], at, "value");
    out_.row(run, joined(row, 0, row.size()));
  }
  end_block(path, 0);
  if (!file_runs_.empty() && file_runs_.size() != runs_.size())
    throw input_error(path, 0,
                      "holds " + std::to_string(file_runs_.size()) + " of the " +
                          std::to_string(runs_.size()) + " runs of " + reference_path_ +
                          "; only parts of one run or sweep can be joined");
  check_against_part(path, file);
}

// The values file of a part holds the sources of its per-source file, run by
// run, in the same order.
void ValuesJoin::check_against_part(const std::string& path, std::size_t file) const {
  if (parts_ == nullptr) return;
  const PartFile& part = (*parts_)[file];
  const std::vector<ValuesBlock>& blocks = blocks_;
  std::size_t b = 0;
  for (const PartRun& run : part.runs) {
    const std::string run_text =
        header_.size() > 3 ? joined(run.key, 1, 1 + values_run_columns) : std::string();
    for (std::size_t i = 0; i < run.sources.size(); ++i, ++b) {
      const long ps_line = run.first_line + static_cast<long>(i);
      if (b == blocks.size())
        throw input_error(path, 0,
                          "holds " + std::to_string(blocks.size()) + " sources where " + part.path +
                              " holds more (from line " + std::to_string(ps_line) +
                              "); each part's values file goes with its per-source file");
      if (blocks[b].source != run.sources[i] || blocks[b].run != run_text)
        throw input_error(path, blocks[b].line,
                          "source " + blocks[b].source + " where " + part.path + ":" +
                              std::to_string(ps_line) + " has source " + run.sources[i] +
                              (run_text.empty() ? "" : " of the run " + run_text) +
                              "; give the values files in the order of the per-source files");
    }
  }
  if (b != blocks.size())
    throw input_error(path, blocks[b].line,
                      "source " + blocks[b].source + " is more than " + part.path +
                          " holds; each part's values file goes with its per-source file");
}

// ---- the merge ----------------------------------------------------------------

enum class Kind { per_source, values };

Kind kind_of(const std::vector<std::string>& header, const std::string& path) {
  if (header == per_source_names()) return Kind::per_source;
  if (header == values_names() || header == sweep_values_names()) return Kind::values;
  throw input_error(path, 1, "not a per-source or values file of lindrak: the header differs");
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

struct OpenedFile {
  std::string path;
  Kind kind;
  std::vector<std::string> header;
};

}  // namespace

MergeResult merge_files(const MergeRequest& request) {
  refuse_repeats(request.files);
  for (const std::string& path : request.files)
    if (!request.values_out.empty() && same_file(path, request.values_out))
      throw command_line_error("--values " + request.values_out + " is the input " + path +
                               "; the joined values file must be a new file");
  // Told apart by their headers, each kind keeps its order.
  std::vector<OpenedFile> per_source, values;
  for (const std::string& path : request.files) {
    CsvFile in(path);
    std::vector<std::string> header;
    if (!in.next(header)) throw input_error(path, 0, "empty: not a per-source or values file of lindrak");
    const Kind kind = kind_of(header, path);
    (kind == Kind::per_source ? per_source : values).push_back(OpenedFile{path, kind, header});
  }
  if (!values.empty() && request.values_out.empty())
    throw command_line_error(values.front().path +
                             " is a values file; join values files with --values OUT");
  if (values.empty() && !request.values_out.empty())
    throw command_line_error("--values " + request.values_out + " but no values file is given");
  if (!values.empty() && !per_source.empty() && values.size() != per_source.size())
    throw command_line_error(std::to_string(values.size()) + " values files for " +
                             std::to_string(per_source.size()) +
                             " per-source files; give each part's values file with its per-source file");

  MergeResult result;
  PerSourceMerge merge;
  for (const OpenedFile& f : per_source) {
    CsvFile in(f.path);
    std::vector<std::string> header;
    in.next(header);
    merge.add_file(f.path, in, result.warnings);
  }
  if (!per_source.empty()) {
    result.reports = merge.reports();
    if (result.reports.empty())
      throw input_error("", 0,
                        "no file holds a row (runs of no sources): the report line's graph "
                        "fields come from the rows");
  }
  if (values.empty()) return result;

  JoinedValues out(request.values_out);
  ValuesJoin join(out, merge.original_vertices(), per_source.empty() ? nullptr : &merge.parts());
  for (std::size_t i = 0; i < values.size(); ++i) {
    CsvFile in(values[i].path);
    std::vector<std::string> header;
    in.next(header);
    join.add_file(header, in, i);
  }
  out.put_in_place();
  return result;
}
