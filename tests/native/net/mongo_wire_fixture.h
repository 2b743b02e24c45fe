#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A scripted MongoDB server on 127.0.0.1: enough of the wire protocol (OP_QUERY/OP_REPLY for the
// legacy handshake, OP_MSG for commands) for a driver to connect, try to log in and list
// databases.
class MongoWireFixture {
 public:
  enum class Mode {
    ListDatabases,  // no authentication; listDatabases answers "admin", "ventas"
    RefuseLogin,    // saslStart answers code 18 "Authentication failed."
    Silent,         // reads requests, never answers
  };
  explicit MongoWireFixture(Mode mode, bool hold_handshakes = false);
  ~MongoWireFixture();

  int port() const { return port_; }
  // With hold_handshakes, every hello waits for release(); this counts the waiting ones.
  int waiting_handshakes();
  bool wait_for_waiting_handshakes(int count);
  void release();
  // The command names received so far ("hello", "saslStart", "listDatabases", ...).
  std::vector<std::string> commands();

 private:
  void accept_loop();
  void serve(int fd);

  Mode mode_;
  bool hold_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  int waiting_ = 0;
  std::vector<std::string> commands_;
  std::vector<int> clients_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};
