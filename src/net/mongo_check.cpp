#include <mongoc/mongoc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <system_error>

#include "common/detached_work.h"
#include "common/utf8.h"
#include "net/net_commands.h"

namespace kelt {
namespace {

constexpr auto kListingLimit = std::chrono::seconds(10);
// The driver's own time-outs end an abandoned attempt soon after the limit, never before it.
constexpr int32_t kDriverTimeoutMs = 11000;

void init_driver_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    mongoc_log_set_handler(nullptr, nullptr);  // the host keeps no log; failures are results
    mongoc_init();
  });
}

Json connection_result(bool success, std::string message) {
  Json result = Json::object();
  result["success"] = success;
  result["message"] = std::move(message);
  return result;
}

void cap_timeout(mongoc_uri_t* uri, const char* option, int32_t default_ms) {
  const int32_t current = mongoc_uri_get_option_as_int32(uri, option, default_ms);
  if (current <= 0 || current > kDriverTimeoutMs) mongoc_uri_set_option_as_int32(uri, option, kDriverTimeoutMs);
}

struct UriDeleter {
  void operator()(mongoc_uri_t* uri) const { mongoc_uri_destroy(uri); }
};
using UriPtr = std::unique_ptr<mongoc_uri_t, UriDeleter>;

// Runs on its own thread: client creation (which may look up SRV records) and the listing.
Result create_and_list(const mongoc_uri_t* uri) {
  bson_error_t error{};
  mongoc_client_t* client = mongoc_client_new_from_uri_with_error(uri, &error);
  if (!client) return fail("Error al crear cliente MongoDB: " + to_utf8_lossy(error.message));
  mongoc_client_set_error_api(client, MONGOC_ERROR_API_VERSION_2);
  char** names = mongoc_client_get_database_names_with_opts(client, nullptr, &error);
  Json result;
  if (names) {
    Json databases = Json::array();
    for (char** name = names; *name; ++name) databases.push_back(to_utf8_lossy(*name));
    bson_strfreev(names);
    result = connection_result(true, "✅ Conexión exitosa. " + std::to_string(databases.size()) +
                                         " bases de datos encontradas.");
    result["databases"] = std::move(databases);
  } else {
    result = connection_result(false, "❌ Error de autenticación: " + to_utf8_lossy(error.message));
  }
  mongoc_client_destroy(client);
  return result;
}

bool is_blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

Result test_mongo_connection(const std::string& uri_text) {
  if (is_blank(uri_text)) return connection_result(false, "❌ La URI de conexión está vacía.");
  init_driver_once();
  if (uri_text.find('\0') != std::string::npos) return fail("URI inválida: the URI contains a NUL character");
  bson_error_t error{};
  UriPtr uri(mongoc_uri_new_with_error(uri_text.c_str(), &error));
  if (!uri) return fail("URI inválida: " + to_utf8_lossy(error.message));
  cap_timeout(uri.get(), MONGOC_URI_SERVERSELECTIONTIMEOUTMS, 30000);
  cap_timeout(uri.get(), MONGOC_URI_CONNECTTIMEOUTMS, 10000);
  cap_timeout(uri.get(), MONGOC_URI_SOCKETTIMEOUTMS, 300000);

  // A listing that outlives the limit is abandoned: its thread owns the URI and the client and
  // finishes on its own shortly after, within the driver's time-outs set above.
  const auto deadline = std::chrono::steady_clock::now() + kListingLimit;
  std::optional<Result> outcome;
  try {
    outcome = run_detached_until(
        [uri = std::shared_ptr<mongoc_uri_t>(uri.release(), UriDeleter())] { return create_and_list(uri.get()); },
        deadline);
  } catch (const std::system_error& e) {
    return connection_result(false, "❌ Error de autenticación: " + to_utf8_lossy(e.what()));
  }
  if (!outcome) return connection_result(false, "❌ Timeout: el servidor no respondió en 10 segundos.");
  return std::move(*outcome);
}

}  // namespace kelt
