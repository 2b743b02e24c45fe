#pragma once
// The scripted model server of tests/fixtures/model-server, run as its own process and driven
// through its /__control/ operations.
#include <sys/types.h>

#include <string>

#include "../../tests/support/temp_folder.h"
#include "common/json.h"

namespace companion::testing {

class ModelServer {
 public:
  ModelServer();
  ~ModelServer();
  ModelServer(const ModelServer&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // One reply (or several, used in turn) for a route such as "openai.chat".
  void script(const std::string& route, const kelt::Json& reply);
  void script_all(const std::string& route, const kelt::Json& replies);
  // What arrived on a route: [{route, method, path, query, headers, body, text}].
  kelt::Json requests(const std::string& route);
  void set_models(const std::string& family, const kelt::Json& models);
  // Keys the families demand from now on: {openai, gemini, anthropic}.
  void set_keys(const kelt::Json& keys);

 private:
  kelt::Json control(const std::string& method, const std::string& operation, const kelt::Json& body = nullptr);

  kelt::test::TempFolder folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace companion::testing
