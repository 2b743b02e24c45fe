#pragma once
// A bare WebSocket client: the handshake, masked frames out, frames in, byte by byte if need be.
#include <cstdint>
#include <optional>
#include <string>

#include "support/raw_client.h"

namespace kelt::http::test {

struct ServerFrame {
  int opcode = 0;
  bool fin = true;
  std::string payload;
};

// A client frame as it goes on the wire; `first` is the whole first byte (FIN, RSV, opcode).
inline std::string client_frame(std::uint8_t first, const std::string& payload, bool masked = true) {
  std::string out(1, char(first));
  const std::uint8_t mask_bit = masked ? 0x80 : 0;
  if (payload.size() < 126) {
    out.push_back(char(mask_bit | payload.size()));
  } else if (payload.size() <= 0xffff) {
    out.push_back(char(mask_bit | 126));
    out.push_back(char(payload.size() >> 8));
    out.push_back(char(payload.size() & 0xff));
  } else {
    out.push_back(char(mask_bit | 127));
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(char((std::uint64_t(payload.size()) >> shift) & 0xff));
  }
  const char mask[4] = {'\x37', '\xfa', '\x21', '\x3d'};
  if (masked) out.append(mask, 4);
  for (size_t i = 0; i < payload.size(); ++i) out.push_back(masked ? char(payload[i] ^ mask[i & 3]) : payload[i]);
  return out;
}
inline std::string text_frame(const std::string& text) { return client_frame(0x81, text); }

class WebSocketClient {
 public:
  explicit WebSocketClient(int port) : raw_(port) {}

  // The RFC's own example key, whose answer is s3pPLMBiTxaQ9kYGzzhZRbK+xOo=.
  static constexpr const char* kKey = "dGhlIHNhbXBsZSBub25jZQ==";

  // Sends the handshake with `headers` ("Name: value\r\n" each) and answers the server's head.
  std::string open(const std::string& target, const std::string& headers = "Host: 127.0.0.1\r\n") {
    raw_.send("GET " + target + " HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: " + std::string(kKey) + "\r\nSec-WebSocket-Version: 13\r\n" + headers + "\r\n");
    while (in_.find("\r\n\r\n") == std::string::npos)
      if (raw_.receive(in_, std::chrono::seconds(5)) <= 0) return std::exchange(in_, {});
    const size_t end = in_.find("\r\n\r\n") + 4;
    std::string head = in_.substr(0, end);
    in_.erase(0, end);
    return head;
  }
  bool send(const std::string& bytes) { return raw_.send(bytes); }
  // The next frame, or nothing when the connection closed or stayed quiet for `wait`.
  std::optional<ServerFrame> next(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    while (true) {
      if (in_.size() >= 2) {
        const auto b = [&](size_t i) { return std::uint64_t(static_cast<unsigned char>(in_[i])); };
        std::uint64_t length = b(1) & 0x7f;
        size_t at = 2;
        if (length == 126 && in_.size() >= 4) {
          length = (b(2) << 8) | b(3);
          at = 4;
        }
        if (length == 127 && in_.size() >= 10) {
          length = 0;
          for (size_t i = 2; i < 10; ++i) length = (length << 8) | b(i);
          at = 10;
        }
        if ((b(1) & 0x7f) < 126 || at > 2) {
          if (in_.size() >= at + length) {
            ServerFrame frame{int(b(0) & 0x0f), (b(0) & 0x80) != 0, in_.substr(at, size_t(length))};
            in_.erase(0, at + size_t(length));
            return frame;
          }
        }
      }
      if (raw_.receive(in_, wait) <= 0) return std::nullopt;
    }
  }
  bool closed_within(std::chrono::milliseconds wait) { return raw_.closed_within(wait); }

 private:
  RawClient raw_;
  std::string in_;
};

// The status code a close frame carries.
inline int close_code(const ServerFrame& frame) {
  if (frame.opcode != 8 || frame.payload.size() < 2) return 0;
  return (static_cast<unsigned char>(frame.payload[0]) << 8) | static_cast<unsigned char>(frame.payload[1]);
}

}  // namespace kelt::http::test
