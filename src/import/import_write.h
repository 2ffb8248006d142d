// Writing an import: the edge list and the id map, each to a temporary file
// beside its destination that is renamed over it only once it is complete,
// so a failed or interrupted run never leaves a partial file.
#pragma once

#include <string>

#include "import/import_parse.h"

class OutputFile {
 public:
  // "-" is standard output, written directly. Throws Error when the
  // temporary file cannot be created.
  explicit OutputFile(const std::string& path);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // Closes the file and renames it to its destination. Throws Error.
  void commit();

 private:
  std::string path_;
  std::string name_;  // for messages
  std::string temp_;  // empty for standard output
  int fd_ = -1;
  int slot_ = -1;  // in the table the signal handler cleans up
};

// Header "V E original_V", then "u v t w" lines in order of time.
void write_edge_list(const EdgeImporter& edges, OutputFile& out);
// One line per vertex: its number and its token in the input.
void write_id_map(const EdgeImporter& edges, OutputFile& out);
