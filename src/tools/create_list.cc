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

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/lindrak.h"
#include "tools/source_draws.h"
#include "util/error.h"
#include "io/header.h"
#include "io/scanner.h"

namespace {
// The list's name replaces this many leading characters of the edge file's name.
constexpr std::size_t dropped_characters = 9;

EdgeListHeader read_header(const std::string& edge_path, HeaderUse use) {
  Scanner in(edge_path, "edge file");
  return read_edge_list_header(in, use);
}

// The temporary list being written, for the signal handler to remove.
char pending_path[8192];
volatile sig_atomic_t pending = 0;
const int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void remove_pending_and_die(int sig) {
  if (pending) unlink(pending_path);
  signal(sig, SIG_DFL);
  raise(sig);
}

// While it lives, a signal that ends the process removes the temporary
// list first; afterwards the previous dispositions are back.
class RemoveOnSignal {
 public:
  explicit RemoveOnSignal(const std::string& path) {
    path.copy(pending_path, sizeof pending_path - 1);
    pending_path[std::min(path.size(), sizeof pending_path - 1)] = '\0';
    struct sigaction action {};
    action.sa_handler = remove_pending_and_die;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(fatal_signals); ++i) {
      sigaction(fatal_signals[i], nullptr, &previous_[i]);
      // A signal the caller ignores stays ignored.
      if (previous_[i].sa_handler != SIG_IGN) sigaction(fatal_signals[i], &action, nullptr);
    }
    pending = 1;
  }
  ~RemoveOnSignal() {
    disarm();
    for (std::size_t i = 0; i < std::size(fatal_signals); ++i)
      sigaction(fatal_signals[i], &previous_[i], nullptr);
  }
  // The file has been renamed: its temporary name may be another's now.
  void disarm() { pending = 0; }
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

 private:
  struct sigaction previous_[std::size(fatal_signals)] {};
};

mode_t creation_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes `amount` sources drawn with rand() % n, or `drawn` when it is
// given, to a temporary file beside `name` and renames it into place, so
// that `name` holds a whole list or its previous content, whatever
// happens: an error, a signal, another run writing the same list at the
// same time. A cut list would be read back as a valid, shorter one.
void write_whole(const std::string& name, std::string temp, int amount, int n,
                 const std::vector<int>* drawn) {
  const int fd = mkstemp(temp.data());
  if (fd < 0)
    throw input_error(name, 0, std::string("cannot create source list: ") + std::strerror(errno));
  RemoveOnSignal cleanup(temp);
  auto give_up = [&](const char* what, int error) {
    unlink(temp.c_str());
    throw input_error(name, 0, std::string(what) + std::strerror(error));
  };
  std::FILE* out = fdopen(fd, "w");
  if (out == nullptr) {
    const int error = errno;
    close(fd);
    give_up("cannot create source list: ", error);
  }
  bool written = fchmod(fd, creation_mode()) == 0;
  for (int i = 0; i < amount && written; ++i)
    written = std::fprintf(out, "%d\n", drawn != nullptr ? (*drawn)[static_cast<std::size_t>(i)]
                                                          : std::rand() % n) > 0;
  written = written && std::fflush(out) == 0 && fsync(fd) == 0;
  int error = errno;
  if (std::fclose(out) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) give_up("cannot write source list: ", error);
  if (std::rename(temp.c_str(), name.c_str()) != 0) give_up("cannot create source list: ", errno);
  cleanup.disarm();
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

// The folder part of `name` with its final "/", or "" for the working folder.
std::string folder_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? "" : name.substr(0, slash + 1);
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
  // An edge file named like its own list would be replaced by it. lstat:
  // the rename below replaces a symbolic link, never its target.
  struct stat edge_stat {}, list_stat {};
  if (lstat(edge_path.c_str(), &edge_stat) == 0 && lstat(name.c_str(), &list_stat) == 0 &&
      edge_stat.st_dev == list_stat.st_dev && edge_stat.st_ino == list_stat.st_ino)
    throw input_error(name, 0, "the source list would overwrite the edge file");
  write_whole(name, folder_of(name) + ".lindrak-list-XXXXXX", amount, header.V,
              draw.historic() ? nullptr : &drawn);
  return name;
}
