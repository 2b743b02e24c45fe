/*
 * Builds the replies that handlers return, checks their JSON input and writes the result to the
 * HTTP response. json_object_body turns a request body into an object, and required_text and
 * required_raw_text then take members from it; a failure comes back as a finished 400 reply inside
 * a Step, so a handler can return it unchanged. send_reply is where a Reply becomes status,
 * headers and content.
 */
#include "http_support.h"

#include "common/bounded_json.h"
#include "database.h"
#include "log.h"
#include "plain_text.h"

namespace companion {

Reply json_reply(int status, kelt::Json body) { return Reply{status, std::move(body), {}}; }

Reply error_reply(int status, std::string message) {
  kelt::Json body = kelt::Json::object();
  body["error"] = std::move(message);
  return Reply{status, std::move(body), {}};
}

Reply message_reply(std::string message) {
  kelt::Json body = kelt::Json::object();
  body["message"] = std::move(message);
  return Reply{200, std::move(body), {}};
}

Reply file_reply(std::string bytes, std::string content_type, std::string name) {
  Reply reply;
  reply.file_type = std::move(content_type);
  reply.file_bytes = std::move(bytes);
  reply.file_name = std::move(name);
  return reply;
}

Reply internal_error(std::string_view what) {
  // The database case is known only by how the error text starts; wording put in front of
  // kDatabaseUnavailable on the way here would turn the 503 into a 500.
  if (what.starts_with(kDatabaseUnavailable)) {
    log_line(std::string(what));
    return error_reply(503, "La base de datos no responde. Inténtalo de nuevo en unos segundos.");
  }
  log_line("internal error: " + std::string(what));
  return error_reply(500, "Error interno del servicio. Inténtalo de nuevo.");
}

Step<kelt::Json> json_object_body(const http::Request& request) {
  // Measured before parsing, so an oversized body costs no parse. Exactly 8 MiB still passes.
  if (request.body.size() > kMaxBodyBytes) return std::unexpected(error_reply(400, kBodyTooLarge));
  static constexpr kelt::JsonLimits kLimits{.max_depth = 256, .max_values = 500'000};
  auto body = kelt::parse_bounded_json(request.body, kLimits);
  if (!body) {
    switch (body.error()) {
      case kelt::JsonRejection::too_deep:
        return std::unexpected(error_reply(400, "El cuerpo de la petición anida demasiados niveles (máximo 256)."));
      case kelt::JsonRejection::too_many_values:
        return std::unexpected(error_reply(400, "El cuerpo de la petición tiene demasiados elementos."));
      case kelt::JsonRejection::syntax:
        break;
    }
    return std::unexpected(error_reply(400, "El cuerpo de la petición no es JSON válido."));
  }
  // Arrays, numbers and strings are valid JSON too; refusing them here lets callers look up
  // members without testing the type first.
  if (!body->is_object()) return std::unexpected(error_reply(400, "El cuerpo de la petición debe ser un objeto JSON."));
  return std::move(*body);
}

namespace {

// A missing member, a null and an empty string share one answer; a value of another type gets its
// own.
Step<std::string> text_member(const kelt::Json& body, const char* key, size_t max_bytes, bool trim) {
  const auto found = body.find(key);
  if (found == body.end() || found->is_null()) {
    return std::unexpected(error_reply(400, "Falta el campo \"" + std::string(key) + "\"."));
  }
  if (!found->is_string()) return std::unexpected(error_reply(400, "El campo \"" + std::string(key) + "\" debe ser texto."));
  std::string value = found->get<std::string>();
  if (trim) value = companion::trimmed(value);
  // Tested after trimming, so a value that trims to nothing counts as missing.
  if (value.empty()) return std::unexpected(error_reply(400, "Falta el campo \"" + std::string(key) + "\"."));
  // Counts bytes, not characters: "ñ" takes two in UTF-8.
  if (value.size() > max_bytes) {
    return std::unexpected(error_reply(400, "El campo \"" + std::string(key) + "\" es demasiado largo."));
  }
  return value;
}

bool loopback_page(std::string_view origin, std::string_view scheme, std::string_view host) {
  const std::string prefix = std::string(scheme) + "://" + std::string(host);
  if (!origin.starts_with(prefix)) return false;
  auto rest = origin.substr(prefix.size());
  if (rest.empty()) return true;
  // The size includes the colon, so 2 to 6 means one to five digits.
  if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6) return false;
  for (char c : rest.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

Step<std::string> required_text(const kelt::Json& body, const char* key, size_t max_bytes) {
  return text_member(body, key, max_bytes, true);
}

Step<std::string> required_raw_text(const kelt::Json& body, const char* key, size_t max_bytes) {
  return text_member(body, key, max_bytes, false);
}

bool origin_allowed(std::string_view origin) {
  return origin == "app://localhost" || loopback_page(origin, "http", "127.0.0.1") ||
         loopback_page(origin, "https", "127.0.0.1") || loopback_page(origin, "http", "localhost");
}

void send_reply(http::Response& response, const Reply& reply) {
  response.status = reply.status;
  if (reply.retry_after > 0) response.set_header("Retry-After", std::to_string(reply.retry_after));
  // A file wins over any JSON in the reply. Its name goes between the quotes unescaped, which is
  // why it must be plain.
  if (!reply.file_type.empty()) {
    response.set_header("Content-Disposition", "attachment; filename=\"" + reply.file_name + "\"");
    response.set_content(reply.file_bytes, reply.file_type);
    return;
  }
  // With replace, invalid UTF-8 in a string becomes U+FFFD; the default handler would throw here.
  response.set_content(reply.json_text.empty() ? reply.body.dump(-1, ' ', false, kelt::Json::error_handler_t::replace)
                                               : reply.json_text,
                       "application/json; charset=utf-8");
}

}  // namespace companion
