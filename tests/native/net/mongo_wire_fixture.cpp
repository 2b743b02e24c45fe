/*
 * Plays a small MongoDB server on loopback, enough for a real driver to shake hands, try to log in
 * and list databases. One thread accepts connections and gives each its own serving thread, which
 * reads a message, records the command's name and sends the reply chosen by the mode. mutex_
 * guards the state these threads share with the test: sockets, threads, recorded names and the
 * handshake counters. Handshakes can be held back until release(), which lets a test catch several
 * clients in flight. The destructor wakes and joins the threads before it closes their sockets.
 */
#include "mongo_wire_fixture.h"

#include <arpa/inet.h>
#include <bson/bson.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace {

// Wire protocol opcodes. A legacy query is answered with kOpReply and a kOpMsg with another
// kOpMsg.
constexpr int32_t kOpReply = 1;
constexpr int32_t kOpQuery = 2004;
constexpr int32_t kOpMsg = 2013;

// recv may return fewer bytes than asked for, so it is repeated until the buffer is full. False
// means an error or an end of stream, which is also what the destructor's shutdown causes.
bool read_exact(int fd, uint8_t* out, size_t size) {
  while (size > 0) {
    const ssize_t got = ::recv(fd, out, size, 0);
    if (got <= 0) return false;
    out += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// The bytes 10 27 00 00 (hex) give 0x2710, or 10000. Widening to unsigned before the shift keeps a
// high top byte from overflowing a signed int.
int32_t le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Lowest byte first: 2013, or 0x7DD, is written as DD 07 00 00.
void put32(std::vector<uint8_t>& out, int32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

void send_reply(int fd, int32_t request_id, int32_t opcode, const bson_t* document) {
  // Shared by all serving threads, hence atomic.
  static std::atomic<int32_t> next_id{1000};
  std::vector<uint8_t> body;
  if (opcode == kOpReply) {
    put32(body, 0);  // responseFlags
    put32(body, 0);  // cursorID, 8 bytes
    put32(body, 0);
    put32(body, 0);  // startingFrom
    put32(body, 1);  // numberReturned
  } else {
    put32(body, 0);  // flagBits
    body.push_back(0);  // section kind 0: the body document
  }
  const uint8_t* doc = bson_get_data(document);
  body.insert(body.end(), doc, doc + document->len);
  std::vector<uint8_t> message;
  // The length counts the 16-byte header too. An empty 5-byte document in a kOpMsg makes a body of
  // 4 + 1 + 5 = 10 and a message of 26.
  put32(message, static_cast<int32_t>(16 + body.size()));
  put32(message, next_id++);
  // Echoes the request's id, by which the client matches the reply to its question.
  put32(message, request_id);
  put32(message, opcode);
  message.insert(message.end(), body.begin(), body.end());
  (void)!::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
}

// The command document of a request, or false when the message is not one we understand.
bool command_of(int32_t opcode, const std::vector<uint8_t>& body, bson_t* command) {
  size_t at = 0;
  if (opcode == kOpQuery) {
    at = 4;  // flags
    while (at < body.size() && body[at] != 0) ++at;  // full collection name
    // For "admin.$cmd" the loop stops at 4 + 10 = 14, and the document begins at 14 + 9 = 23.
    at += 1 + 8;                                      // its NUL, skip and return counts
  } else if (opcode == kOpMsg) {
    at = 4 + 1;  // flagBits, section kind 0
  } else {
    return false;
  }
  if (at + 4 > body.size()) return false;
  const auto length = static_cast<size_t>(le32(&body[at]));
  if (at + length > body.size()) return false;
  // The document is only a view into body and copies nothing, so body has to outlive command.
  return bson_init_static(command, &body[at], length);
}

void hello_reply(bson_t* reply, bool offer_scram) {
  BSON_APPEND_BOOL(reply, "helloOk", true);
  BSON_APPEND_BOOL(reply, "ismaster", true);
  BSON_APPEND_BOOL(reply, "isWritablePrimary", true);
  BSON_APPEND_INT32(reply, "maxBsonObjectSize", 16 * 1024 * 1024);
  BSON_APPEND_INT32(reply, "maxMessageSizeBytes", 48000000);
  BSON_APPEND_INT32(reply, "maxWriteBatchSize", 100000);
  BSON_APPEND_DATE_TIME(reply, "localTime",
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
  BSON_APPEND_INT32(reply, "logicalSessionTimeoutMinutes", 30);
  BSON_APPEND_INT32(reply, "connectionId", 1);
  BSON_APPEND_INT32(reply, "minWireVersion", 0);
  BSON_APPEND_INT32(reply, "maxWireVersion", 17);
  BSON_APPEND_BOOL(reply, "readOnly", false);
  if (offer_scram) {
    bson_t mechs;
    BSON_APPEND_ARRAY_BEGIN(reply, "saslSupportedMechs", &mechs);
    BSON_APPEND_UTF8(&mechs, "0", "SCRAM-SHA-256");
    BSON_APPEND_UTF8(&mechs, "1", "SCRAM-SHA-1");
    // The array must be closed before anything more is appended to reply.
    bson_append_array_end(reply, &mechs);
  }
  BSON_APPEND_DOUBLE(reply, "ok", 1.0);
}

void list_databases_reply(bson_t* reply) {
  bson_t databases, entry;
  BSON_APPEND_ARRAY_BEGIN(reply, "databases", &databases);
  const char* names[] = {"admin", "ventas"};
  for (int i = 0; i < 2; ++i) {
    // BSON arrays are documents whose keys are the positions as text: "0", "1".
    const std::string index = std::to_string(i);
    bson_append_document_begin(&databases, index.c_str(), -1, &entry);
    BSON_APPEND_UTF8(&entry, "name", names[i]);
    bson_append_document_end(&databases, &entry);
  }
  bson_append_array_end(reply, &databases);
  BSON_APPEND_DOUBLE(reply, "ok", 1.0);
}

}  // namespace

// The thread starts last, once the socket and port are ready. If setup throws, there is no running
// thread to join.
MongoWireFixture::MongoWireFixture(Mode mode, bool hold_handshakes) : mode_(mode), hold_(hold_handshakes) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 16) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

// The order matters. stopping_ is set before the listening socket is shut down, so the acceptor
// leaves its loop when accept4 fails. After it is joined, no client or thread can be added.
// release() frees handshakes still on hold, and shutting down the clients ends their blocked
// reads.
MongoWireFixture::~MongoWireFixture() {
  stopping_ = true;
  release();
  ::shutdown(listen_fd_, SHUT_RDWR);
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (int fd : clients_) ::shutdown(fd, SHUT_RDWR);
  }
  // Joined without the lock, since a serving thread may need mutex_ to finish. The sockets are
  // closed afterwards, so no thread is left using a descriptor whose number could be handed out
  // again.
  for (auto& t : threads_) t.join();
  for (int fd : clients_) ::close(fd);
  ::close(listen_fd_);
}

void MongoWireFixture::accept_loop() {
  while (!stopping_) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) return;
      continue;
    }
    std::lock_guard lock(mutex_);
    clients_.push_back(fd);
    threads_.emplace_back([this, fd] { serve(fd); });
  }
}

