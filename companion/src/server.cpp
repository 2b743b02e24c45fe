/*
 * Builds the HTTP server and decides what happens to a request around its route. Each request
 * first passes a Host check, then the origin policy, and goes on to a route only when neither has
 * answered it. Routes return a Reply value that endpoint() writes into the response, while error
 * statuses and exceptions get their bodies from handlers installed here. The callbacks hold
 * `services` data and `request_counts` by reference, so both must outlive the returned server.
 */
#include "server.h"

#include "admin/request_counts.h"
#include "host_check.h"
#include "log.h"
#include "routes.h"

namespace companion {
namespace {

// A route that uses another method or a custom request header needs it listed here, or browsers
// block the call from an allowed page. They may reuse a preflight answer for 600 seconds, so a
// change can take ten minutes to reach them.
void allow_origin(http::Response& response, const std::string& origin) {
  response.set_header("Access-Control-Allow-Origin", origin);
  response.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
  response.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
  response.set_header("Access-Control-Max-Age", "600");
}

// A page from another origin may not drive the service at all, not even with a "simple"
// request that a browser sends without asking first.
http::Server::HandlerResponse apply_origin_policy(const http::Request& request, http::Response& response) {
  // Set before any return below: the answer depends on Origin, and a cache that ignored this could
  // give one origin's answer to another.
  response.set_header("Vary", "Origin");
  const bool preflight = request.method == "OPTIONS";
  // Without an Origin header the request goes on to its route. An OPTIONS request ends here with
  // an empty 204 and no allow headers.
  if (!request.has_header("Origin")) {
    if (!preflight) return http::Server::HandlerResponse::Unhandled;
    response.status = 204;
    return http::Server::HandlerResponse::Handled;
  }
  const std::string origin = request.get_header_value("Origin");
  if (!origin_allowed(origin)) {
    response.set_header("Connection", "close");
    send_reply(response, error_reply(403, "Origen no permitido."));
    return http::Server::HandlerResponse::Handled;
  }
  // Set before the method is looked at, because the browser needs these headers on the real answer
  // as well as on the preflight.
  allow_origin(response, origin);
  if (!preflight) return http::Server::HandlerResponse::Unhandled;
  response.status = 204;
  return http::Server::HandlerResponse::Handled;
}

void fill_error_body(const http::Request& request, http::Response& response) {
  switch (response.status) {
    case 404:
      send_reply(response, error_reply(404, "Ruta no encontrada: " + request.method + " " + request.path));
      break;
    case 413:
      // The body was over the limit before any handler saw it; answer like every other bad body.
      send_reply(response, error_reply(400, kBodyTooLarge));
      break;
    case 408:
      send_reply(response, error_reply(408, "La petición llegó demasiado despacio."));
      break;
    case 503:
      send_reply(response, error_reply(503, "El servicio está ocupado. Inténtalo de nuevo en un momento."));
      break;
    default:
      // Other statuses keep their own code and get only a general text.
      send_reply(response, error_reply(response.status, "Petición no válida."));
  }
}

}  // namespace

// The closure owns the handler, but whatever the handler itself captured by reference must live as
// long as the server.
http::Server::Handler endpoint(Endpoint handler) {
  return [handler = std::move(handler)](const http::Request& request, http::Response& response) {
    send_reply(response, handler(request));
  };
}

std::unique_ptr<http::Server> make_server(Services& services, RequestCounts& request_counts, int threads) {
  http::ServerLimits limits;
  limits.workers = threads;
  // The cap for routes that name none; a route can pass its own when it is registered, as the
  // slide deck route does.
  limits.default_max_body = kMaxFormBodyBytes;
  // A handful of saved chats at their largest; anything past it waits with a 503.
  limits.body_bytes_in_flight = 8 * kMaxBodyBytes;
  limits.body_timeout = std::chrono::seconds(30);
  auto server = std::make_unique<http::Server>(limits);
  // Static because the pre-routing callback keeps a reference to the list after this function has
  // returned.
  static const std::vector<std::string> no_names;
  const std::vector<std::string>& allowed_hosts = services.access ? services.access->allowed_hosts : no_names;
  server->set_pre_routing_handler([&allowed_hosts](const http::Request& request, http::Response& response) {
    if (auto refused = refuse_host(request, allowed_hosts)) {
      response.set_header("Connection", "close");
      send_reply(response, *refused);
      return http::Server::HandlerResponse::Handled;
    }
    return apply_origin_policy(request, response);
  });
  server->set_error_handler(fill_error_body);
  server->set_request_observer([&request_counts](std::string_view method, std::string_view route, int status) {
    request_counts.record(method, route, status);
  });
  // Rethrowing is the way to reach the text inside an exception_ptr. Anything not derived from
  // std::exception keeps the text "unknown exception".
  server->set_exception_handler([](const http::Request& request, http::Response& response, std::exception_ptr error) {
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
  add_task_run_routes(*server, services);
  add_slide_deck_routes(*server, services);
  add_memory_routes(*server, services);
  add_loop_routes(*server, services);
  add_ceo_settings_routes(*server, services);
  add_user_admin_routes(*server, services);
  add_model_chat_routes(*server, services);
  add_usage_routes(*server, services, request_counts);
  add_swarm_routes(*server, services);
  add_sandbox_routes(*server, services);
  return server;
}

}  // namespace companion
