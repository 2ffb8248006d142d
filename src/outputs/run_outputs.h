// What a run writes besides its report line, one source at a time: the
// per-source file, the values file and the progress line on standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "search/foremost_batch.h"
#include "search/workspace.h"

// What stays the same for all sources of a run. Every row of the per-source
// file repeats it, so that lindrak-merge can rebuild the report line.
struct RunSetup {
  std::string edge;       // the edge file as given
  std::string algo;       // the --algo text
  std::string node_file;  // the dwell-time file, empty without one
  std::string source_file;
  bool linear = false;
  int weights[6] = {};  // of the linear combination, in option order u..z
  int beta = 0;
  bool backtracking = false;
  int V = 0;
  int E = 0;
  int original_V = 0;
  int t_start = 0;
  int t_last = 0;
  std::size_t steps = 0;
  bool strict = false;  // --strict
  std::string from;     // --from and --until as given, empty without
  std::string until;
  float readin = 0.0F;
  std::size_t sources = 0;
};

struct OutputOptions {
  std::string per_source;  // file name, empty for none
  std::string values;      // file name, empty for none
  std::string walks;       // file name, empty for none
  std::string per_vertex;  // file name, empty for none
  // With --resume: the per-source file goes on from its first `resume_bytes`
  // bytes (its complete rows) instead of being created, and the progress
  // line counts the `resume_done` sources it holds as done.
  bool resume = false;
  std::uint64_t resume_bytes = 0;
  std::size_t resume_done = 0;
  bool progress = false;
  // Runs of the sweep, one after another; with more than one, the values and
  // walks files begin each row with the run's columns (run_columns).
  std::size_t combinations = 1;
};

class Progress;
class PerVertexFile;

class RunOutputs {
 public:
  // Creates the files and writes their headers; throws Error when it cannot.
  RunOutputs(const RunSetup& setup, const OutputOptions& options);
  ~RunOutputs();
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  // The next run of a sweep begins: its rows carry `setup`.
  void begin_combination(const RunSetup& setup);
  // The source at `index` of the run's list is done, walks included; `values`
  // holds its value of every vertex, `walk_rows` its walks file rows.
  void source_done(std::size_t index, const SourceResult& r,
                   const std::vector<long long>& values, const std::string& walk_rows = "");
  // Rows of the walks file of the source being run, ahead of its
  // source_done(); `rows` is left empty.
  void walk_rows(std::string& rows);
  // Closes the files and clears the progress line.
  void finish();
  // The tally the per-vertex file is written from, or none without one.
  ReachTally* per_vertex_tally();

 private:
  RunSetup setup_;
  OutputOptions options_;
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // Closed without a check when a run ends in an error: its rows stay.
  using File = std::unique_ptr<std::FILE, Closer>;
  std::unique_ptr<Progress> progress_;
  File per_source_;
  File values_;
  std::unique_ptr<PerVertexFile> per_vertex_;
  File walks_;
  std::string buffer_;
  std::string run_prefix_;  // run_columns and a comma in a sweep, else empty
  void write_walk_rows(const std::string& rows);
  std::size_t done_ = 0;
};

// The columns that tell the runs of a sweep apart, and their values for a
// run: criterion, the six weights (empty but with --linear), beta, node_file.
std::string run_columns_header();
std::string run_columns(const RunSetup& setup);

// The per-source file's columns and one row of it, without the line end.
std::string per_source_header();
std::string per_source_row(const RunSetup& setup, std::size_t index, const SourceResult& r);

// Shortest text that reads back as the same number.
std::string exact_number(float x);
std::string exact_number(double x);
