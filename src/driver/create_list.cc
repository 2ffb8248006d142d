// Writes a file of randomly drawn sources for an edge file, one per line, in
// the format that --sourcefile reads back.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "driver/driver.h"
#include "graph/error.h"
#include "graph/header.h"
#include "graph/scanner.h"

namespace {
// The list's name replaces this many leading characters of the edge file's name.
constexpr std::size_t dropped_characters = 9;

int read_vertex_count(const std::string& edge_path) {
  Scanner in(edge_path, "edge file");
  return read_edge_list_header(in, HeaderUse::source_list).V;
}
}  // namespace

void create_list(char* filePath, int amount) {
  const std::string edge_path = filePath;
  const int n = read_vertex_count(edge_path);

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

  const std::string name =
      path + "source_" + std::to_string(amount) + "." + s.substr(dropped_characters);
  // An edge file named like its own list would be emptied by "w+".
  struct stat edge_stat {}, list_stat {};
  if (stat(edge_path.c_str(), &edge_stat) == 0 && stat(name.c_str(), &list_stat) == 0 &&
      edge_stat.st_dev == list_stat.st_dev && edge_stat.st_ino == list_stat.st_ino)
    throw input_error(name, 0, "the source list would overwrite the edge file");
  std::FILE* out = std::fopen(name.c_str(), "w+");
  if (out == nullptr)
    throw input_error(name, 0, std::string("cannot create source list: ") + std::strerror(errno));
  bool written = true;
  for (int i = 0; i < amount && written; ++i)
    written = std::fprintf(out, "%d\n", std::rand() % n) > 0;
  const int saved_errno = errno;
  if (std::fclose(out) != 0 || !written) {
    // A cut-off list would be read back as a valid, shorter one.
    std::remove(name.c_str());
    throw input_error(name, 0,
                      std::string("cannot write source list: ") +
                          std::strerror(written ? errno : saved_errno));
  }
}
