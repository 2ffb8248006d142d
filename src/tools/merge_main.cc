// lindrak-merge: the report line of one run over the sources of several
// per-source files.
#include <iostream>
#include <string>
#include <vector>

#include "outputs/merge.h"
#include "tools/program.h"
#include "util/error.h"

namespace {

const char* const usage =
    "Usage: lindrak-merge FILE...\n"
    "Prints the run report line of one run over the sources of all FILEs, the\n"
    "per-source files (lindrak --per-source) of runs over parts of one source\n"
    "list, given in the order of the list.\n";

int merge_main(int argc, char** argv) {
  std::vector<std::string> paths;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (!options_end && (a == "-h" || a == "--help")) {
      std::cout << usage;
      return 0;
    }
    if (!options_end && a == "--") {
      options_end = true;
    } else if (!options_end && a.size() > 1 && a[0] == '-') {
      throw command_line_error("unknown option '" + a + "'\n" + usage);
    } else {
      paths.push_back(a);
    }
  }
  if (paths.empty()) throw command_line_error(std::string("no per-source file given\n") + usage);
  print_report(std::cout, merge_per_source_files(paths));
  return 0;
}
}  // namespace

int main(int argc, char** argv) { return run_program("lindrak-merge", argc, argv, merge_main); }
