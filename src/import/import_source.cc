#include "import/import_source.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "import/raw_input.h"
#include "util/error.h"

namespace {
constexpr std::uint64_t large_input = 64ull << 20;
// Member names in a message: the first few, then a count.
constexpr std::size_t names_shown = 5;
constexpr std::size_t name_bytes_shown = 200;

bool is_regular_file(archive_entry* entry) {
  const char* path = archive_entry_pathname(entry);
  return archive_entry_filetype(entry) == AE_IFREG && path != nullptr && *path != '\0';
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A member matches by its full path in the archive, or by its file name
// (KONECT's tar files put everything in a folder).
bool member_matches(const std::string& path, const std::string& wanted) {
  return path == wanted || base_name(path) == wanted;
}

// A name from the archive as a message shows it: control bytes escaped,
// so that a hostile archive cannot drive the terminal, and cut when long.
std::string printable(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size() && i < name_bytes_shown; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7f || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return name.size() > name_bytes_shown ? out + "..." : out;
}

// "a, b, c" or "a, b, c, d, e and 99,995 more".
std::string name_list(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < names_shown; ++i)
    list += (i == 0 ? "" : ", ") + printable(names[i]);
  if (names.size() > names_shown) list += " and " + with_thousands(static_cast<long long>(names.size() - names_shown)) + " more";
  return list;
}

RawInput& raw_of(void* client) { return *static_cast<RawInput*>(client); }

extern "C" la_ssize_t read_raw(archive* a, void* client, const void** block) {
  const long n = raw_of(client).read(block);
  if (n < 0) archive_set_error(a, EIO, "%s", raw_of(client).error().c_str());
  return n;
}

extern "C" la_int64_t seek_raw(archive*, void* client, la_int64_t offset, int whence) {
  return raw_of(client).seek(offset, whence);
}
}  // namespace

ImportSource::ImportSource(const std::string& path, const std::string& member)
    : name_(path == "-" ? "<stdin>" : path), member_(member) {
  if (path == "-") {
    fd_ = 0;
  } else {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw input_error(name_, 0, std::string("cannot open: ") + std::strerror(errno));
  }
  bool seekable = false;
  struct stat st {};
  if (fstat(fd_, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      if (fd_ != 0) ::close(fd_);
      fd_ = -1;
      throw input_error(name_, 0, std::string("cannot open: ") + std::strerror(EISDIR));
    }
    if (S_ISREG(st.st_mode)) file_size_ = static_cast<std::uint64_t>(st.st_size);
    seekable = S_ISREG(st.st_mode);
  }
  raw_ = std::make_unique<RawInput>(fd_, seekable);
  // A constructor that throws runs no destructor: release by hand then.
  try {
    open_archive();
  } catch (...) {
    release();
    throw;
  }
}

void ImportSource::open_archive() {
  archive_ = archive_read_new();
  // gzip is inflated (and checked) by RawInput; what it holds may be a tar.
  archive_read_support_filter_bzip2(archive_);
  archive_read_support_filter_xz(archive_);
  archive_read_support_filter_lzma(archive_);
  archive_read_support_filter_zstd(archive_);
  archive_read_support_filter_lz4(archive_);
  archive_read_support_format_zip(archive_);
  archive_read_support_format_tar(archive_);
  archive_read_support_format_empty(archive_);
  // Anything else is read as it is: plain text.
  archive_read_support_format_raw(archive_);
  archive_read_set_callback_data(archive_, raw_.get());
  archive_read_set_read_callback(archive_, read_raw);
  archive_read_set_seek_callback(archive_, seek_raw);
  if (archive_read_open1(archive_) != ARCHIVE_OK) fail_reading();
  open_member();
}

ImportSource::~ImportSource() { release(); }

void ImportSource::release() {
  if (archive_ != nullptr) archive_read_free(archive_);
  archive_ = nullptr;
  if (fd_ > 0) ::close(fd_);
  fd_ = -1;
}

void ImportSource::fail(const std::string& what) const { throw input_error(name_, 0, what); }

// libarchive may report a fatal error without a message, or, while it
// guesses the format, lose the reading's own.
void ImportSource::fail_reading() const {
  if (!raw_->error().empty()) fail("cannot read: " + raw_->error());
  const char* reason = archive_error_string(archive_);
  fail(std::string("cannot read: ") + (reason != nullptr ? reason : "damaged or truncated data"));
}

