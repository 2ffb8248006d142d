// The per-vertex file (--per-vertex FILE): for every input vertex, how many
// of the run's sources reach it and the least, mean and greatest of its
// values over those sources, from a tally the sources add to as they finish
// (no table of every source's values is kept).
#pragma once

#include <memory>
#include <string>

#include "search/foremost_batch.h"
#include "util/output_file.h"

class PerVertexFile {
 public:
  // Opens the file for `vertices` input vertices, by the rule of every
  // output (written beside a regular file and put in place when complete,
  // so an interrupted run leaves the old file); throws Error when it cannot.
  PerVertexFile(const OutputTarget& target, int vertices);
  PerVertexFile(const PerVertexFile&) = delete;
  PerVertexFile& operator=(const PerVertexFile&) = delete;

  // The tally the run's sources add to, one entry per input vertex.
  ReachTally& tally() { return tally_; }
  // Writes the header and a row per input vertex, and puts the file in place.
  void finish();

 private:
  OutputFile file_;
  ReachTally tally_;
};

// The file's header and one row (vertex, sources, min, mean, max; the last
// three empty where no source reaches the vertex), without the line end.
std::string per_vertex_header();
std::string per_vertex_row(const ReachTally& tally, std::size_t v);
