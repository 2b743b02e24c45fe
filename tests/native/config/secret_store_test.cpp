/*
 * Saves, reads and deletes credentials through the store's public functions against a running
 * keyring daemon, and checks some results from outside through secret-tool and libsecret. The
 * tests share one keyring and do not clear it between them, so each works on account names of its
 * own; the one name that two tests share is never saved. Secrets passed to remember_secret are
 * searched for on disk after the last test.
 */
#include "config/secret_store.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "keyring_session.h"

namespace {

using kelt::Json;
using kelt::test::remember_secret;

// A failed read is recorded as a test failure and yields "<error>", so the caller's comparison
// fails as well instead of touching a missing value. An account without an item is not a failure:
// it reads as an empty string.
std::string read_secret(const std::string& account) {
  const auto r = kelt::get_secure_credential(account);
  EXPECT_TRUE(r) << r.error();
  return r ? r->get<std::string>() : "<error>";
}

TEST(SecureCredential, SaveReadAndOverwrite) {
  // Both values are noted before the first save, so an assertion that ends the test early still
  // leaves them in the final search.
  remember_secret("sk-first-7f3a91c2");
  remember_secret("sk-second-55e0b7d4");
  ASSERT_TRUE(kelt::save_secure_credential("kelt_groq_key", "sk-first-7f3a91c2"));
  EXPECT_EQ(read_secret("kelt_groq_key"), "sk-first-7f3a91c2");
  const auto second = kelt::save_secure_credential("kelt_groq_key", "sk-second-55e0b7d4");
  ASSERT_TRUE(second) << second.error();
  // A successful save carries JSON null, not the stored text.
  EXPECT_TRUE(second->is_null());
  EXPECT_EQ(read_secret("kelt_groq_key"), "sk-second-55e0b7d4");
  // Another Secret Service client finds the same item under the service and account.
  EXPECT_EQ(kelt::test::secret_tool_lookup("kelt_groq_key"), "sk-second-55e0b7d4");
}

TEST(SecureCredential, EmptyCredentialIsRefusedAndKeepsTheItem) {
  remember_secret("tok-kept-0c9d2e");
  ASSERT_TRUE(kelt::save_secure_credential("mcp-server-1", "tok-kept-0c9d2e"));
  const auto r = kelt::save_secure_credential("mcp-server-1", "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Credencial vacía");
  // The refusal has to come before the stored item is touched: the old token is still there.
  EXPECT_EQ(read_secret("mcp-server-1"), "tok-kept-0c9d2e");
}

TEST(SecureCredential, NeverSavedReadsEmpty) { EXPECT_EQ(read_secret("kelt_never_saved_key"), ""); }

// Deleting is not idempotent. The first call succeeds with null, while a second call gives the
// same error as an account that never had an item.
TEST(SecureCredential, DeleteTwiceAndNeverSaved) {
  ASSERT_TRUE(kelt::save_secure_credential("kelt_mistral_key", "to-be-deleted"));
  const auto first = kelt::delete_secure_credential("kelt_mistral_key");
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(first->is_null());
  EXPECT_EQ(read_secret("kelt_mistral_key"), "");
  for (const char* account : {"kelt_mistral_key", "kelt_never_saved_key"}) {
    const auto again = kelt::delete_secure_credential(account);
    ASSERT_FALSE(again) << account;
    EXPECT_EQ(again.error(), "No matching entry found in secure storage");
  }
}

TEST(SecureCredential, SecretsAreKeptByteForByte) {
  // The cases cover blanks at both ends, multi-byte UTF-8, line breaks with a tab, and a single
  // space, which must not be taken for the refused empty credential.
  const std::string cases[] = {
      "  padded secret with spaces  ",
      "contraseña-ñandú-€-日本語-🔑",
      "line one\nline two\t tab",
      " ",
  };
  int n = 0;
  for (const auto& secret : cases) {
    const std::string account = "exact_" + std::to_string(n++);
    ASSERT_TRUE(kelt::save_secure_credential(account, secret));
    EXPECT_EQ(read_secret(account), secret);
  }
  // Only this value is distinctive enough for the disk search; a lone space, for one, would match
  // ordinary text in almost any file.
  remember_secret("contraseña-ñandú-€-日本語-🔑");
}

TEST(SecureCredential, AccountsAreKeptApart) {
  ASSERT_TRUE(kelt::save_secure_credential("kelt_gemini_key", "gemini-a1b2c3d4"));
  ASSERT_TRUE(kelt::save_secure_credential("kelt_anthropic_key", "anthropic-e5f6a7b8"));
  remember_secret("gemini-a1b2c3d4");
  remember_secret("anthropic-e5f6a7b8");
  EXPECT_EQ(read_secret("kelt_gemini_key"), "gemini-a1b2c3d4");
  EXPECT_EQ(read_secret("kelt_anthropic_key"), "anthropic-e5f6a7b8");
  // Deleting one account must match on the account as well as the service, or the other key would
  // vanish too.
  ASSERT_TRUE(kelt::delete_secure_credential("kelt_gemini_key"));
  EXPECT_EQ(read_secret("kelt_anthropic_key"), "anthropic-e5f6a7b8");
}

TEST(SecureCredential, ItemLivesInTheDefaultCollection) {
  ASSERT_TRUE(kelt::save_secure_credential("kelt_openai_key", "openai-in-default-31c8"));
  remember_secret("openai-in-default-31c8");
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr) << (error ? error->message : "");
  // LOAD_ITEMS makes libsecret fetch the items along with the collection; without it the list read
  // below would not be filled.
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_LOAD_ITEMS, nullptr, &error);
  // Released before the assertion, because a failing ASSERT returns from the test at once.
  g_object_unref(service);
  ASSERT_NE(collection, nullptr) << (error ? error->message : "");
  bool found = false;
  GList* items = secret_collection_get_items(collection);
  for (GList* i = items; i; i = i->next) {
    GHashTable* attributes = secret_item_get_attributes(SECRET_ITEM(i->data));
    const char* service = static_cast<const char*>(g_hash_table_lookup(attributes, "service"));
    const char* account = static_cast<const char*>(g_hash_table_lookup(attributes, "account"));
    // The lookups give null for a missing attribute, so both are checked before a std::string is
    // built from them. The strings belong to the table and must be compared before it is released.
    found = found || (service && account && std::string(service) == "com.quillfen.quillfencode" &&
                      std::string(account) == "kelt_openai_key");
    g_hash_table_unref(attributes);
  }
  // The caller owns both the list and a reference to each item, so both are freed here.
  g_list_free_full(items, g_object_unref);
  g_object_unref(collection);
  EXPECT_TRUE(found);
}

TEST(SecureCredential, SurvivesAKeyringDaemonRestart) {
  remember_secret("survivor-9a8b7c6d");
  ASSERT_TRUE(kelt::save_secure_credential("kelt_openrouter_key", "survivor-9a8b7c6d"));
  kelt::test::restart_keyring_daemon();
  EXPECT_EQ(read_secret("kelt_openrouter_key"), "survivor-9a8b7c6d");
  // The new daemon also takes writes and deletes.
  ASSERT_TRUE(kelt::save_secure_credential("kelt_openrouter_key", "survivor-2-1e2f3a4b"));
  remember_secret("survivor-2-1e2f3a4b");
  EXPECT_EQ(read_secret("kelt_openrouter_key"), "survivor-2-1e2f3a4b");
  EXPECT_TRUE(kelt::delete_secure_credential("kelt_openrouter_key"));
}

}  // namespace
