#pragma once
// Loopback ports for tests: one nothing listens on, and a listener that never accepts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kelt::test {

namespace detail {
// A TCP socket bound to 127.0.0.1 on a port the system picks; answers the port.
inline int bind_loopback(int fd) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::system_error(errno, std::generic_category(), "binding a loopback port");
  return ntohs(address.sin_port);
}
}  // namespace detail

// A loopback port that nothing listens on: bound, read back, released.
inline int closed_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int port = detail::bind_loopback(fd);
  ::close(fd);
  return port;
}

// A listening socket on 127.0.0.1 that never accepts; closed with the object.
class LoopbackListener {
 public:
  LoopbackListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    port_ = detail::bind_loopback(fd_);
    if (::listen(fd_, 8) != 0) throw std::system_error(errno, std::generic_category(), "listen");
  }
  ~LoopbackListener() { ::close(fd_); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  int port() const { return port_; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace kelt::test
