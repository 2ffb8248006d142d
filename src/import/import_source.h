// The byte stream of a data set to import: a file or standard input, plain
// or compressed (gzip, bzip2, xz), or one member of a zip or tar archive.
// libarchive does the decompression and the archive reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct archive;
class RawInput;

class ImportSource {
 public:
  // `path` "-" reads standard input. `member` names the file to read inside
  // an archive; empty when the input must hold a single file. Throws Error.
  ImportSource(const std::string& path, const std::string& member);
  ~ImportSource();
  ImportSource(const ImportSource&) = delete;
  ImportSource& operator=(const ImportSource&) = delete;

  // The next block of decompressed text; false at the end. Throws Error on
  // corrupt data, and at the end when the archive holds further files that
  // no --member chose between.
  bool next_block(const char*& data, std::size_t& size);

  // After the end of a member chosen by its file name: true when a member
  // whose whole path is the name came later, which wins; the source is then
  // at the start of that member, and the text read so far must be dropped.
  // Throws Error when the input cannot be read again (a pipe).
  bool restart_at_exact_member();

  // Called when the text read so far was bad: throws the Error that
  // explains it better, if there is one: the integrity error of damaged
  // compressed data, or an archive of further files that no --member chose
  // between.
  void explain_bad_text();

  // The name for messages: the path, or "<stdin>".
  const std::string& name() const { return name_; }
  // Bytes consumed from the file itself (compressed bytes) so far.
  std::uint64_t bytes_read() const;
  // Size of the file, 0 when unknown (a pipe).
  std::uint64_t file_size() const { return file_size_; }

 private:
  void open_archive();
  void open_member();
  void release();
  std::vector<std::string> other_files();
  void reject_several_files(const std::vector<std::string>& others) const;
  void check_other_matches(const std::vector<std::string>& others);
  [[noreturn]] void fail(const std::string& what) const;
  [[noreturn]] void fail_reading() const;

  std::string name_;
  std::string member_;
  archive* archive_ = nullptr;
  int fd_ = -1;
  std::uint64_t file_size_ = 0;
  bool is_archive_ = false;  // zip or tar, as opposed to a single stream
  bool at_end_ = false;
  bool members_checked_ = false;
  std::string entry_;  // the archive member being read
  bool exact_member_ = false;   // entry_ is --member itself, not only its file name
  std::string restart_at_;      // the member that wins over entry_
  std::unique_ptr<RawInput> raw_;
};

// Whether to show the progress line: only on a terminal and only for a
// large input, known by its size or, from a pipe, by the bytes read so far.
bool progress_wanted(bool stderr_is_terminal, std::uint64_t file_size, std::uint64_t bytes_read);

// 6543210 as "6,543,210".
std::string with_thousands(long long n);

// "123.4 MB read (45 %), 6,543,210 lines, 6,500,000 edges"; without the
// percentage when the size is unknown (0).
std::string progress_text(std::uint64_t bytes, std::uint64_t size, long long lines,
                          long long edges);