void MongoWireFixture::serve(int fd) {
  while (true) {
    uint8_t header[16];
    if (!read_exact(fd, header, sizeof header)) return;
    const int32_t length = le32(header);
    const int32_t request_id = le32(header + 4);
    const int32_t opcode = le32(header + 12);
    // Checked before the subtraction below, which would wrap for lengths under 16. Exactly 16
    // leaves an empty body, which command_of then rejects.
    if (length < 16 || length > 48000000) return;
    std::vector<uint8_t> body(static_cast<size_t>(length) - 16);
    if (!read_exact(fd, body.data(), body.size())) return;

    bson_t command;
    if (!command_of(opcode, body, &command)) return;
    bson_iter_t it;
    // In a command document the first key is the command's name: {"listDatabases": 1, "$db":
    // "admin"} gives "listDatabases". An empty document gives an empty name.
    const std::string name = bson_iter_init(&it, &command) && bson_iter_next(&it) ? bson_iter_key(&it) : "";
    {
      std::lock_guard lock(mutex_);
      commands_.push_back(name);
    }
    // The name is recorded by now, but nothing is sent. Reading on keeps the connection open, so
    // the client meets silence and not a disconnect.
    if (mode_ == Mode::Silent) continue;

    const int32_t reply_opcode = opcode == kOpQuery ? kOpReply : kOpMsg;
    bson_t reply = BSON_INITIALIZER;
    // Older and newer clients spell the handshake differently.
    if (name == "hello" || name == "isMaster" || name == "ismaster") {
      if (hold_) {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        // Waiting gives up mutex_, so other handshakes can arrive and be counted. released_ is
        // never reset, so handshakes after release() pass straight through.
        changed_.wait(lock, [&] { return released_; });
        --waiting_;
      }
      // Login mechanisms are listed only if the client asked for them in this handshake.
      hello_reply(&reply, mode_ == Mode::RefuseLogin && bson_iter_init_find(&it, &command, "saslSupportedMechs"));
    } else if (name == "saslStart" && mode_ == Mode::RefuseLogin) {
      BSON_APPEND_DOUBLE(&reply, "ok", 0.0);
      BSON_APPEND_UTF8(&reply, "errmsg", "Authentication failed.");
      BSON_APPEND_INT32(&reply, "code", 18);
      BSON_APPEND_UTF8(&reply, "codeName", "AuthenticationFailed");
    } else if (name == "listDatabases" && mode_ == Mode::ListDatabases) {
      list_databases_reply(&reply);
    } else if (name == "listDatabases") {
      BSON_APPEND_DOUBLE(&reply, "ok", 0.0);
      BSON_APPEND_UTF8(&reply, "errmsg", "command listDatabases requires authentication");
      BSON_APPEND_INT32(&reply, "code", 13);
    } else {
      // Any other command, such as a session ending, simply succeeds.
      BSON_APPEND_DOUBLE(&reply, "ok", 1.0);
    }
    send_reply(fd, request_id, reply_opcode, &reply);
    bson_destroy(&reply);
  }
}

int MongoWireFixture::waiting_handshakes() {
  std::lock_guard lock(mutex_);
  return waiting_;
}

// Gives up after 30 seconds and returns false. The count is tested under the lock before the first
// wait, so handshakes that arrived earlier are not missed.
bool MongoWireFixture::wait_for_waiting_handshakes(int count) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return waiting_ >= count; });
}

void MongoWireFixture::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

// Returns a copy made under the lock, so the caller can walk through it while serving threads go
// on recording.
std::vector<std::string> MongoWireFixture::commands() {
  std::lock_guard lock(mutex_);
  return commands_;
}
