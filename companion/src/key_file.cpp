/*
 * Loads a 32-byte key from its file, making the file first when there is none.
 * load_or_create_key_file opens it, and only ENOENT leads to create_key; the file is then opened
 * again and read_key takes the bytes from there. Going back to the file matters: if another
 * process put its key in place first, that key is returned and not the one generated here.
 */
#include "key_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "secrets.h"

namespace companion {
namespace {

// Holds a reference and views, so it must not outlive the arguments of load_or_create_key_file.
struct Named {
  const std::filesystem::path& file;
  std::string_view name;
  std::string_view lost;

  std::string problem(const std::string& what) const {
    return "the " + std::string(name) + " " + file.string() + " " + what +
           "; restore it, or remove it to start with a new key (" + std::string(lost) + ")";
  }
};

kelt::Expected<KeyBytes> read_key(const Named& key, int fd) {
  // One byte more than a key, so a longer file shows up as 33 bytes read instead of passing for a
  // whole key.
  std::array<unsigned char, kKeyFileBytes + 1> buffer{};
  size_t got = 0;
  while (got < buffer.size()) {
    const auto n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Copied before close, which may change errno.
      const std::string reason = std::strerror(errno);
      ::close(fd);
      return kelt::fail(key.problem("cannot be read: " + reason));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got != kKeyFileBytes) {
    // The bytes of a malformed file may still be most of a real key, so they are wiped too.
    sodium_memzero(buffer.data(), buffer.size());
    return kelt::fail(key.problem("is malformed: it must hold exactly " + std::to_string(kKeyFileBytes) + " bytes" +
                                  (got > kKeyFileBytes ? ", it holds more" : ", it holds " + std::to_string(got))));
  }
  KeyBytes bytes;
  std::memcpy(bytes.data(), buffer.data(), bytes.size());
  sodium_memzero(buffer.data(), buffer.size());
  return bytes;
}

// Writes a fresh key beside the file and links it into place, so that a reader never sees a
// half-written key and two instances starting together end up with the same one.
kelt::Expected<void> create_key(const Named& key) {
  // Being in the same folder keeps link() within one file system.
  const std::filesystem::path temporary = key.file.string() + ".new-" + random_hex(6);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return kelt::fail("cannot create the " + std::string(key.name) + " " + key.file.string() + ": " + std::strerror(errno));
  unsigned char bytes[kKeyFileBytes];
  randombytes_buf(bytes, sizeof bytes);
  // Synced before it is linked, so the final name does not appear over data that a power loss
  // could still take. A short write counts as a failure.
  const bool written = ::write(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes) && ::fsync(fd) == 0;
  sodium_memzero(bytes, sizeof bytes);
  ::close(fd);
  // Unlike rename(), link() never replaces a file, so the first key stays. Losing that race
  // (EEXIST) counts as success.
  const bool linked = written && (::link(temporary.c_str(), key.file.c_str()) == 0 || errno == EEXIST);
  const std::string reason = std::strerror(errno);
  ::unlink(temporary.c_str());
  if (!linked) return kelt::fail("cannot create the " + std::string(key.name) + " " + key.file.string() + ": " + reason);
  const auto parent = key.file.parent_path();
  // Syncing the folder makes the new name durable as well. It is best effort: the key is already
  // in place.
  const int dir = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace

kelt::Expected<KeyBytes> load_or_create_key_file(const std::filesystem::path& file, std::string_view name,
                                                 std::string_view lost) {
  const Named key{file, name, lost};
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    if (auto created = create_key(key); !created) return kelt::fail(created.error());
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return kelt::fail(key.problem(std::string("cannot be read: ") + std::strerror(errno)));
  return read_key(key, fd);
}

}  // namespace companion
