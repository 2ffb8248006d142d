#include "import/raw_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr std::size_t block_size = 1 << 20;
// zlib's window size with 16 added: a gzip header and trailer, checked.
constexpr int gzip_window_bits = 15 + 16;
}  // namespace

RawInput::RawInput(int fd, bool seekable)
    : fd_(fd), seekable_(seekable), in_(new unsigned char[block_size]) {}

RawInput::~RawInput() {
  if (inflating_) inflateEnd(&z_);
}

long RawInput::failed(const std::string& what) {
  error_ = what;
  return -1;
}

long RawInput::fill() {
  for (;;) {
    const ssize_t n = ::read(fd_, in_.get(), block_size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(std::strerror(errno));
    consumed_ += static_cast<std::uint64_t>(n);
    z_.next_in = in_.get();
    z_.avail_in = static_cast<uInt>(n);
    return n;
  }
}

long RawInput::read(const void** block) {
  if (!started_) {
    started_ = true;
    const long n = fill();
    if (n <= 0) return n;
    gzip_ = n >= 2 && in_[0] == 0x1f && in_[1] == 0x8b;
    if (gzip_) {
      if (inflateInit2(&z_, gzip_window_bits) != Z_OK) return failed("cannot start gzip decompression");
      inflating_ = true;
      if (!out_) out_.reset(new unsigned char[block_size]);
    }
  }
  if (gzip_) return inflate_block(block);
  // A plain file: its bytes as they are, the first block read above.
  if (z_.avail_in == 0) {
    const long n = fill();
    if (n <= 0) return n;
  }
  *block = z_.next_in;
  const long n = static_cast<long>(z_.avail_in);
  z_.avail_in = 0;
  return n;
}

// After a member's trailer: another member follows (gzip files may be
// concatenated), or zero padding, or the end.
bool RawInput::next_member() {
  for (;;) {
    while (z_.avail_in > 0 && *z_.next_in == 0) {
      ++z_.next_in;
      --z_.avail_in;
    }
    if (z_.avail_in > 0) break;
    const long n = fill();
    if (n < 0) return false;
    if (n == 0) return true;  // the end: member_done_ stays set
  }
  if (*z_.next_in != 0x1f) {
    failed("data after the end of the gzip stream");
    return false;
  }
  inflateReset(&z_);
  member_done_ = false;
  return true;
}

long RawInput::inflate_block(const void** block) {
  for (;;) {
    if (member_done_) {
      if (!next_member()) return -1;
      if (member_done_) return 0;
    }
    if (z_.avail_in == 0) {
      const long n = fill();
      if (n < 0) return -1;
      if (n == 0) return failed("truncated gzip data");
    }
    z_.next_out = out_.get();
    z_.avail_out = static_cast<uInt>(block_size);
    const int r = inflate(&z_, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      member_done_ = true;
    } else if (r == Z_DATA_ERROR) {
      // zlib's reason: "incorrect data check" (the CRC), "incorrect length check", ...
      return failed(std::string("damaged gzip data: ") + (z_.msg != nullptr ? z_.msg : "invalid data"));
    } else if (r == Z_MEM_ERROR) {
      return failed("out of memory in gzip decompression");
    } else if (r != Z_OK && r != Z_BUF_ERROR) {
      return failed("damaged gzip data");
    }
    const std::size_t produced = block_size - z_.avail_out;
    if (produced > 0) {
      *block = out_.get();
      return static_cast<long>(produced);
    }
  }
}

std::int64_t RawInput::seek(std::int64_t offset, int whence) {
  if (!can_seek()) return -1;
  const off_t at = lseek(fd_, static_cast<off_t>(offset), whence);
  if (at < 0) return -1;
  z_.avail_in = 0;
  consumed_ = static_cast<std::uint64_t>(at);
  return at;
}

bool RawInput::rewind() {
  if (!seekable_ || lseek(fd_, 0, SEEK_SET) != 0) return false;
  if (inflating_) inflateEnd(&z_);
  inflating_ = false;
  z_ = z_stream{};
  started_ = gzip_ = member_done_ = false;
  consumed_ = 0;
  error_.clear();
  return true;
}
