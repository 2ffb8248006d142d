// The per-vertex file (--per-vertex FILE): for every input vertex, how many
// of the run's sources reach it and the least, mean and greatest of its
// values over those sources, from a tally the sources add to as they finish
// (no table of every source's values is kept).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "search/foremost_batch.h"

class PerVertexFile {
 public:
  // Creates the file and writes its header, for `vertices` input vertices;
  // throws Error when it cannot.
  PerVertexFile(const std::string& path, int vertices);
  ~PerVertexFile();
  PerVertexFile(const PerVertexFile&) = delete;
  PerVertexFile& operator=(const PerVertexFile&) = delete;

  // The tally the run's sources add to, one entry per input vertex.
  ReachTally& tally() { return tally_; }
  // Writes a row per input vertex and closes the file.
  void finish();

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  ReachTally tally_;
};

// The file's header and one row (vertex, sources, min, mean, max; the last
// three empty where no source reaches the vertex), without the line end.
std::string per_vertex_header();
std::string per_vertex_row(const ReachTally& tally, std::size_t v);
