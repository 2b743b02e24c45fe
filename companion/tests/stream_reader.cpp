/*
 * Sends one POST over a plain socket and gathers the answer as it arrives, noting when the first
 * body byte came and when reading stopped. Reading goes on until the service closes, 30 seconds
 * pass in silence or the wanted amount has arrived; only then is the text split into head and
 * body.
 */
#include "stream_reader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace companion::testing {

StreamRead read_stream(int port, const std::string& path, const std::string& token, const kelt::Json& body,
                       size_t hang_up_after_bytes) {
  using Clock = std::chrono::steady_clock;
  StreamRead read;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The result keeps status 0 when the connection fails.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return read;
  }
  const std::string text = body.dump();
  // "Connection: close" makes the service end the connection after its answer, which is what ends
  // the loop below.
  const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                              "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(text.size()) +
                              "\r\n\r\n" + text;
  (void)!::write(fd, request.data(), request.size());
  const auto started = Clock::now();
  std::string all;
  size_t head_end = std::string::npos;
  while (true) {
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 30000) <= 0) break;
    char buffer[4096];
    const auto n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    all.append(buffer, static_cast<size_t>(n));
    if (head_end == std::string::npos) head_end = all.find("\r\n\r\n");
    // The blank line after the head takes 4 bytes, so the body has begun only when there is more
    // than that.
    if (head_end != std::string::npos && all.size() > head_end + 4 && !read.first_body_byte)
      read.first_body_byte = Clock::now() - started;
    // Counts body bytes only; 0 means never hang up.
    if (hang_up_after_bytes && head_end != std::string::npos && all.size() - head_end - 4 >= hang_up_after_bytes) break;
  }
  read.ended = Clock::now() - started;
  ::close(fd);
  if (head_end == std::string::npos) return read;
  read.head = all.substr(0, head_end);
  // The body is kept just as received; chunked encoding would not be decoded.
  read.body = all.substr(head_end + 4);
  // In "HTTP/1.1 200 OK" the status is the three characters from position 9.
  read.status = std::stoi(read.head.substr(9, 3));
  return read;
}

}  // namespace companion::testing
