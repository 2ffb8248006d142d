// The one rule for every file a tool writes. A path is followed through its
// symbolic links to the file they lead to (the links stay). A regular file,
// or one that does not exist yet, is written to a temporary file beside it
// that is renamed over it once complete, keeping the old file's mode; a
// character device or a FIFO is written straight through; anything else (a
// folder, a block device, a socket) is refused. Two outputs that are one
// file, or an output that is the file standard output goes to, are refused
// before anything is written.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

// Where an output's path leads, decided before anything is written.
struct OutputTarget {
  std::string path;      // as given, for messages
  std::string resolved;  // the path at the end of its symbolic links
  bool exists = false;
  bool regular = false;  // replaced by rename; otherwise written straight through
  mode_t mode = 0;       // of an existing regular file
  // The file's identity, or for one that does not exist yet, its folder's
  // with its name in `name`.
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;
};

// Follows `path` and checks that it may be written; `what` names the file
// in messages ("source list"). Throws Error (bad input) naming the path.
OutputTarget resolve_output(const std::string& path, const std::string& what);

// True when writing both would write one file (character devices such as
// /dev/null aside, which any number of outputs may share).
bool same_target(const OutputTarget& a, const OutputTarget& b);
// True when the target is the regular file standard output writes to.
bool is_standard_output_file(const OutputTarget& t);
// True when the target is the existing file at `input` (a file the run reads).
bool is_input_file(const OutputTarget& t, const std::string& input);

// Moves an open descriptor above 0, 1 and 2 (closing the old one), so that
// a file opened while a standard descriptor is closed does not take its
// number and receive what is written there. Returns -1 with errno set.
int clear_of_standard_descriptors(int fd);

class OutputFile {
 public:
  // Opens the target: a temporary file beside a regular (or new) one, the
  // file itself otherwise. Its descriptor is never 0, 1 or 2, so a closed
  // standard descriptor cannot make it the target of another stream.
  // Throws Error.
  OutputFile(const OutputTarget& target, const std::string& what);
  // Standard output itself, written straight through, for a tool whose
  // product goes there by default.
  static std::unique_ptr<OutputFile> standard_output();
  ~OutputFile();  // removes the temporary file unless it was put in place
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return target_.path; }
  // Writes all of it; throws Error "cannot write <what>: <reason>".
  void write(const char* data, std::size_t size);
  // Flushes to disk and closes; throws Error. The temporary file stays.
  void close();
  // Renames the closed temporary file over the target.
  void put_in_place();

 private:
  OutputFile() = default;
  [[noreturn]] void fail(const char* doing, int error) const;

  OutputTarget target_;
  std::string what_;
  std::string temp_;  // empty when written straight through
  int fd_ = -1;
  int slot_ = -1;  // in the table of files a fatal signal removes
};

// Closes every file, then puts every one in place: no output replaces its
// old file unless all of them are complete. Throws Error.
void put_all_in_place(const std::vector<OutputFile*>& files);
