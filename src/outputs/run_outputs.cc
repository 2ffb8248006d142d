#include "outputs/run_outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include <unistd.h>


#include "outputs/per_vertex.h"
#include "outputs/progress.h"
#include "util/error.h"
#include "graph/graph.h"
#include "util/csv.h"
#include "util/output.h"
#include "util/output_file.h"

namespace {

template <typename T>
std::string shortest(T x) {
  char text[64];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, x);
  return std::string(text, r.ptr);
}

// An output must not replace a file the run reads or another output.
void refuse_overwrite(const std::string& path, const char* what, const RunSetup& s,
                      const std::vector<const std::string*>& other_outputs) {
  const std::pair<const std::string*, const char*> inputs[] = {
      {&s.edge, "edge file"}, {&s.node_file, "dwell-time file"}, {&s.source_file, "source file"}};
  for (const auto& [input, name] : inputs)
    if (same_file(path, *input))
      throw input_error(path, 0, std::string("the ") + what + " would overwrite the " + name);
  for (const std::string* other : other_outputs)
    if (same_file(path, *other))
      throw input_error(path, 0,
                        std::string("the ") + what + " would overwrite the other output file");
}

std::FILE* create(const std::string& path, const char* what) {
  const int fd = clear_of_standard_descriptors(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
  std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "w");
  if (f == nullptr && fd >= 0) ::close(fd);
  if (f == nullptr)
    throw input_error(path, 0, std::string("cannot create ") + what + ": " + std::strerror(errno));
  return f;
}

// The per-source file of an interrupted run, cut after its complete rows
// and opened to append the rest.
std::FILE* continue_rows(const std::string& path, std::uint64_t bytes) {
  if (truncate(path.c_str(), static_cast<off_t>(bytes)) != 0)
    throw input_error(path, 0, std::string("cannot continue per-source file: ") + std::strerror(errno));
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (f == nullptr)
    throw input_error(path, 0, std::string("cannot continue per-source file: ") + std::strerror(errno));
  return f;
}

// Writes and flushes, so that an interrupted run keeps every finished row.
void put(std::FILE* f, const std::string& text, const std::string& path, const char* what) {
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0)
    throw input_error(path, 0, std::string("cannot write ") + what + ": " + std::strerror(errno));
}

template <typename File>
void close(File& f, const std::string& path, const char* what) {
  if (!f) return;
  const int status = std::fclose(f.release());
  if (status != 0)
    throw input_error(path, 0, std::string("cannot write ") + what + ": " + std::strerror(errno));
}

const char* const per_source_name = "per-source file";
const char* const values_name = "values file";
const char* const walks_name = "walks file";

// Where an output goes, by the rule every tool's outputs follow; the rows
// are written in place as sources finish, so the file is not replaced by
// rename. Null without the option.
std::unique_ptr<OutputTarget> checked_target(const std::string& path, const char* what) {
  if (path.empty()) return nullptr;
  auto t = std::make_unique<OutputTarget>(resolve_output(path, what));
  // The report line would be written into the file too.
  if (is_standard_output_file(*t))
    throw input_error(path, 0, std::string("the ") + what + " is the file standard output goes to");
  return t;
}

void append_int(std::string& out, long long x) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, x).ptr);
}

}  // namespace

std::string exact_number(float x) { return shortest(x); }
std::string exact_number(double x) { return shortest(x); }

std::string per_source_header() {
  return "edge_file,algo,criterion,c_foremost,c_reverse,c_fastest,c_weight,c_hopcount,c_waiting,"
         "beta,node_file,backtracking,V,E,original_V,t_start,t_last,time_steps,strict,from,until,"
         "readin_s,"
         "run_sources,index,source,visited,search_s,cycles,walks,walk_total_s,walk_min_s,"
         "walk_max_s";
}

std::string run_columns_header() {
  return "criterion,c_foremost,c_reverse,c_fastest,c_weight,c_hopcount,c_waiting,beta,node_file";
}

std::string run_columns(const RunSetup& s) {
  std::string columns = csv_field(s.linear ? "linear" : s.algo) + ",";
  for (int w : s.weights) columns += (s.linear ? std::to_string(w) : "") + ",";
  return columns + std::to_string(s.beta) + "," + csv_field(s.node_file);
}

std::string per_source_row(const RunSetup& s, std::size_t index, const SourceResult& r) {
  std::string row = csv_field(s.edge) + "," + csv_field(s.algo) + "," + run_columns(s) + "," +
                    (s.backtracking ? "1" : "0") + ",";
  for (long long x : {static_cast<long long>(s.V), static_cast<long long>(s.E),
                      static_cast<long long>(s.original_V), static_cast<long long>(s.t_start),
                      static_cast<long long>(s.t_last), static_cast<long long>(s.steps)})
    row += std::to_string(x) + ",";
  row += std::string(s.strict ? "1" : "0") + "," + s.from + "," + s.until + ",";
  row += exact_number(s.readin) + "," + std::to_string(s.sources) + ",";
  row += std::to_string(index) + "," + std::to_string(r.source) + "," +
         std::to_string(static_cast<long long>(r.visited)) + ",";
  // Run times are single-precision readings widened; their float text reads back exactly.
  row += (r.ran ? exact_number(static_cast<float>(r.run_time)) : "") + ",";
  if (!s.backtracking) return row + ",,,,";
  const double total = r.walk_times.sum();
  row += std::to_string(static_cast<long long>(r.cycles)) + "," +
         std::to_string(r.walk_times.size()) + "," + exact_number(total) + ",";
  if (r.walk_times.empty()) return row + ",";
  const std::vector<RepeatedValues::Run>& runs = r.walk_times.runs();
  const auto [lo, hi] = std::minmax_element(
      runs.begin(), runs.end(),
      [](const RepeatedValues::Run& a, const RepeatedValues::Run& b) { return a.value < b.value; });
  return row + exact_number(static_cast<float>(lo->value)) + "," +
         exact_number(static_cast<float>(hi->value));
}

