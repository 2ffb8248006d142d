#include "import/import_source.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "util/error.h"

namespace {
constexpr std::size_t block_size = 1 << 20;
constexpr std::uint64_t large_input = 64ull << 20;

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

}  // namespace

ImportSource::ImportSource(const std::string& path, const std::string& member)
    : name_(path == "-" ? "<stdin>" : path), member_(member) {
  if (path == "-") {
    fd_ = 0;
  } else {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw input_error(name_, 0, std::string("cannot open: ") + std::strerror(errno));
  }
  struct stat st {};
  if (fstat(fd_, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      if (fd_ != 0) ::close(fd_);
      fd_ = -1;
      throw input_error(name_, 0, std::string("cannot open: ") + std::strerror(EISDIR));
    }
    if (S_ISREG(st.st_mode)) file_size_ = static_cast<std::uint64_t>(st.st_size);
  }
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
  archive_read_support_filter_gzip(archive_);
  archive_read_support_filter_bzip2(archive_);
  archive_read_support_filter_xz(archive_);
  archive_read_support_filter_lzma(archive_);
  archive_read_support_format_zip(archive_);
  archive_read_support_format_tar(archive_);
  archive_read_support_format_empty(archive_);
  // Anything else is read as it is: plain text.
  archive_read_support_format_raw(archive_);
  if (archive_read_open_fd(archive_, fd_, block_size) != ARCHIVE_OK)
    fail(std::string("cannot read: ") + archive_error_string(archive_));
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

// Moves to the text to read: the one stream of a plain or compressed file,
// or the chosen (or only) regular file of an archive.
void ImportSource::open_member() {
  archive_entry* entry = nullptr;
  std::vector<std::string> seen;
  for (;;) {
    const int r = archive_read_next_header(archive_, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) fail(std::string("cannot read: ") + archive_error_string(archive_));
    const int format = archive_format(archive_);
    is_archive_ = (format & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP ||
                  (format & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
    if (!is_archive_) {
      if (!member_.empty()) fail("--member " + member_ + ": the input is not a zip or tar archive");
      return;
    }
    if (!is_regular_file(entry)) continue;
    const std::string path = archive_entry_pathname(entry);
    if (member_.empty() || member_matches(path, member_)) {
      entry_ = path;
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
  std::string list;
  for (const std::string& s : seen) list += (list.empty() ? "" : ", ") + s;
  if (member_.empty()) fail("the archive holds no file");
  fail("the archive holds no file " + member_ + (list.empty() ? "" : " (it holds " + list + ")"));
}

// The regular files after the one read, to the end of the archive.
std::vector<std::string> ImportSource::other_files() {
  members_checked_ = true;
  std::vector<std::string> names;
  archive_entry* entry = nullptr;
  for (;;) {
    const int r = archive_read_next_header(archive_, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) fail(std::string("cannot read: ") + archive_error_string(archive_));
    if (is_regular_file(entry)) names.push_back(archive_entry_pathname(entry));
  }
  return names;
}

// Reading the first of several files silently would hide that the choice
// was ambiguous.
void ImportSource::reject_several_files(const std::vector<std::string>& others) const {
  if (others.empty()) return;
  std::string list = entry_;
  for (const std::string& s : others) list += ", " + s;
  fail("the archive holds " + std::to_string(others.size() + 1) + " files (" + list +
       "); choose one with --member");
}

void ImportSource::reject_if_ambiguous() {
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
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) fail(std::string("cannot read: ") + archive_error_string(archive_));
    if (size == 0) continue;
    data = static_cast<const char*>(buffer);
    return true;
  }
  at_end_ = true;
  if (is_archive_ && member_.empty()) reject_several_files(other_files());
  return false;
}

std::uint64_t ImportSource::bytes_read() const {
  const la_int64_t n = archive_filter_bytes(archive_, -1);
  return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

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
