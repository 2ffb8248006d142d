// lindrak-merge: the report lines of one run (or sweep) over the sources of
// several parts' per-source files, and their values files joined.
#include <iostream>
#include <string>
#include <vector>

#include "outputs/merge.h"
#include "outputs/report.h"
#include "tools/options.h"
#include "tools/program.h"
#include "util/error.h"

namespace {

const std::vector<OptionSpec> merge_options = {
    {"header", 0, OptionValue::flag, nullptr, nullptr,
     "print the line naming the report's fields first"},
    {"values", 0, OptionValue::text, nullptr, "OUT",
     "join the values files among FILEs into OUT"},
    {"help", 'h', OptionValue::flag, nullptr, nullptr, "print this text"},
    {"files", 0, OptionValue::text_list, nullptr, "FILE", "per-source and values files"},
};

std::string usage() {
  std::vector<OptionSpec> shown(merge_options.begin(), merge_options.end() - 1);
  return "Usage: lindrak-merge [--header] [--values OUT] FILE...\n"
         "Prints the run report lines of one run over the sources of all FILEs, the\n"
         "per-source files (lindrak --per-source) of runs over parts of one source\n"
         "list, given in the order of the list; one line per run of a sweep, in the\n"
         "sweep's order. Values files (lindrak --values) among the FILEs, in the same\n"
         "order, are joined into OUT.\n" +
         option_list(shown);
}

int merge_main(int argc, char** argv) {
  OptionRules rules;
  rules.allow_unrecognised = true;
  rules.positional = {"files"};
  const ParsedOptions args = parse_options("lindrak-merge", merge_options, rules, argc, argv);
  if (args.flag("help")) {
    std::cout << usage();
    return 0;
  }
  if (!args.unrecognised().empty())
    throw command_line_error(describe_unrecognised(args.unrecognised().front()) + "\n" + usage());
  MergeRequest request;
  request.files = args.texts("files");
  if (args.given("values")) {
    request.values_out = args.text("values");
    if (request.values_out.empty()) throw command_line_error("--values needs a file name");
  }
  if (request.files.empty()) throw command_line_error("no per-source file given\n" + usage());
  const MergeResult merged = merge_files(request);
  for (const std::string& w : merged.warnings) std::cerr << "lindrak-merge: warning: " << w << "\n";
  for (std::size_t i = 0; i < merged.reports.size(); ++i) {
    if (i == 0 && args.flag("header")) std::cout << report_header(merged.reports[i].backtracking) << "\n";
    print_report(std::cout, merged.reports[i]);
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) { return run_program("lindrak-merge", argc, argv, merge_main); }
