/*
 * Gives the settings and credential functions bodies that fail at once, touching neither disk nor
 * keyring. They have the same signatures as those in ai_config.cpp and secret_store.cpp, so one
 * program can link only one of the two sets.
 */
#include "config/ai_config.h"
#include "config/secret_store.h"

// Placeholders until the configuration store and the keyring land.
namespace kelt {
namespace {
// Gives, for example, "get_ai_config: not available yet".
Result not_available(const char* name) { return fail(std::string(name) + ": not available yet"); }
}  // namespace

Result get_ai_config() { return not_available("get_ai_config"); }
Result save_ai_config(const Json&) { return not_available("save_ai_config"); }
Result get_ai_api_key() { return not_available("get_ai_api_key"); }
Result save_secure_credential(const std::string&, const std::string&) { return not_available("save_secure_credential"); }
Result get_secure_credential(const std::string&) { return not_available("get_secure_credential"); }
Result delete_secure_credential(const std::string&) { return not_available("delete_secure_credential"); }

}  // namespace kelt
