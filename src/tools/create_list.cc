// Writes a file of randomly drawn sources for an edge file, one per line, in
// the format that --sourcefile reads back.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tools/lindrak.h"
#include "tools/source_draws.h"
#include "util/error.h"
#include "io/header.h"
#include "io/scanner.h"
#include "util/output_file.h"

namespace {
// The list's name replaces this many leading characters of the edge file's name.
constexpr std::size_t dropped_characters = 9;

EdgeListHeader read_header(const std::string& edge_path, HeaderUse use) {
  Scanner in(edge_path, "edge file");
  return read_edge_list_header(in, use);
}

// Writes `amount` sources drawn with rand() % n, or `drawn` when it is
// given, to `target` by the rule of every output (util/output_file.h): a
// regular file holds a whole list or its previous content, whatever
// happens: an error, a signal, another run writing the same list at the
// same time. A cut list would be read back as a valid, shorter one.
void write_whole(const OutputTarget& target, int amount, int n, const std::vector<int>* drawn) {
  constexpr std::size_t chunk = 1 << 16;
  OutputFile out(target, "source list");
  std::string text;
  for (int i = 0; i < amount; ++i) {
    text += std::to_string(drawn != nullptr ? (*drawn)[static_cast<std::size_t>(i)] : std::rand() % n);
    text += '\n';
    if (text.size() >= chunk) {
      out.write(text.data(), text.size());
      text.clear();
    }
  }
  out.write(text.data(), text.size());
  put_all_in_place({&out});
}
}  // namespace

namespace {

// The historic name: "source_<amount>." and the edge file's name without its
// first dropped_characters characters, beside the edge file.
std::string list_name_beside(const std::string& edge_path, int amount) {
  std::vector<char> writable(edge_path.begin(), edge_path.end());
  writable.push_back('\0');
  char* const filePath = writable.data();
  // The list goes beside the edge file: every component but the last, each
  // followed by "/", with runs of "/" read as one. An absolute path keeps its
  // leading "/" so the list does not land below the working directory.
  std::string path = filePath[0] == '/' ? "/" : "";
  std::string s;
  bool first = true;
  for (char* part = std::strtok(filePath, "/"); part != nullptr; part = std::strtok(nullptr, "/")) {
    if (!first) path += s + "/";
    s = part;
    first = false;
  }
  if (s.size() < dropped_characters)
    throw input_error(edge_path, 0,
                      "file name '" + s + "' is shorter than " +
                          std::to_string(dropped_characters) +
                          " characters; the source list's name drops its first " +
                          std::to_string(dropped_characters));
  return path + "source_" + std::to_string(amount) + "." + s.substr(dropped_characters);
}

}  // namespace

std::string create_list(const std::string& edge_path, int amount, const SourceDraw& draw,
                        const std::string& output) {
  // The historic draws need only the vertex count; the others draw among
  // the input vertices, which the whole header names.
  const EdgeListHeader header =
      read_header(edge_path, draw.historic() ? HeaderUse::source_list : HeaderUse::graph);
  std::vector<int> drawn;
  if (!draw.historic()) drawn = draw_sources(amount, header.original_V, draw);
  const std::string name = output.empty() ? list_name_beside(edge_path, amount) : output;
  const OutputTarget target = resolve_output(name, "source list");
  // An edge file named like its own list, or linked to from it, would be
  // replaced by it.
  if (is_input_file(target, edge_path))
    throw input_error(name, 0, "the source list would overwrite the edge file");
  write_whole(target, amount, header.V, draw.historic() ? nullptr : &drawn);
  return name;
}
