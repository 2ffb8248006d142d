// Helpers shared by the tests: temporary files, running the lindrak binary,
// and masking the run-time fields of a run report line.
#pragma once

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace testutil {

// Writes `content` to a fresh file in this test's temporary folder.
std::string write_file(const std::string& name, const std::string& content);
std::string read_file(const std::string& path);
// A folder of its own for the running test, created empty.
std::string temp_dir();

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs build/lindrak with `args` in `workdir` (default: the test's folder).
RunResult run_lindrak(const std::vector<std::string>& args, const std::string& workdir = "");
// Runs any program the same way, standard output and error captured;
// standard input from `stdin_path` when one is given.
RunResult run_program(const std::string& binary, const std::vector<std::string>& args,
                      const std::string& workdir = "", const std::string& stdin_path = "");

// Where a run's standard output goes, for the tests of failing writes.
enum class Stdout {
  file,               // a file of the test's folder, read back into `out`
  dev_full,           // /dev/full: every write fails with ENOSPC
  closed,             // no descriptor 1 at all
  closed_pipe,        // a pipe whose reading end is closed, SIGPIPE ignored
  closed_pipe_signal, // the same with SIGPIPE at its default: the run dies
  file_limit,         // the file, cut by RLIMIT_FSIZE after `limit` bytes
};

struct RunOptions {
  std::string binary = LINDRAK_BIN;
  Stdout stdout_to = Stdout::file;
  long limit = 0;  // bytes, for Stdout::file_limit
  std::string workdir;
};

// Runs options.binary (lindrak unless set) like run_lindrak, standard output
// sent elsewhere (fork and exec).
RunResult run_lindrak_with(const std::vector<std::string>& args, const RunOptions& options);

// A run left going in the background, for the tests that stop or race it.
struct Started {
  int pid = -1;
  std::string out_path, err_path;
};
Started start_lindrak(const std::vector<std::string>& args, const std::string& workdir,
                      const std::string& tag);
// The same for any program; its captures are .stdout.<tag> and .stderr.<tag>
// (.stdout and .stderr for an empty tag) in the test's folder.
Started start_program(const std::string& binary, const std::vector<std::string>& args,
                      const std::string& workdir, const std::string& tag,
                      const std::string& stdin_path = "");
// True, with `r` filled in, once the run has ended; never blocks.
bool finished(const Started& run, RunResult& r);
// Waits for the run's end; a run killed by signal s has status 128 + s.
RunResult finish(const Started& run);

// Splits a line at commas (the trailing empty fields included).
std::vector<std::string> split_fields(const std::string& line);
// Replaces the read-in time, the run-time statistics and the rebuild-time
// statistics of a report line with "T", so the line can be compared whole.
std::string mask_times(const std::string& report_line);

std::vector<std::string> lines(const std::string& text);
// The lines of standard output, the report lines (those that begin with
// `report_prefix`, the edge file's name and a comma) with mask_times.
std::vector<std::string> masked_lines(const std::string& out, const std::string& report_prefix = "g.txt,");

// One row of a --walks file: source,target,hop,tail,head,time.
struct WalkRow {
  int source, target, hop, tail, head, time;
};
// The rows of a walks file's text after its header line, which goes to
// `header` when one is given.
std::vector<WalkRow> read_walk_rows(const std::string& csv, std::string* header = nullptr);

// The integer in environment variable `name`, or `fallback` when it is not
// set: how many graphs, and from which seed, a long randomised suite runs.
int env_int(const char* name, int fallback);

// Prints a test-table row by its name, so that a parameterised test names
// its case instead of dumping the row's bytes. A file brings it into the
// rows' namespace with `using testutil::operator<<;`.
template <typename Row>
auto operator<<(std::ostream& os, const Row& row) -> decltype(std::string(row.name), os) {
  return os << row.name;
}

// Captures what the code under test writes to std::cout while it lives.
class CoutCapture {
 public:
  CoutCapture() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~CoutCapture() { std::cout.rdbuf(old_); }
  std::string text() const { return buffer_.str(); }

 private:
  std::stringstream buffer_;
  std::streambuf* old_;
};

}  // namespace testutil
