// lindrak-import: converts a published temporal network (SNAP, KONECT,
// SocioPatterns, csv; plain or compressed) into lindrak's edge-list format.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <chrono>
#include <cxxopts.hpp>
#include <iostream>
#include <memory>
#include <string>

#include "tools/program.h"
#include "util/error.h"
#include "import/import_parse.h"
#include "import/import_source.h"
#include "import/import_summary.h"
#include "import/import_write.h"
#include "util/output_file.h"

namespace {

const char* const usage_text =
    "usage: lindrak-import [options] INPUT\n"
    "\n"
    "Converts a temporal edge list into lindrak's edge-list format: the header\n"
    "'V E V', then one 'u v t w' line per edge, sorted by time (equal times keep\n"
    "their input order). Vertices are renumbered 0 to V-1 in order of first\n"
    "appearance; their ids in the input may be any tokens.\n"
    "\n"
    "INPUT is a file or - for standard input: plain text, gzip, bzip2, xz, or a\n"
    "zip or tar archive. Lines starting with # or % and blank lines are skipped.\n"
    "\n"
    "  -o, --output FILE     write to FILE (default: standard output)\n"
    "  --format NAME         snap: u v t [w]  (the default)\n"
    "                        konect: u v w t\n"
    "                        sociopatterns: t i j\n"
    "                        csv: u,v,t[,w] split at --delimiter\n"
    "  --columns LIST        the role of each column: u, v, t, w, or _ to skip,\n"
    "                        e.g. u,v,_,t; overrides the format's order\n"
    "  --delimiter C         the csv field delimiter (default ','; 'tab' for a tab)\n"
    "  --header              skip the first line that is not a comment\n"
    "  --member NAME         the file to read in a zip or tar archive\n"
    "  --idmap FILE          write 'new_id original_id' for every vertex to FILE\n"
    "  --symmetric           write every non-loop edge in both directions\n"
    "  --weights file|one    weights from the w column (default), or all 1\n"
    "  --rebase-time         subtract the smallest time from every time\n"
    "  --float-times MODE    error (default), floor or round non-integer times\n"
    "  --quiet               no progress line and no summary on standard error\n"
    "  -h, --help            print this text\n"
    "\n"
    "At the end a summary goes to standard error (vertices, edges, distinct times,\n"
    "time and weight range, self-loops, repeated edges), with warnings where the\n"
    "times lie before 0 or the columns look swapped.\n";

cxxopts::Options build_options() {
  cxxopts::Options options("lindrak-import", "");
  options.add_options()
      ("input", "", cxxopts::value<std::string>())
      ("o,output", "", cxxopts::value<std::string>()->default_value("-"))
      ("format", "", cxxopts::value<std::string>()->default_value("snap"))
      ("columns", "", cxxopts::value<std::string>())
      ("delimiter", "", cxxopts::value<std::string>())
      ("header", "", cxxopts::value<bool>()->default_value("false"))
      ("member", "", cxxopts::value<std::string>())
      ("idmap", "", cxxopts::value<std::string>())
      ("symmetric", "", cxxopts::value<bool>()->default_value("false"))
      ("weights", "", cxxopts::value<std::string>()->default_value("file"))
      ("rebase-time", "", cxxopts::value<bool>()->default_value("false"))
      ("float-times", "", cxxopts::value<std::string>()->default_value("error"))
      ("quiet", "", cxxopts::value<bool>()->default_value("false"))
      ("h,help", "", cxxopts::value<bool>()->default_value("false"));
  options.parse_positional({"input"});
  return options;
}

char delimiter_named(const std::string& text) {
  if (text == "tab" || text == "\\t") return '\t';
  if (text == "space") return ' ';
  if (text.size() != 1 || text == "\"" || text == "\n" || text == "\r")
    throw command_line_error("--delimiter '" + text + "' is not one character");
  return text[0];
}

ImportFormat format_from(const cxxopts::ParseResult& args) {
  const std::string name = args["format"].as<std::string>();
  ImportFormat f = format_named(name);
  if (args.count("columns") > 0) set_columns(f, args["columns"].as<std::string>());
  if (args.count("delimiter") > 0) {
    if (!f.csv) throw command_line_error("--delimiter needs --format csv");
    f.delimiter = delimiter_named(args["delimiter"].as<std::string>());
  }
  f.header_line = args["header"].as<bool>();
  f.symmetric = args["symmetric"].as<bool>();
  f.rebase_time = args["rebase-time"].as<bool>();
  const std::string weights = args["weights"].as<std::string>();
  if (weights != "file" && weights != "one")
    throw command_line_error("--weights '" + weights + "' (file or one)");
  f.weights_one = weights == "one";
  const std::string floats = args["float-times"].as<std::string>();
  if (floats == "floor") f.float_times = FloatTimes::floor;
  else if (floats == "round") f.float_times = FloatTimes::round;
  else if (floats != "error")
    throw command_line_error("--float-times '" + floats + "' (error, floor or round)");
  return f;
}

// The line on standard error that shows how far the reading is, rewritten
// in place; erased at the end, so nothing stays behind on the terminal.
class Progress {
 public:
  Progress(const ImportSource& in, bool quiet) : in_(in), terminal_(!quiet && isatty(2) == 1) {}
  ~Progress() {
    if (shown_) std::cerr << "\r\033[K" << std::flush;
  }
  void update(const EdgeImporter& edges) {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    next_ = now + std::chrono::milliseconds(250);
    if (!progress_wanted(terminal_, in_.file_size(), in_.bytes_read())) return;
    std::cerr << "\rlindrak-import: "
              << progress_text(in_.bytes_read(), in_.file_size(), edges.lines(), edges.edge_count())
              << "\033[K" << std::flush;
    shown_ = true;
  }

