#include "common/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "common/os_error.h"

namespace kelt {
namespace {

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

}  // namespace

Expected<size_t> read_whole_file_into(int folder_fd, const char* path, std::string& buffer) {
  // O_NONBLOCK: opening a pipe must not wait for a writer. The descriptor is then checked, not the
  // path, so nothing can be swapped in between.
  const int fd = ::openat(folder_fd, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  const FileCloser closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(os_error_text(errno));
  if (S_ISDIR(st.st_mode)) return fail(os_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return fail(kNotRegularFile);
  if (static_cast<uint64_t>(st.st_size) > kMaxReadBytes) return fail(kFileTooLarge);
  // Some file systems (FUSE, network) honour O_NONBLOCK on regular files too, so reads go back to
  // blocking; no other status flag was set, so 0 clears just that one.
  if (::fcntl(fd, F_SETFL, 0) != 0) return fail(os_error_text(errno));

  const size_t expected = static_cast<size_t>(st.st_size);
  // One byte of room past the size seen, so a file read whole needs a single read.
  if (buffer.size() <= expected) buffer.resize(expected + 1);
  size_t length = 0;
  for (;;) {
    if (length == buffer.size()) {
      // The file grew while being read, or says it is empty as /proc files do: go on, up to the limit.
      if (length > kMaxReadBytes) return fail(kFileTooLarge);
      buffer.resize(std::min(std::max(buffer.size() * 2, size_t{64} << 10), kMaxReadBytes + 1));
    }
    const size_t room = buffer.size() - length;
    const ssize_t n = ::read(fd, buffer.data() + length, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    length += static_cast<size_t>(n);
    // A regular file reads short only at its end: no extra read to see zero once the size is reached.
    // Files that say they are empty (/proc, /sys) read short anywhere, so they go on to zero.
    if (n == 0 || (expected > 0 && length >= expected && static_cast<size_t>(n) < room)) break;
  }
  if (length > kMaxReadBytes) return fail(kFileTooLarge);
  return length;
}

Expected<std::string> read_whole_file(const std::string& path) {
  if (contains_nul(path)) return fail(os_error_text(EINVAL));
  std::string bytes;
  KELT_TRY(length, read_whole_file_into(AT_FDCWD, path.c_str(), bytes));
  bytes.resize(length);
  return bytes;
}

}  // namespace kelt
