// lindrak-merge: joins the files of runs over parts of one source list into
// what one run over the whole list would have written. Each part is one run,
// or a sweep of runs over the same sources; the per-source files give the
// report lines, one per run, and the values files are joined into one.
#pragma once

#include <string>
#include <vector>

#include "outputs/report.h"

struct MergeRequest {
  // Per-source and values files (told apart by their header), each kind in
  // the order of the source list.
  std::vector<std::string> files;
  // Where the values files are joined; empty when none is given.
  std::string values_out;
};

struct MergeResult {
  // One per run, in the order of the runs in the files (a sweep's order).
  std::vector<RunReport> reports;
  // Doubts that do not stop the merge, without the program's prefix.
  std::vector<std::string> warnings;
};

// Throws Error: bad input when a file cannot be read or the files are not
// parts of one run or sweep; a bad command line when values files come
// without values_out or the other way round, or values_out names an input.
// The values file is put in place only when everything merged.
MergeResult merge_files(const MergeRequest& request);
