/*
 * Writes the content to a hidden temporary file, syncs and closes it, and only then renames it
 * over the target. A failure before the rename succeeds removes the temporary file and leaves the
 * target as it was.
 */
#include "config/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/os_error.h"

namespace kelt {
namespace {

// A write may take fewer bytes than asked: if 4 of 10 are taken, the loop goes on with the other
// 6. An interrupted call is repeated.
bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

Expected<void> write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  // It sits in the target's folder because rename cannot cross file systems. mkostemp replaces the
  // X's in this string, giving the name used later.
  std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  auto abandon = [&](std::string message) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(std::move(message));
  };
  if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) return abandon(os_error_text(errno));
  if (!write_all(fd, content)) return abandon(os_error_text(errno));
  // Without this, a crash after the rename could leave the new name on incomplete content.
  if (::fsync(fd) != 0) return abandon(os_error_text(errno));
  if (::close(fd) != 0) {
    // Saved before unlink, which may change errno.
    const std::string message = os_error_text(errno);
    ::unlink(temp.c_str());
    return fail(message);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string message = os_error_text(errno);
    ::unlink(temp.c_str());
    return fail(message);
  }
  // The rename itself reaches the disk with the folder's entry.
  if (const int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace kelt
