#pragma once
#include <httplib.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../../tests/support/temp_folder.h"
#include "common/json.h"

namespace companion::testing {

using kelt::Json;

using TempDir = kelt::test::TempFolder;

struct Answer {
  int status = 0;  // 0: no answer at all
  Json body;
  httplib::Headers headers;
  std::string text;
  std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
  }
};

struct Child {
  pid_t pid;
  int port;
};
// Starts `args` (looked up on PATH) with standard error appended to `log_path` and waits for
// its standard output to match `ready_pattern`, whose first group is the port it listens on.
Child start_child(const std::vector<std::string>& args, const std::string& ready_pattern, const std::string& log_path);

// The real kelt-companion, started on `data_dir` and a free port with cheap password
// hashing; stopped (SIGTERM) when destroyed.
class Service {
 public:
  explicit Service(std::filesystem::path data_dir, std::vector<std::string> extra_args = {});
  ~Service();
  Service(const Service&) = delete;

  void kill_hard();  // SIGKILL, as a crash would
  void start();
  int port() const { return port_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  std::string log() const;

  Answer get(const std::string& path, const std::string& token = "");
  Answer post(const std::string& path, const Json& body, const std::string& token = "");
  Answer post_text(const std::string& path, const std::string& body, const std::string& token = "");
  Answer put(const std::string& path, const Json& body, const std::string& token = "");
  Answer del(const std::string& path, const std::string& token = "");
  Answer send(const std::string& method, const std::string& path, const std::string& body,
              httplib::Headers headers = {});
  // A POST from another local address, e.g. "127.0.0.2", as a second client on this machine.
  Answer post_from(const std::string& local_address, const std::string& path, const Json& body);

  // The code of the one mail to `email` that arrived since the last call (waiting a little
  // for mail sent in the background); fails the test otherwise.
  std::string take_code(const std::string& email);
  // Mails in the outbox not yet taken.
  std::vector<std::filesystem::path> new_mail();

  // Registers, verifies and signs in; answers the session token.
  std::string sign_up(const std::string& email, const std::string& password = "clave1234");
  std::string login(const std::string& email, const std::string& password = "clave1234");

 private:
  Answer send_from(const std::string& local_address, const std::string& method, const std::string& path,
                   const std::string& body, httplib::Headers headers);

  std::filesystem::path data_dir_;
  std::vector<std::string> extra_args_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::set<std::string> taken_mail_;
};

// Runs one SQL query on the service's database from outside (the service may be running):
// its SQLite file, or its PostgreSQL database when the suite runs on PostgreSQL.
std::vector<std::vector<std::string>> query_database(const std::filesystem::path& data_dir, const std::string& sql);

}  // namespace companion::testing
