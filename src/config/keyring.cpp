#include "config/keyring.h"

#include <libsecret/secret.h>

#include <memory>

#include "common/utf8.h"

namespace kelt::keyring {
namespace {

// Matched on service and account only, so that items written by other Secret Service clients
// under the same pair (secret-tool, say) are the same items.
const SecretSchema kSchema = {
    "org.freedesktop.Secret.Generic",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ServicePtr = std::unique_ptr<SecretService, GObjectUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

std::string take_message(GError* error) {
  std::string message = error && error->message ? to_utf8_lossy(error->message) : "Secret Service error";
  if (error) g_error_free(error);
  return message;
}

// A private connection per call rather than the shared one: the shared proxy keeps its
// encryption session, which goes stale when the keyring daemon is restarted.
Expected<ServicePtr> open_service() {
  GError* error = nullptr;
  SecretService* service =
      secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (!service) return fail(take_message(error));
  return ServicePtr(service);
}

// The strings are borrowed: `account` must outlive the table.
AttributesPtr attributes_for(const std::string& account) {
  AttributesPtr table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(kService));
  g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  return table;
}

}  // namespace

Expected<void> store(const std::string& account, const std::string& secret) {
  KELT_TRY(service, open_service());
  const auto attributes = attributes_for(account);
  const std::string label = std::string(kService) + " (" + account + ")";
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GError* error = nullptr;
  if (!secret_service_store_sync(service.get(), &kSchema, attributes.get(), SECRET_COLLECTION_DEFAULT,
                                 label.c_str(), value.get(), nullptr, &error))
    return fail(take_message(error));
  return {};
}

Expected<std::optional<std::string>> lookup(const std::string& account) {
  KELT_TRY(service, open_service());
  const auto attributes = attributes_for(account);
  GError* error = nullptr;
  ValuePtr value(secret_service_lookup_sync(service.get(), &kSchema, attributes.get(), nullptr, &error));
  if (error) g_error_free(error);  // an unreadable item reads as a missing one
  if (!value) return std::optional<std::string>{};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  std::string secret(bytes ? bytes : "", bytes ? length : 0);
  if (!is_valid_utf8(secret)) return std::optional<std::string>{};
  return std::optional<std::string>(std::move(secret));
}

Expected<bool> remove(const std::string& account) {
  KELT_TRY(service, open_service());
  const auto attributes = attributes_for(account);
  GError* error = nullptr;
  const bool removed = secret_service_clear_sync(service.get(), &kSchema, attributes.get(), nullptr, &error);
  if (error) return fail(take_message(error));
  return removed;
}

}  // namespace kelt::keyring
