#include "util/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "util/error.h"

namespace {
// As many links as the kernel follows itself (MAXSYMLINKS).
constexpr int max_links = 40;

// Temporary files a fatal signal removes before the process dies.
constexpr int max_temps = 8;
char temp_paths[max_temps][PATH_MAX];
volatile std::sig_atomic_t temp_used[max_temps];
const int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

extern "C" void remove_temps_and_die(int sig) {
  for (int i = 0; i < max_temps; ++i)
    if (temp_used[i]) unlink(temp_paths[i]);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = remove_temps_and_die;
  sigemptyset(&action.sa_mask);
  for (int sig : fatal_signals) {
    struct sigaction previous {};
    sigaction(sig, nullptr, &previous);
    // A signal the caller ignores stays ignored.
    if (previous.sa_handler != SIG_IGN) sigaction(sig, &action, nullptr);
  }
}

int register_temp(const std::string& path) {
  install_handlers();
  for (int i = 0; i < max_temps; ++i) {
    if (temp_used[i] || path.size() >= PATH_MAX) continue;
    std::memcpy(temp_paths[i], path.c_str(), path.size() + 1);
    temp_used[i] = 1;
    return i;
  }
  return -1;
}

void unregister_temp(int& slot) {
  if (slot >= 0) temp_used[slot] = 0;
  slot = -1;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t creation_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

[[noreturn]] void refuse(const std::string& path, const std::string& what, const std::string& why) {
  throw input_error(path, 0, "cannot create " + what + ": " + why);
}

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISBLK(mode)) return "it is a block device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file, a character device or a FIFO";
}

}  // namespace

int clear_of_standard_descriptors(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

OutputTarget resolve_output(const std::string& path, const std::string& what) {
  OutputTarget t;
  t.path = path;
  if (path.empty()) refuse(path, what, "the file name is empty");
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) refuse(path, what, std::strerror(errno));
      // A new file: its identity is its folder's and its name.
      struct stat folder {};
      if (stat(folder_of(at).c_str(), &folder) != 0) refuse(path, what, std::strerror(errno));
      if (!S_ISDIR(folder.st_mode)) refuse(path, what, std::strerror(ENOTDIR));
      t.resolved = at;
      t.dev = folder.st_dev;
      t.ino = folder.st_ino;
      t.name = name_of(at);
      return t;
    }
    if (S_ISLNK(st.st_mode)) {
      if (links == max_links) refuse(path, what, std::strerror(ELOOP));
      char target[PATH_MAX];
      const ssize_t n = readlink(at.c_str(), target, sizeof target - 1);
      if (n < 0) refuse(path, what, std::strerror(errno));
      const std::string next(target, static_cast<std::size_t>(n));
      at = next[0] == '/' ? next : folder_of(at) + "/" + next;
      continue;
    }
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))
      refuse(path, what, kind_of(st.st_mode));
    t.resolved = at;
    t.exists = true;
    t.regular = S_ISREG(st.st_mode);
    t.mode = st.st_mode & 07777;
    t.dev = st.st_dev;
    t.ino = st.st_ino;
    return t;
  }
}

bool same_target(const OutputTarget& a, const OutputTarget& b) {
  if (a.exists != b.exists || a.dev != b.dev || a.ino != b.ino) return false;
  if (!a.exists) return a.name == b.name;
  struct stat st {};
  return !(stat(a.resolved.c_str(), &st) == 0 && S_ISCHR(st.st_mode));
}

bool is_standard_output_file(const OutputTarget& t) {
  struct stat st {};
  return t.exists && t.regular && fstat(1, &st) == 0 && S_ISREG(st.st_mode) &&
         st.st_dev == t.dev && st.st_ino == t.ino;
}

bool is_input_file(const OutputTarget& t, const std::string& input) {
  struct stat st {};
  return t.exists && !input.empty() && stat(input.c_str(), &st) == 0 && st.st_dev == t.dev &&
         st.st_ino == t.ino;
}

OutputFile::OutputFile(const OutputTarget& target, const std::string& what)
    : target_(target), what_(what) {
  if (target_.exists && !target_.regular) {
    fd_ = clear_of_standard_descriptors(::open(target_.resolved.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (fd_ < 0) fail("cannot write ", errno);
    return;
  }
  std::string pattern = folder_of(target_.resolved) + "/." + name_of(target_.resolved) + ".tmp-XXXXXX";
  fd_ = clear_of_standard_descriptors(mkstemp(pattern.data()));
  if (fd_ < 0) fail("cannot create ", errno);
  temp_ = pattern;
  slot_ = register_temp(temp_);
  // mkstemp makes the file private: it gets the mode of the file it
  // replaces, or the usual mode of a new one.
  if (fchmod(fd_, target_.exists ? target_.mode : creation_mode()) != 0) fail("cannot create ", errno);
}

std::unique_ptr<OutputFile> OutputFile::standard_output() {
  std::unique_ptr<OutputFile> out(new OutputFile());
  out->target_.path = "standard output";
  out->fd_ = 1;
  return out;
}

OutputFile::~OutputFile() {
  if (fd_ > 2) ::close(fd_);
  if (temp_.empty()) return;
  unlink(temp_.c_str());
  unregister_temp(slot_);
}

void OutputFile::fail(const char* doing, int error) const {
  // As every tool reports a failed write to standard output.
  if (what_.empty()) throw input_error("", 0, target_.path + ": " + std::strerror(error));
  throw input_error(target_.path, 0, doing + what_ + ": " + std::strerror(error));
}

void OutputFile::write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write ", errno);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void OutputFile::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (fd <= 2) return;  // standard output stays open for the frame's check
  // A file replaced by rename must be on disk before the name moves to it.
  const bool synced = temp_.empty() || fsync(fd) == 0;
  const int error = errno;
  if (::close(fd) != 0) fail("cannot write ", errno);
  if (!synced) fail("cannot write ", error);
}

void OutputFile::put_in_place() {
  close();
  if (temp_.empty()) return;
  if (std::rename(temp_.c_str(), target_.resolved.c_str()) != 0) fail("cannot write ", errno);
  temp_.clear();
  unregister_temp(slot_);
}

void put_all_in_place(const std::vector<OutputFile*>& files) {
  for (OutputFile* f : files) f->close();
  for (OutputFile* f : files) f->put_in_place();
}
