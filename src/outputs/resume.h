// Continuing an interrupted run (--resume FILE): the per-source file it left
// holds a row for every source it finished, in source order, each flushed
// whole, so its complete rows name where to start again. The resumed run
// appends the other sources' rows to it, and the file is then that of one
// uninterrupted run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outputs/run_outputs.h"

struct ResumePoint {
  std::vector<SourceResult> done;  // the finished sources, from their rows
  std::uint64_t rows_end = 0;      // bytes of the file up to the last complete row
};

// Reads `path`, written by a run of the same experiment (`setup`) over the
// same source list: every complete row must agree with this run in the
// columns that describe it, its index and its source. A last line without
// its line end (a write cut short) is not counted. Throws Error otherwise.
ResumePoint read_resume_point(const std::string& path, const RunSetup& setup, const std::vector<int>& sources);
