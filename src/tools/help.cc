// The tool's own usage text: the historic text as it always was (scripts
// and users compare it), then every option from the one option table.
#include <iostream>

#include "tools/lindrak.h"
#include "tools/lindrak_options.h"
#include "tools/options.h"

namespace {
// The text as the user sees it, one entry per line, tabs included.
const char* const help_lines[] = {
    " h/help:",
    " \tPrint the usable flags.",
    " ",
    "\ta/algo:",
    "\t\tThis flag expects a string containing the name of the single optimality criteria. The default for input is \"foremost\"",
    "\t\tThe list of optimality criteria:",
    "\t\t\tforemost",
    "\t\t\tfastest",
    "\t\t\treverse",
    "\t\t\thopcount",
    "\t\t\tcheapest",
    "\tl/linear:",
    "\t\tIf flag is active, then optimal walks for a linear combination of the optimality criteria are computed.",
    "\t\tThe constants for the optimality criteria have to be set (default value 1).",
    "\t\t\t-u,foremost",
    "\t\t\t-v,reverse",
    "\t\t\t-w,fastest",
    "\t\t\t-x,weight",
    "\t\t\t-y,hopcount",
    "\t\t\t-z,waiting",
    "\t",
    "\te/edge:",
    "\t\tThe path to the file containing an edge list. All algorithms need a edge file to run.",
    " ",
    "The algorithm expects either a node file or a beta value. Otherwise we use a default beta value of MAX_INT.",
    "\tb/beta:",
    "\t\tInteger indicating the dwell time of all vertices of the input.",
    " ",
    "\tn/node:",
    "\t\tThe path to the file containing dwell times for all verticex",
    " ",
    "\tp/backtracking:",
    "\t\tIf flag active, we use backtracking. For each reached vertex, we compute a path to the source.",
    " ",
    "The algorithm expects either a file containing sources, a fixed source node or a number indicating the number of sources:",
    " f/sourcefile:",
    "\t\tThis flag expects a file afterwards which contains a list of sources.",
    " ",
    "\ts/source:",
    "\t\tThis flag expects a integer indicating a specific node of the input graph as source.",
    " ",
    " c/createList",
    " \tThis flag expects an integer as input and creates a list of sources for a given input file.",
    " ",
    "\tb/numsource:",
    "\t\tThis flag expects a integer indicating the number of sources for the algorithm. We randomly generate this many",
    "\t\tsources and run the algorithm on each of these.",
    " ",
    "print:",
    "Output all [opt] values after running through algorithm",
    "",
    "Output Format:",
    "filename",
    "algo n M avg_Degree t_start t_end |T| compression beta readintime",
    "#sources, visit_min, max, median, first, third, medium",
    "runtime_min, max, median, first, third, medium",
    "pathruntime_min, max, median, first, third, medium",
    "\t",
};
}  // namespace

void print_help() {
  for (const char* line : help_lines) std::cout << line << std::endl;
  std::cout << "All options:\n" << option_list(lindrak_options()) << std::flush;
}
