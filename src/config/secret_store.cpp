/*
 * Passes named credentials to the keyring and turns its answers into JSON results, with null for a
 * completed save or delete.
 */
#include "config/secret_store.h"

#include "config/keyring.h"

namespace kelt {

Result save_secure_credential(const std::string& account, const std::string& credential) {
  if (credential.empty()) return fail("Credencial vacía");
  if (auto stored = keyring::store(account, credential); !stored) return fail(stored.error());
  return Json();
}

// A missing or unreadable item gives an empty string, not an error.
Result get_secure_credential(const std::string& account) {
  KELT_TRY(secret, keyring::lookup(account));
  return Json(secret.value_or(""));
}

Result delete_secure_credential(const std::string& account) {
  KELT_TRY(removed, keyring::remove(account));
  // Unlike reading, deleting a missing item is an error.
  if (!removed) return fail("No matching entry found in secure storage");
  return Json();
}

}  // namespace kelt
