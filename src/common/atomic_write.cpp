#include "common/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "common/os_error.h"
#include "common/path_parts.h"

namespace kelt {
namespace {

constexpr int kMaxLinkHops = 40;  // the kernel's own limit before ELOOP

std::unexpected<std::string> os_failure(int error_number) { return fail(os_error_text(error_number)); }

bool is_folder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Returns 0 or the errno of the failed write.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Everything up to and including the last separator ("" for a bare name).
std::string folder_prefix(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a chain of symbolic links ends at; the path itself when it is not a link.
// A link to a missing file resolves to that missing file, which the write then creates.
Expected<std::string> resolve_links(std::string path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return os_failure(errno);
    if (static_cast<size_t>(n) == target.size()) return os_failure(ENAMETOOLONG);
    target.resize(static_cast<size_t>(n));
    path = target.starts_with('/') ? target : folder_prefix(path) + target;
  }
  return os_failure(ELOOP);
}

Expected<void> write_in_place(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return os_failure(errno);
  int error = write_all(fd, content);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error) return os_failure(error);
  return {};
}

// Creates a new empty file beside `real` with a name nobody else uses; -1 with errno set on failure.
int create_temporary_beside(const std::string& real, mode_t mode, std::string& temporary) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = folder_prefix(real);
  const std::string base = real.substr(folder.size());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = folder + "." + base + ".kelt-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void flush_folder(const std::string& real) {
  const std::string folder = folder_prefix(real);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the rename itself already happened
  ::close(fd);
}

}  // namespace

Expected<void> create_folders(const std::string& folder) {
  if (folder.empty()) return {};
  if (contains_nul(folder)) return os_failure(EINVAL);
  if (::mkdir(folder.c_str(), 0777) == 0) return {};
  int error = errno;
  if (error == ENOENT) {
    if (const auto parent = parent_of(folder); parent && !parent->empty()) {
      if (auto made = create_folders(*parent); !made) return made;
      if (::mkdir(folder.c_str(), 0777) == 0) return {};
      error = errno;
    }
  }
  if (is_folder(folder)) return {};  // already there, or made by someone else meanwhile
  return os_failure(error);
}

Expected<void> write_file_atomically(const std::string& path, std::string_view content, const WriteOptions& options) {
  if (contains_nul(path)) return os_failure(EINVAL);
  std::string real = path;
  if (options.follow_links) {
    KELT_TRY(resolved, resolve_links(path));
    real = std::move(resolved);
  }
  if (real.empty() || real.back() == '/') return os_failure(EISDIR);

  struct stat old;
  const bool exists = ::stat(real.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return os_failure(EISDIR);
  if (options.as_user_edit) {
    // Devices and pipes are written to, never replaced.
    if (exists && !S_ISREG(old.st_mode)) return write_in_place(real, content);
    // Replacing only needs the folder to be writable; a file made read-only stays read-only.
    if (exists && ::faccessat(AT_FDCWD, real.c_str(), W_OK, AT_EACCESS) != 0) return os_failure(errno);
  }

  std::string temporary;
  const int fd = create_temporary_beside(real, options.mode ? 0600 : 0666, temporary);
  if (fd < 0) {
    // A writable file in a folder we may not add to: keep the user able to save, in place.
    if (options.as_user_edit && (errno == EACCES || errno == EPERM)) return write_in_place(real, content);
    return os_failure(errno);
  }

  int error = 0;
  if (options.mode) {
    // Set before any byte is written, so a private file is never readable by others, even half-made.
    if (::fchmod(fd, *options.mode) != 0) error = errno;
  }
  if (!error) error = write_all(fd, content);
  if (!error && exists && !options.mode) {
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
      [[maybe_unused]] const int kept_owner = ::fchown(fd, old.st_uid, old.st_gid);  // only root can
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  }
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temporary.c_str(), real.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temporary.c_str());
    return os_failure(error);
  }
  flush_folder(real);
  return {};
}

}  // namespace kelt
