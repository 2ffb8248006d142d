// lindrak-import: converts a published temporal network (SNAP, KONECT,
// SocioPatterns, csv; plain or compressed) into lindrak's edge-list format.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "tools/options.h"
#include "tools/program.h"
#include "util/error.h"
#include "import/import_parse.h"
#include "import/import_source.h"
#include "import/import_summary.h"
#include "import/import_write.h"
#include "util/output_file.h"

namespace {

// Every option, once: the parser and the help's list come from it.
const std::vector<OptionSpec>& option_table() {
  static const std::vector<OptionSpec> table = {
      {"output", 'o', OptionValue::text, "-", "FILE", "write to FILE; - is standard output"},
      {"format", 0, OptionValue::text, "snap", "NAME",
       "snap, konect, sociopatterns or csv (below)"},
      {"columns", 0, OptionValue::text, nullptr, "LIST",
       "each column's role: u, v, t, w or _ to skip, e.g. u,v,_,t"},
      {"delimiter", 0, OptionValue::text, nullptr, "C", "the csv delimiter (',' unless given; 'tab' for a tab)"},
      {"header", 0, OptionValue::flag, nullptr, nullptr, "skip the first line that is not a comment"},
      {"member", 0, OptionValue::text, nullptr, "NAME", "the file to read in a zip or tar archive"},
      {"idmap", 0, OptionValue::text, nullptr, "FILE", "write 'new_id original_id' for every vertex"},
      {"symmetric", 0, OptionValue::flag, nullptr, nullptr, "write every non-loop edge in both directions"},
      {"weights", 0, OptionValue::text, "file", "file|one", "weights from the w column, or all 1"},
      {"rebase-time", 0, OptionValue::flag, nullptr, nullptr, "subtract the smallest time from every time"},
      {"float-times", 0, OptionValue::text, "error", "MODE", "error, floor or round non-integer times"},
      {"quiet", 0, OptionValue::flag, nullptr, nullptr, "no progress line and no summary"},
      {"help", 'h', OptionValue::flag, nullptr, nullptr, "print this text"},
      {"input", 0, OptionValue::text_list, nullptr, "INPUT", "the input (the word that is no option)"},
  };
  return table;
}

std::string usage_text() {
  std::vector<OptionSpec> listed = option_table();
  listed.pop_back();  // the input is the usage line's INPUT
  return "usage: lindrak-import [options] INPUT\n"
         "\n"
         "Converts a temporal edge list into lindrak's edge-list format: the header\n"
         "'V E V', then one 'u v t w' line per edge, sorted by time (equal times keep\n"
         "their input order). Vertices are renumbered 0 to V-1 in order of first\n"
         "appearance; their ids in the input may be any tokens.\n"
         "\n"
         "INPUT is a file or - for standard input: plain text, gzip, bzip2, xz, zstd,\n"
         "lz4, or a zip or tar archive. Lines starting with # or % and blank lines are\n"
         "skipped; a line may hold at most 1 MiB.\n"
         "\n" +
         option_list(listed) +
         "\n"
         "Formats: snap u v t [w], konect u v w t, sociopatterns t i j (fields split at\n"
         "runs of blanks); csv u,v,t[,w] split at --delimiter, fields may be quoted.\n"
         "\n"
         "At the end a summary goes to standard error (vertices, edges, distinct times,\n"
         "time and weight range, self-loops, repeated edges), with warnings where the\n"
         "times lie before 0 or the columns look swapped.\n";
}

char delimiter_named(const std::string& text) {
  if (text == "tab" || text == "\\t") return '\t';
  if (text == "space") return ' ';
  if (text.size() != 1 || text == "\"" || text == "\n" || text == "\r")
    throw command_line_error("--delimiter '" + text + "' is not one character");
  return text[0];
}

ImportFormat format_from(const ParsedOptions& args) {
  const std::string name = args.text("format");
  ImportFormat f = format_named(name);
  if (args.given("columns")) set_columns(f, args.text("columns"));
  if (args.given("delimiter")) {
    if (!f.csv) throw command_line_error("--delimiter needs --format csv");
    f.delimiter = delimiter_named(args.text("delimiter"));
  }
  f.header_line = args.flag("header");
  f.symmetric = args.flag("symmetric");
  f.rebase_time = args.flag("rebase-time");
  const std::string weights = args.text("weights");
  if (weights != "file" && weights != "one")
    throw command_line_error("--weights '" + weights + "' (file or one)");
  f.weights_one = weights == "one";
  const std::string floats = args.text("float-times");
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

void refuse_empty_name(const ParsedOptions& args, const char* option) {
  if (args.given(option) && args.text(option).empty())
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
  OptionRules rules;
  rules.positional = {"input"};
  const ParsedOptions args = parse_options("lindrak-import", option_table(), rules, argc, argv);
  if (args.flag("help")) {
    std::cout << usage_text();
    return 0;
  }
  const std::vector<std::string> inputs = args.texts("input");
  if (inputs.size() > 1) throw command_line_error("one input only, but also '" + inputs[1] + "'");
  if (inputs.empty()) throw command_line_error("no input file (- reads standard input); see --help");
  refuse_empty_name(args, "output");
  refuse_empty_name(args, "idmap");
  const ImportFormat format = format_from(args);
  const std::string output = args.text("output");
  const std::string idmap = args.given("idmap") ? args.text("idmap") : "";
  const std::string input = inputs[0];
  const bool quiet = args.flag("quiet");

  ImportSource in(input,
                  args.given("member") ? args.text("member") : "");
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
