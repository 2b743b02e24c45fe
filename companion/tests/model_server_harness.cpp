#include "model_server_harness.h"

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>

#include <stdexcept>

#include "service_harness.h"

namespace companion::testing {

ModelServer::ModelServer() {
  const Child child = start_child({"node", KELT_MODEL_SERVER_SCRIPT, "--port", "0", "--cors", "on"},
                                  R"(model-server listening on http://127\.0\.0\.1:(\d+))",
                                  (folder_.path() / "model-server.log").string());
  pid_ = child.pid;
  port_ = child.port;
}

ModelServer::~ModelServer() {
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

kelt::Json ModelServer::control(const std::string& method, const std::string& operation, const kelt::Json& body) {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(20);
  const std::string path = "/__control/" + operation;
  auto result = method == "GET" ? client.Get(path) : client.Post(path, body.is_null() ? "{}" : body.dump(), "application/json");
  if (!result || result->status != 200)
    throw std::runtime_error("model server control " + operation + " failed: " + (result ? result->body : "no answer"));
  return kelt::Json::parse(result->body);
}

void ModelServer::script(const std::string& route, const kelt::Json& reply) {
  control("POST", "script", {{"route", route}, {"reply", reply}});
}

void ModelServer::script_all(const std::string& route, const kelt::Json& replies) {
  control("POST", "script", {{"route", route}, {"replies", replies}});
}

kelt::Json ModelServer::requests(const std::string& route) { return control("GET", "requests?route=" + route); }

void ModelServer::set_models(const std::string& family, const kelt::Json& models) {
  control("POST", "models", {{"family", family}, {"models", models}});
}

void ModelServer::set_keys(const kelt::Json& keys) { control("POST", "keys", keys); }

}  // namespace companion::testing