// Moves to the text to read: the one stream of a plain or compressed file,
// or the chosen (or only) regular file of an archive.
void ImportSource::open_member() {
  archive_entry* entry = nullptr;
  std::vector<std::string> seen;
  for (;;) {
    const int r = archive_read_next_header(archive_, &entry);
    if (r == ARCHIVE_EOF && raw_->error().empty()) break;
    if (r < ARCHIVE_WARN || r == ARCHIVE_EOF) fail_reading();
    const int format = archive_format(archive_);
    is_archive_ = (format & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP ||
                  (format & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
    if (!is_archive_) {
      if (!member_.empty()) fail("--member " + member_ + ": the input is not a zip or tar archive");
      return;
    }
    if (!is_regular_file(entry)) continue;
    const std::string path = archive_entry_pathname(entry);
    const bool wanted = restart_at_.empty() ? member_.empty() || member_matches(path, member_)
                                            : path == restart_at_;
    if (wanted) {
      entry_ = path;
      exact_member_ = path == member_;
      return;
    }
    seen.push_back(path);
  }
  if (!is_archive_) {
    // An empty input: no text at all.
    at_end_ = true;
    if (!member_.empty()) fail("--member " + member_ + ": the input is not a zip or tar archive");
    return;
  }
  if (member_.empty()) fail("the archive holds no file");
  fail("the archive holds no file " + printable(member_) +
       (seen.empty() ? "" : " (it holds " + name_list(seen) + ")"));
}

// The regular files after the one read, to the end of the archive.
std::vector<std::string> ImportSource::other_files() {
  members_checked_ = true;
  std::vector<std::string> names;
  archive_entry* entry = nullptr;
  for (;;) {
    const int r = archive_read_next_header(archive_, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) fail_reading();
    if (is_regular_file(entry)) names.push_back(archive_entry_pathname(entry));
  }
  return names;
}

// Reading the first of several files silently would hide that the choice
// was ambiguous.
void ImportSource::reject_several_files(const std::vector<std::string>& others) const {
  if (others.empty()) return;
  std::vector<std::string> all{entry_};
  all.insert(all.end(), others.begin(), others.end());
  fail("the archive holds " + with_thousands(static_cast<long long>(all.size())) + " files (" +
       name_list(all) + "); choose one with --member");
}

// --member NAME read a file named NAME in some folder: a member whose path
// is NAME itself wins; a second one in another folder makes it ambiguous.
void ImportSource::check_other_matches(const std::vector<std::string>& others) {
  if (exact_member_ || !restart_at_.empty()) return;
  std::vector<std::string> by_name{entry_};
  for (const std::string& path : others) {
    if (path == member_) {
      if (!raw_->rewind())
        fail("--member " + printable(member_) + ": " + printable(entry_) +
             " matched by its file name, but the member " + printable(member_) +
             " itself comes later, and the input cannot be read again; give it as a file");
      restart_at_ = path;
      return;
    }
    if (member_matches(path, member_)) by_name.push_back(path);
  }
  if (by_name.size() > 1)
    fail("--member " + printable(member_) + " matches " + name_list(by_name) +
         "; give the member's whole path");
}

bool ImportSource::restart_at_exact_member() {
  if (restart_at_.empty() || archive_ == nullptr || entry_ == restart_at_) return false;
  archive_read_free(archive_);
  archive_ = nullptr;
  at_end_ = members_checked_ = false;
  open_archive();
  return true;
}

void ImportSource::explain_bad_text() {
  // Damaged compressed data shows first as bad text; its integrity error (a
  // CRC, a cut stream) comes at the member's end and names the real fault,
  // as a second file in the archive names the wrong choice.
  const bool checked = raw_->is_gzip() || is_archive_ || archive_filter_count(archive_) > 1;
  const char* data = nullptr;
  std::size_t size = 0;
  while (checked && next_block(data, size)) {
  }
  if (!is_archive_ || !member_.empty() || members_checked_) return;
  std::vector<std::string> others;
  try {
    others = other_files();
  } catch (const Error&) {
    return;  // a damaged archive: the error about the text stands
  }
  reject_several_files(others);
}

bool ImportSource::next_block(const char*& data, std::size_t& size) {
  if (at_end_) return false;
  for (;;) {
    const void* buffer = nullptr;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(archive_, &buffer, &size, &offset);
    if (r == ARCHIVE_EOF && raw_->error().empty()) break;
    // A zip member's bad CRC comes as a warning: its text is wrong all the same.
    if (r < ARCHIVE_OK || r == ARCHIVE_EOF) fail_reading();
    if (size == 0) continue;
    data = static_cast<const char*>(buffer);
    return true;
  }
  at_end_ = true;
  if (!is_archive_ || members_checked_) return false;
  const std::vector<std::string> others = other_files();
  if (member_.empty()) reject_several_files(others);
  else check_other_matches(others);
  return false;
}

std::uint64_t ImportSource::bytes_read() const { return raw_->bytes_read(); }

std::string with_thousands(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

bool progress_wanted(bool stderr_is_terminal, std::uint64_t file_size, std::uint64_t bytes_read) {
  return stderr_is_terminal && (file_size >= large_input || bytes_read >= large_input);
}

std::string progress_text(std::uint64_t bytes, std::uint64_t size, long long lines,
                          long long edges) {
  char mb[64];
  std::snprintf(mb, sizeof mb, "%.1f MB read", static_cast<double>(bytes) / 1e6);
  std::string text = mb;
  if (size > 0) {
    const std::uint64_t pct = bytes >= size ? 100 : bytes * 100 / size;
    text += " (" + std::to_string(pct) + " %)";
  }
  return text + ", " + with_thousands(lines) + " lines, " + with_thousands(edges) + " edges";
}
