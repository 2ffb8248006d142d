// lindrak-merge: joins the per-source files of runs over parts of one source
// list into the report line of one run over all of them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "outputs/report.h"

// The report line's content from the per-source files, in the given order.
// Throws Error when a file cannot be read or the files are not parts of one
// experiment.
RunReport merge_per_source_files(const std::vector<std::string>& paths);

// Returns the process exit status; errors are printed on standard error.