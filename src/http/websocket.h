#pragma once
// WebSocket connections (RFC 6455) for pages that make many small calls: one open socket
// carries them with no per-call request in the browser. The server's I/O thread reads the
// frames; each whole message goes to a handler on the worker pool, one at a time per socket and
// in arrival order; anything may send back from any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "http/event_stream.h"
#include "http/message.h"

namespace kelt::http {

// The request asks to become a WebSocket (Upgrade: websocket, Connection: upgrade).
bool is_websocket_upgrade(const Request& request);
// The handshake is one this server speaks: version 13 and a key of 16 bytes in base64.
bool valid_websocket_handshake(const Request& request);
// Sec-WebSocket-Accept for a Sec-WebSocket-Key.
std::string websocket_accept(std::string_view key);

enum class Opcode : std::uint8_t { continuation = 0, text = 1, binary = 2, close = 8, ping = 9, pong = 10 };

struct Frame {
  Opcode opcode = Opcode::text;
  bool fin = true;
  std::string payload;  // unmasked
};

enum class FrameRead { incomplete, frame, invalid, too_big };

// Takes one frame a client sent (masked, no extensions) off the front of `in`.
FrameRead read_client_frame(std::string& in, size_t max_payload, Frame& frame);
// A whole unmasked frame, as a server sends it.
std::string server_frame(Opcode opcode, std::string_view payload);

class WebSocket {
 public:
  // Runs on a worker with each whole message (text or binary), one at a time, in order.
  using MessageHandler = std::function<void(std::string message)>;

  WebSocket(MessageHandler on_message, size_t max_pending);

  // Thread-safe. False once the peer has gone or the socket was closed.
  bool send(std::string_view text);
  bool open() const { return out_->open(); }
  // Says goodbye (close frame 1000) and ends the connection once what was sent is out.
  void close();

  // For the server.
  const std::shared_ptr<EventStream>& output() const { return out_; }
  void deliver(std::string message) const;

 private:
  MessageHandler on_message_;
  std::shared_ptr<EventStream> out_;
};

}  // namespace kelt::http