RunOutputs::RunOutputs(const RunSetup& setup, const OutputOptions& options)
    : setup_(setup), options_(options) {
  // First, so that an error below clears the line before its message shows.
  if (options_.progress)
    progress_ = std::make_unique<Progress>(setup_.sources * options_.combinations - options_.resume_done);
  const bool sweep = options_.combinations > 1;
  if (sweep) run_prefix_ = run_columns(setup_) + ",";
  struct Output {
    const std::string& path;
    const char* what;
    File& file;
    std::string header;
  };
  const std::string prefix = sweep ? run_columns_header() + "," : "";
  Output outputs[] = {{options_.per_source, per_source_name, per_source_, per_source_header()},
                      {options_.values, values_name, values_, prefix + "source,vertex,value"},
                      {options_.walks, walks_name, walks_,
                       prefix + "source,target,hop,tail,head,time"}};
  // Every output is checked before any file is created or emptied; two
  // names for one file are refused as one name twice is.
  std::vector<std::unique_ptr<OutputTarget>> targets;
  std::vector<const std::string*> names;
  for (const Output& o : outputs) {
    targets.push_back(checked_target(o.path, o.what));
    if (o.path.empty()) continue;
    for (std::size_t i = 0; i + 1 < targets.size(); ++i)
      if (targets[i] != nullptr && same_target(*targets[i], *targets.back()))
        throw input_error(o.path, 0, std::string("the ") + o.what +
                                         " would overwrite the other output file");
    names.push_back(&o.path);
  }
  for (const Output& o : outputs) {
    if (o.path.empty()) continue;
    std::vector<const std::string*> others;
    for (const std::string* other : names)
      if (other != &o.path) others.push_back(other);
    refuse_overwrite(o.path, o.what, setup_, others);
  }
  std::unique_ptr<OutputTarget> per_vertex_target;
  if (!options_.per_vertex.empty()) {
    per_vertex_target = checked_target(options_.per_vertex, "per-vertex file");
    const OutputTarget* t = per_vertex_target.get();
    for (const std::unique_ptr<OutputTarget>& other : targets)
      if (other != nullptr && same_target(*other, *t))
        throw input_error(options_.per_vertex, 0, "the per-vertex file would overwrite the other output file");
    refuse_overwrite(options_.per_vertex, "per-vertex file", setup_, names);
  }
  for (Output& o : outputs) {
    if (o.path.empty()) continue;
    if (options_.resume && &o.file == &per_source_) {
      o.file.reset(continue_rows(o.path, options_.resume_bytes));
      continue;
    }
    o.file.reset(create(o.path, o.what));
    put(o.file.get(), o.header + "\n", o.path, o.what);
  }
  if (per_vertex_target)
    per_vertex_ = std::make_unique<PerVertexFile>(*per_vertex_target, setup_.original_V);
}

ReachTally* RunOutputs::per_vertex_tally() { return per_vertex_ ? &per_vertex_->tally() : nullptr; }

void RunOutputs::begin_combination(const RunSetup& setup) {
  setup_ = setup;
  if (options_.combinations > 1) run_prefix_ = run_columns(setup_) + ",";
}

RunOutputs::~RunOutputs() = default;

void RunOutputs::source_done(std::size_t index, const SourceResult& r,
                             const std::vector<long long>& values, const std::string& walk_rows) {
  ++done_;
  if (per_source_)
    put(per_source_.get(), per_source_row(setup_, index, r) + "\n", options_.per_source, per_source_name);
  if (values_) {
    buffer_.clear();
    for (int v = 0; v < setup_.original_V; ++v) {
      buffer_ += run_prefix_;
      append_int(buffer_, r.source);
      buffer_ += ',';
      append_int(buffer_, v);
      buffer_ += ',';
      const long long x = values[static_cast<std::size_t>(v)];
      if (!is_unreached(x)) append_int(buffer_, x);
      buffer_ += '\n';
    }
    put(values_.get(), buffer_, options_.values, values_name);
  }
  if (walks_) write_walk_rows(walk_rows);
  if (progress_) progress_->update(done_);
}

void RunOutputs::walk_rows(std::string& rows) {
  if (walks_) write_walk_rows(rows);
  rows.clear();
}

void RunOutputs::write_walk_rows(const std::string& rows) {
  if (run_prefix_.empty()) {
    put(walks_.get(), rows, options_.walks, walks_name);
    return;
  }
  buffer_.clear();
  for (std::size_t begin = 0; begin < rows.size();) {
    const std::size_t end = rows.find('\n', begin) + 1;
    buffer_ += run_prefix_;
    buffer_.append(rows, begin, end - begin);
    begin = end;
  }
  put(walks_.get(), buffer_, options_.walks, walks_name);
}

void RunOutputs::finish() {
  close(per_source_, options_.per_source, per_source_name);
  close(values_, options_.values, values_name);
  close(walks_, options_.walks, walks_name);
  if (per_vertex_) per_vertex_->finish();
  if (progress_) progress_->finish();
  progress_.reset();
}
