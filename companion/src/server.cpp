#include "server.h"

#include "log.h"
#include "routes.h"

namespace companion {
namespace {

void allow_origin(httplib::Response& response, const std::string& origin) {
  response.set_header("Access-Control-Allow-Origin", origin);
  response.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
  response.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
  response.set_header("Access-Control-Max-Age", "600");
}

// A page from another origin may not drive the service at all, not even with a "simple"
// request that a browser sends without asking first.
httplib::Server::HandlerResponse apply_origin_policy(const httplib::Request& request, httplib::Response& response) {
  response.set_header("Vary", "Origin");
  const bool preflight = request.method == "OPTIONS";
  if (!request.has_header("Origin")) {
    if (!preflight) return httplib::Server::HandlerResponse::Unhandled;
    response.status = 204;
    return httplib::Server::HandlerResponse::Handled;
  }
  const std::string origin = request.get_header_value("Origin");
  if (!origin_allowed(origin)) {
    response.set_header("Connection", "close");
    send_reply(response, error_reply(403, "Origen no permitido."));
    return httplib::Server::HandlerResponse::Handled;
  }
  allow_origin(response, origin);
  if (!preflight) return httplib::Server::HandlerResponse::Unhandled;
  response.status = 204;
  return httplib::Server::HandlerResponse::Handled;
}

httplib::Server::HandlerResponse fill_error_body(const httplib::Request& request, httplib::Response& response) {
  if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
  switch (response.status) {
    case 404:
      send_reply(response, error_reply(404, "Ruta no encontrada: " + request.method + " " + request.path));
      break;
    case 413:
      // The body was over the limit before any handler saw it; answer like every other bad body.
      send_reply(response, error_reply(400, "El cuerpo de la petición es demasiado grande (máximo 8 MiB)."));
      break;
    default:
      send_reply(response, error_reply(response.status, "Petición no válida."));
  }
  return httplib::Server::HandlerResponse::Handled;
}

}  // namespace

httplib::Server::Handler endpoint(Endpoint handler) {
  return [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
    send_reply(response, handler(request));
  };
}

void add_unavailable_routes(httplib::Server& server) {
  const auto unavailable = [](const httplib::Request&, httplib::Response& response) {
    send_reply(response, error_reply(501, "Esta función aún no está disponible en el servicio companion."));
  };
  const char* const patterns[] = {
      "/api/loop/telemetry", "/api/loop/context",   "/api/chat/auto",         "/api/chat/proxy",
      "/api/generate/ppt",   "/api/rag/search",     "/api/swarm/execute",     "/api/toolchain/status",
      "/api/toolchain/install", "/api/write-file",  "/api/execute-sandbox",   "/api/users(/.*)?",
      "/api/ceo-settings(/.*)?", "/api/ceo/token-stats", "/api/analytics(/.*)?",
  };
  for (const char* pattern : patterns) {
    server.Get(pattern, unavailable);
    server.Post(pattern, unavailable);
    server.Put(pattern, unavailable);
    server.Patch(pattern, unavailable);
    server.Delete(pattern, unavailable);
  }
}

std::unique_ptr<httplib::Server> make_server(Services& services, int threads) {
  auto server = std::make_unique<httplib::Server>();
  server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  server->set_payload_max_length(kMaxBodyBytes);
  server->set_tcp_nodelay(true);  // small JSON answers must not wait for delayed ACKs
  server->set_keep_alive_max_count(1000);
  server->set_keep_alive_timeout(5);
  server->set_pre_routing_handler(apply_origin_policy);
  server->set_error_handler(httplib::Server::HandlerWithResponse(fill_error_body));
  server->set_exception_handler([](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
    std::string what = "unknown exception";
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    send_reply(response, internal_error(request.method + " " + request.path + ": " + what));
  });
  add_account_routes(*server, services);
  add_account_change_routes(*server, services);
  add_chat_routes(*server, services);
  add_task_routes(*server, services);
  add_unavailable_routes(*server);
  return server;
}

}  // namespace companion
