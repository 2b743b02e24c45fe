#pragma once
// A bare TCP client for driving the server exactly, byte by byte if need be.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace kelt::http::test {

class RawClient {
 public:
  explicit RawClient(int port, const char* address = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, address, &to.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~RawClient() { close(); }
  RawClient(const RawClient&) = delete;

  bool connected() const { return connected_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool send(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += size_t(n);
    }
    return true;
  }
  // Everything until the peer closes or `wait` passes without a byte.
  std::string read_until_closed(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    std::string got;
    while (read_some(got, wait) > 0) {
    }
    return got;
  }
  // One whole answer with a Content-Length (or up to the close); "" when none came in time.
  std::string read_response(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    while (true) {
      const size_t end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        size_t length = 0;
        const size_t at = lower(buffer_.substr(0, end)).find("content-length: ");
        if (at != std::string::npos) length = std::stoul(buffer_.substr(at + 16));
        if (buffer_.size() >= end + 4 + length) {
          std::string answer = buffer_.substr(0, end + 4 + length);
          buffer_.erase(0, end + 4 + length);
          return answer;
        }
      }
      if (read_some(buffer_, wait) <= 0) {
        std::string rest;
        rest.swap(buffer_);
        return rest;
      }
    }
  }
  // Whatever arrives next, appended to `into`: the bytes read, 0 at close, -1 on error, -2 on timeout.
  ssize_t receive(std::string& into, std::chrono::milliseconds wait) {
    if (!buffer_.empty()) {
      into += buffer_;
      const auto n = ssize_t(buffer_.size());
      buffer_.clear();
      return n;
    }
    return read_some(into, wait);
  }
  // True when the peer closed (a read gives 0 or fails) within `wait`.
  bool closed_within(std::chrono::milliseconds wait) {
    std::string sink;
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      const ssize_t n = read_some(sink, left);
      if (n == 0 || n == -1) return true;
    }
    return false;
  }

 private:
  static std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }
  // Bytes read, 0 at close, -1 on error, -2 on timeout.
  ssize_t read_some(std::string& into, std::chrono::milliseconds wait) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, int(wait.count())) <= 0) return -2;
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n > 0) into.append(chunk, size_t(n));
    return n < 0 ? -1 : n;
  }

  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

}  // namespace kelt::http::test
