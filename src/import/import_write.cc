#include "import/import_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "util/error.h"

namespace {
// Temporary files to remove when a signal ends the run.
constexpr int max_temps = 4;
char temp_paths[max_temps][PATH_MAX];
volatile std::sig_atomic_t temp_used[max_temps];

extern "C" void remove_temps_and_die(int sig) {
  for (int i = 0; i < max_temps; ++i)
    if (temp_used[i]) unlink(temp_paths[i]);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

int register_temp(const std::string& path) {
  static bool handlers = false;
  if (!handlers) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(sig, remove_temps_and_die);
    handlers = true;
  }
  for (int i = 0; i < max_temps; ++i) {
    if (temp_used[i] || path.size() >= PATH_MAX) continue;
    std::memcpy(temp_paths[i], path.c_str(), path.size() + 1);
    temp_used[i] = 1;
    return i;
  }
  return -1;
}

void unregister_temp(int slot) {
  if (slot >= 0) temp_used[slot] = 0;
}

mode_t creation_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Collects text and writes it in large blocks.
class Writer {
 public:
  explicit Writer(OutputFile& out) : out_(out), buffer_(1 << 20) {}
  ~Writer() = default;

  void number(std::int64_t x) {
    if (pos_ + 24 > buffer_.size()) flush();
    pos_ = static_cast<std::size_t>(put_number(buffer_.data() + pos_, x) - buffer_.data());
  }
  // Room for `n` more bytes, written through the pointer and then finished
  // with done().
  char* room(std::size_t n) {
    if (pos_ + n > buffer_.size()) flush();
    return buffer_.data() + pos_;
  }
  void done(const char* end) { pos_ = static_cast<std::size_t>(end - buffer_.data()); }

  static char* put_number(char* p, std::int64_t x) {
    static const char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::uint64_t m = x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
    if (x < 0) *p++ = '-';
    // Digits written from the end straight into place.
    int n = 1;
    for (std::uint64_t rest = m; rest >= 10; rest /= 10) ++n;
    char* d = p + n;
    while (m >= 100) {
      const std::size_t k = static_cast<std::size_t>(m % 100) * 2;
      m /= 100;
      *--d = pairs[k + 1];
      *--d = pairs[k];
    }
    if (m >= 10) {
      *--d = pairs[m * 2 + 1];
      *--d = pairs[m * 2];
    } else {
      *--d = static_cast<char>('0' + m);
    }
    return p + n;
  }
  void put(char c) {
    if (pos_ == buffer_.size()) flush();
    buffer_[pos_++] = c;
  }
  void text(const std::string& s) {
    for (char c : s) put(c);
  }
  void flush() {
    const char* p = buffer_.data();
    std::size_t left = pos_;
    while (left > 0) {
      const ssize_t n = ::write(out_.fd(), p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw input_error(out_.name(), 0, std::string("cannot write: ") + std::strerror(errno));
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    pos_ = 0;
  }

 private:
  OutputFile& out_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
};

void write_edge(Writer& w, std::int32_t u, std::int32_t v, std::int64_t t, std::int32_t weight) {
  char* p = w.room(4 * 21);
  p = Writer::put_number(p, u);
  *p++ = ' ';
  p = Writer::put_number(p, v);
  *p++ = ' ';
  p = Writer::put_number(p, t);
  *p++ = ' ';
  p = Writer::put_number(p, weight);
  *p++ = '\n';
  w.done(p);
}
}  // namespace

OutputFile::OutputFile(const std::string& path)
    : path_(path), name_(path == "-" ? "<stdout>" : path) {
  if (path == "-") {
    fd_ = 1;
    return;
  }
  std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> text(pattern.begin(), pattern.end());
  text.push_back('\0');
  fd_ = mkstemp(text.data());
  if (fd_ < 0) throw input_error(name_, 0, std::string("cannot create: ") + std::strerror(errno));
  temp_ = text.data();
  slot_ = register_temp(temp_);
  // mkstemp makes the file private; the result gets the usual mode.
  fchmod(fd_, creation_mode());
}

OutputFile::~OutputFile() {
  if (temp_.empty()) return;
  if (fd_ >= 0) ::close(fd_);
  unlink(temp_.c_str());
  unregister_temp(slot_);
}

void OutputFile::commit() {
  if (temp_.empty()) return;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0)
    throw input_error(name_, 0, std::string("cannot write: ") + std::strerror(errno));
  if (std::rename(temp_.c_str(), path_.c_str()) != 0)
    throw input_error(name_, 0, std::string("cannot write: ") + std::strerror(errno));
  temp_.clear();
  unregister_temp(slot_);
}

void write_edge_list(const EdgeImporter& edges, OutputFile& out) {
  Writer w(out);
  w.number(edges.vertex_count());
  w.put(' ');
  w.number(edges.edge_count());
  w.put(' ');
  w.number(edges.vertex_count());
  w.put('\n');
  for_each_edge_in_time_order(edges, [&w](std::int32_t u, std::int32_t v, std::int64_t t,
                                           std::int32_t weight) { write_edge(w, u, v, t, weight); });
  w.flush();
}

void write_id_map(const EdgeImporter& edges, OutputFile& out) {
  Writer w(out);
  for (std::int64_t id = 0; id < edges.vertex_count(); ++id) {
    w.number(id);
    w.put(' ');
    w.text(edges.ids().original(id));
    w.put('\n');
  }
  w.flush();
}