 private:
  const ImportSource& in_;
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point next_{};
};

// Feeds the whole input to the importer, a progress line on a terminal.
void read_all(ImportSource& in, EdgeImporter& edges, bool quiet) {
  Progress progress(in, quiet);
  const char* data = nullptr;
  std::size_t size = 0;
  try {
    while (in.next_block(data, size)) {
      edges.feed(data, size);
      progress.update(edges);
    }
    edges.finish();
  } catch (const Error&) {
    in.explain_bad_text();
    throw;
  }
}

// Where the edge list and the id map go, both decided and created before
// the input is read, so that a destination that cannot be written fails at
// once; neither replaces its old file until both are complete.
struct Outputs {
  std::unique_ptr<OutputFile> edges;
  std::unique_ptr<OutputFile> ids;  // null without --idmap
};

void refuse_empty_name(const cxxopts::ParseResult& args, const char* option) {
  if (args.count(option) > 0 && args[option].as<std::string>().empty())
    throw command_line_error(std::string("--") + option + ": the file name is empty");
}

// The input is read whole before the outputs take their names, so an output
// naming the input would replace the data it came from; an output that
// standard output also writes would be mixed with what goes there.
void refuse_clash(const OutputTarget& t, const std::string& input, const char* what) {
  if (input != "-" && is_input_file(t, input))
    throw command_line_error(std::string(what) + " '" + t.path + "' is the input file");
  if (is_standard_output_file(t))
    throw command_line_error(std::string(what) + " '" + t.path + "' is the file standard output goes to");
}

Outputs open_outputs(const std::string& input, const std::string& output, const std::string& idmap) {
  // A closed standard output would take the first file opened (as the
  // product's descriptor) or lose the edge list.
  if (output == "-" && fcntl(1, F_GETFD) < 0)
    throw input_error("", 0, std::string("standard output: ") + std::strerror(EBADF));
  std::unique_ptr<OutputTarget> edges_target;
  if (output != "-") {
    edges_target = std::make_unique<OutputTarget>(resolve_output(output, "the edge list"));
    refuse_clash(*edges_target, input, "the output");
  }
  std::unique_ptr<OutputTarget> ids_target;
  if (!idmap.empty()) {
    ids_target = std::make_unique<OutputTarget>(resolve_output(idmap, "the id map"));
    refuse_clash(*ids_target, input, "--idmap");
    if (edges_target != nullptr && same_target(*edges_target, *ids_target))
      throw command_line_error("--idmap and the output are the same file");
  }
  Outputs out;
  out.edges = edges_target != nullptr ? std::make_unique<OutputFile>(*edges_target, "the edge list")
                                      : OutputFile::standard_output();
  if (ids_target != nullptr) out.ids = std::make_unique<OutputFile>(*ids_target, "the id map");
  return out;
}

int run(int argc, char** argv) {
  cxxopts::Options options = build_options();
  const cxxopts::ParseResult args = options.parse(argc, argv);
  if (args["help"].as<bool>()) {
    std::cout << usage_text;
    return 0;
  }
  if (!args.unmatched().empty())
    throw command_line_error("one input only, but also '" + args.unmatched().front() + "'");
  if (args.count("input") == 0)
    throw command_line_error("no input file (- reads standard input); see --help");
  refuse_empty_name(args, "output");
  refuse_empty_name(args, "idmap");
  const ImportFormat format = format_from(args);
  const std::string output = args["output"].as<std::string>();
  const std::string idmap = args.count("idmap") > 0 ? args["idmap"].as<std::string>() : "";
  const std::string input = args["input"].as<std::string>();
  const bool quiet = args["quiet"].as<bool>();

  ImportSource in(input,
                  args.count("member") > 0 ? args["member"].as<std::string>() : "");
  Outputs out = open_outputs(input, output, idmap);

  std::unique_ptr<EdgeImporter> read;
  do {
    read = std::make_unique<EdgeImporter>(format, in.name(), out.ids != nullptr);
    read_all(in, *read, quiet);
  } while (in.restart_at_exact_member());
  const EdgeImporter& edges = *read;
  const std::vector<std::uint64_t> order = edges.time_order();
  write_edge_list(edges, order, *out.edges);
  std::vector<OutputFile*> files{out.edges.get()};
  if (out.ids != nullptr) {
    write_id_map(edges, *out.ids);
    files.push_back(out.ids.get());
  }
  put_all_in_place(files);
  const ImportSummary summary = summarize(edges, order);
  for (const std::string& w : import_warnings(summary, edges))
    std::cerr << "lindrak-import: warning: " << w << "\n";
  if (!quiet) std::cerr << "lindrak-import: " << summary_text(summary) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return run_program("lindrak-import", argc, argv, run); }
