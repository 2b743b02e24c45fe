#include "code_key.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "secrets.h"

namespace companion {
namespace {

static_assert(CodeKey::kBytes == crypto_auth_hmacsha256_KEYBYTES);

std::string problem(const std::filesystem::path& file, const std::string& what) {
  return "the code key " + file.string() + " " + what +
         "; restore it, or remove it to start with a new key (codes already mailed then stop working)";
}

kelt::Expected<CodeKey> read_key(const std::filesystem::path& file, int fd) {
  std::array<unsigned char, CodeKey::kBytes + 1> buffer{};
  size_t got = 0;
  while (got < buffer.size()) {
    const auto n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string reason = std::strerror(errno);
      ::close(fd);
      return kelt::fail(problem(file, "cannot be read: " + reason));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got != CodeKey::kBytes) {
    return kelt::fail(problem(file, "is malformed: it must hold exactly " + std::to_string(CodeKey::kBytes) +
                                        " bytes" + (got > CodeKey::kBytes ? ", it holds more" : ", it holds " + std::to_string(got))));
  }
  std::array<unsigned char, CodeKey::kBytes> bytes;
  std::memcpy(bytes.data(), buffer.data(), bytes.size());
  sodium_memzero(buffer.data(), buffer.size());
  return CodeKey(bytes);
}

// Writes a fresh key beside `file` and links it into place, so that a reader never sees a
// half-written key and two instances starting together end up with the same one.
kelt::Expected<void> create_key(const std::filesystem::path& file) {
  const std::filesystem::path temporary = file.string() + ".new-" + random_hex(6);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return kelt::fail("cannot create the code key " + file.string() + ": " + std::strerror(errno));
  unsigned char bytes[CodeKey::kBytes];
  randombytes_buf(bytes, sizeof bytes);
  const bool written = ::write(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes) && ::fsync(fd) == 0;
  sodium_memzero(bytes, sizeof bytes);
  ::close(fd);
  const bool linked = written && (::link(temporary.c_str(), file.c_str()) == 0 || errno == EEXIST);
  const std::string reason = std::strerror(errno);
  ::unlink(temporary.c_str());
  if (!linked) return kelt::fail("cannot create the code key " + file.string() + ": " + reason);
  const int dir = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace

kelt::Expected<CodeKey> CodeKey::load_or_create(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    if (auto created = create_key(file); !created) return kelt::fail(created.error());
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return kelt::fail(problem(file, std::string("cannot be read: ") + std::strerror(errno)));
  return read_key(file, fd);
}

std::string CodeKey::seal(std::string_view message) const {
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(message.data()), message.size(), bytes_.data());
  char hex[sizeof mac * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
  return hex;
}

}  // namespace companion
