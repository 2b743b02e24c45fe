/*
 * Answers a WebSocket handshake and translates between raw bytes and frames. accept_websocket
 * checks nothing about the request itself, so valid_websocket_handshake has to pass first; it then
 * fills in the 101 answer and makes the socket's EventStream the response's stream. Incoming bytes
 * are cut by read_client_frame, which keeps no state: a partial frame simply stays in the caller's
 * buffer. Outgoing messages and the closing frame are built by server_frame and written to that
 * same EventStream.
 */
#include "http/websocket.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>

namespace kelt::http {
namespace {

constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

bool has_token(std::string_view list, std::string_view token) {
  CaseInsensitiveLess less;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    // Neither side sorting before the other means equal without regard to case, so "keep-alive,
    // Upgrade" contains "upgrade".
    if (!less(item, token) && !less(token, item)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

bool base64_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

bool is_websocket_upgrade(const Request& request) {
  return has_token(request.get_header_value("Upgrade"), "websocket") &&
         has_token(request.get_header_value("Connection"), "upgrade");
}

bool valid_websocket_handshake(const Request& request) {
  if (request.method != "GET" || request.get_header_value("Sec-WebSocket-Version") != "13") return false;
  // 16 bytes in base64: 22 characters and "==".
  const std::string key = request.get_header_value("Sec-WebSocket-Key");
  // The exact size check also keeps the loop below within the key.
  if (key.size() != 24 || !key.ends_with("==")) return false;
  for (size_t i = 0; i < 22; ++i)
    if (!base64_char(key[i])) return false;
  return true;
}

std::string websocket_accept(std::string_view key) {
  const std::string text = std::string(key) + std::string(kGuid);
  std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha1(), nullptr);
  // Base64 turns the 20 digest bytes into 28 characters; the extra byte holds the terminating NUL
  // that EVP_EncodeBlock writes but does not count.
  std::array<unsigned char, 4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1> encoded{};
  const int written = EVP_EncodeBlock(encoded.data(), digest.data(), int(length));
  return std::string(reinterpret_cast<const char*>(encoded.data()), size_t(written));
}

FrameRead read_client_frame(std::string& in, size_t max_payload, Frame& frame) {
  // Every result other than `frame` leaves `in` untouched, so after `incomplete` the caller can
  // append bytes and call again.
  if (in.size() < 2) return FrameRead::incomplete;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(in[i]); };
  const bool fin = byte(0) & 0x80;
  const unsigned opcode = byte(0) & 0x0f;
  // No extension was agreed, so no reserved bit may be set; a client always masks.
  if ((byte(0) & 0x70) || !(byte(1) & 0x80)) return FrameRead::invalid;
  const bool control = opcode >= 8;
  if (opcode != 0 && opcode != 1 && opcode != 2 && opcode != 8 && opcode != 9 && opcode != 10) return FrameRead::invalid;
  std::uint64_t length = byte(1) & 0x7f;
  size_t at = 2;
  if (length == 126) {
    if (in.size() < 4) return FrameRead::incomplete;
    // Lengths are big-endian: bytes 1 and 44 give 256 + 44 = 300.
    length = (std::uint64_t(byte(2)) << 8) | byte(3);
    at = 4;
  } else if (length == 127) {
    if (in.size() < 10) return FrameRead::incomplete;
    length = 0;
    for (size_t i = 2; i < 10; ++i) length = (length << 8) | byte(i);
    if (length >> 63) return FrameRead::invalid;
    at = 10;
  }
  // Control frames must fit the short length form and may not be fragmented.
  if (control && (length > 125 || !fin)) return FrameRead::invalid;
  // Decided from the header alone, before waiting for the payload, so an oversized frame is never
  // buffered whole.
  if (length > max_payload) return FrameRead::too_big;
  // The 4 is the masking key, which sits between the length and the payload.
  if (in.size() < at + 4 + length) return FrameRead::incomplete;
  // Points into `in`, so the unmasking must finish before the erase below.
  const unsigned char* mask = reinterpret_cast<const unsigned char*>(in.data() + at);
  frame.opcode = static_cast<Opcode>(opcode);
  frame.fin = fin;
  frame.payload.assign(in, at + 4, size_t(length));
  for (size_t i = 0; i < frame.payload.size(); ++i) frame.payload[i] = char(frame.payload[i] ^ mask[i & 3]);
  in.erase(0, at + 4 + size_t(length));
  return FrameRead::frame;
}

std::string server_frame(Opcode opcode, std::string_view payload) {
  std::string out;
  // The longest header is 10 bytes: two fixed ones and a 64-bit length.
  out.reserve(payload.size() + 10);
  // The top bit marks a final frame, since messages are never split here; text gives 0x81.
  out.push_back(char(0x80 | std::uint8_t(opcode)));
  const std::uint64_t length = payload.size();
  if (length < 126) {
    out.push_back(char(length));
  } else if (length <= 0xffff) {
    out.push_back(char(126));
    out.push_back(char(length >> 8));
    out.push_back(char(length & 0xff));
  } else {
    out.push_back(char(127));
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(char((length >> shift) & 0xff));
  }
  out.append(payload);
  return out;
}

WebSocket::WebSocket(MessageHandler on_message, size_t max_pending)
    : on_message_(std::move(on_message)), out_(std::make_shared<EventStream>(max_pending)) {}

bool WebSocket::send(std::string_view text) { return out_->write(server_frame(Opcode::text, text)); }

void WebSocket::close() {
  static const std::string goodbye = server_frame(Opcode::close, std::string_view("\x03\xe8", 2));
  // The goodbye is written before the stream is closed. Its payload is 0x03e8, status 1000 in
  // big-endian order.
  out_->write(goodbye);
  out_->close();
}

void WebSocket::deliver(std::string message) const {
  if (on_message_) on_message_(std::move(message));
}

std::shared_ptr<WebSocket> Response::accept_websocket(const Request& request, WebSocket::MessageHandler on_message,
                                                      size_t max_pending) {
  status = 101;
  set_header("Sec-WebSocket-Accept", websocket_accept(request.get_header_value("Sec-WebSocket-Key")));
  websocket = std::make_shared<WebSocket>(std::move(on_message), max_pending);
  // The response and the socket share one EventStream, so whatever send writes goes out as this
  // answer's body.
  stream = websocket->output();
  return websocket;
}

}  // namespace kelt::http
