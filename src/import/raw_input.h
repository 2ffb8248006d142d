// The bytes of an input file as libarchive reads them: the file's own, or,
// for a gzip file, its text inflated here. libarchive's gzip filter reads
// past a cut trailer and never compares the CRC and length each gzip member
// ends with, so a damaged download would pass for a shorter or different
// edge list; zlib checks both.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class RawInput {
 public:
  // Reads `fd` (not owned); `seekable` for a regular file.
  RawInput(int fd, bool seekable);
  ~RawInput();
  RawInput(const RawInput&) = delete;
  RawInput& operator=(const RawInput&) = delete;

  // The next block at `block`: its size, 0 at the end, -1 with error() set.
  long read(const void** block);
  // Moves in a plain file (libarchive's seek callback); -1 when it cannot.
  std::int64_t seek(std::int64_t offset, int whence);
  // Starts over from the first byte (a plain or gzip file that is seekable).
  bool rewind();

  bool is_gzip() const { return gzip_; }
  bool can_seek() const { return seekable_ && !gzip_; }
  const std::string& error() const { return error_; }
  // Bytes taken from the file itself (compressed bytes) so far.
  std::uint64_t bytes_read() const { return consumed_; }

 private:
  long fill();  // reads more of the file: bytes read, 0 at its end, -1 on error
  long inflate_block(const void** block);
  bool next_member();
  long failed(const std::string& what);

  int fd_;
  bool seekable_;
  bool started_ = false;
  bool gzip_ = false;
  bool member_done_ = false;
  bool inflating_ = false;  // z_ initialised
  // Not zeroed: a small input should not cost two megabytes of clearing.
  std::unique_ptr<unsigned char[]> in_, out_;
  z_stream z_{};
  std::string error_;
  std::uint64_t consumed_ = 0;
};
