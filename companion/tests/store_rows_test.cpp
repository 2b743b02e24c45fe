// Rows are read by column name, user rows through the store, and a core failure reaches a
// handler as the one 500 answer.
#include <gtest/gtest.h>

#include "database.h"
#include "http_support.h"
#include "secrets.h"
#include "service_harness.h"
#include "test_database.h"
#include "user_store.h"

namespace companion::testing {
namespace {

// A fresh database with one borrowed connection. Members are destroyed in reverse order, and that
// order is needed: the lease goes first, then the database it came from, then the folder.
struct OpenDatabase {
  TempDir dir;
  std::unique_ptr<Database> db;
  std::optional<Lease> lease;
  OpenDatabase() {
    // Throws because a constructor cannot use ASSERT; the test then fails with the database's own
    // error text.
    auto opened = open_test_database(dir.path());
    if (!opened) throw std::runtime_error(opened.error());
    db = std::move(*opened);
    auto borrowed = db->connection();
    if (!borrowed) throw std::runtime_error(borrowed.error());
    lease.emplace(std::move(*borrowed));
  }
  // The first star opens the optional, the second the lease.
  Connection& connection() { return **lease; }
};

TEST(StoreRows, ColumnsAreFoundByNameWhateverTheSelectOrder) {
  OpenDatabase data;
  auto& db = data.connection();
  ASSERT_TRUE(db.exec_script("CREATE TABLE t (a TEXT, b INTEGER, c TEXT)"));
  ASSERT_TRUE(db.run("INSERT INTO t (a, b, c) VALUES (?, ?, ?)", {std::string("uno"), std::int64_t{7}, nullptr}));
  // The same row in three column orders, the last with aliases and a table alias, so reading by
  // position would fail in at least one.
  for (const char* sql : {"SELECT a, b, c FROM t", "SELECT c, b, a FROM t", "SELECT b AS b, c, a AS a FROM t x"}) {
    auto rows = db.query(sql);
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_EQ(rows->size(), 1u) << sql;
    const Row& row = rows->front();
    EXPECT_EQ(row.text("a"), "uno") << sql;
    EXPECT_EQ(row.integer("b"), 7) << sql;
    EXPECT_TRUE(row.is_null("c")) << sql;
    // NULL reads as empty text, so is_null() is needed to tell it from a stored "".
    EXPECT_EQ(row.text("c"), "") << sql;
    // An unknown column throws instead of passing for an empty value, so a misspelled name cannot
    // go unnoticed.
    EXPECT_THROW((void)row.text("d"), std::out_of_range) << sql;
  }
  // Computed columns are found by the name given with AS.
  auto renamed = db.query("SELECT COUNT(*) AS n, MAX(b) AS top FROM t");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->front().integer("n"), 1);
  EXPECT_EQ(renamed->front().integer("top"), 7);
}

TEST(StoreRows, UserRowsGoThroughTheStore) {
  OpenDatabase data;
  auto& db = data.connection();
  const auto pending = [](std::string email) {
    return NewUser{.email = email, .email_key = email, .password_hash = "h-" + email,
                   .first_name = "Ana", .last_name = "Ruiz", .pseudonym = "ana"};
  };
  auto first = user_store::insert_pending(db, pending("a@x.es"));
  auto second = user_store::insert_pending(db, pending("b@x.es"));
  ASSERT_TRUE(first && second);

  // The first user inserted into an empty database becomes CEO, the next one USER.
  const struct {
    const char* key;
    std::int64_t id;
    const char* role;
  } cases[] = {{"a@x.es", *first, "CEO"}, {"b@x.es", *second, "USER"}};
  for (const auto& c : cases) {
    auto found = user_store::find_by_email_key(db, c.key);
    ASSERT_TRUE(found && *found) << c.key;
    EXPECT_EQ((*found)->user.id, c.id);
    EXPECT_EQ((*found)->user.role, c.role);
    EXPECT_EQ((*found)->user.first_name, "Ana");
    EXPECT_EQ((*found)->password_hash, std::string("h-") + c.key);
    EXPECT_FALSE((*found)->verified);
  }
  auto nobody = user_store::find_by_email_key(db, "c@x.es");
  ASSERT_TRUE(nobody);
  EXPECT_FALSE(*nobody);

  // With `proved` the new password also marks the address as verified; the call without it, on the
  // second user, changes only the password.
  ASSERT_TRUE(user_store::update_password(db, *first, "new", user_store::AddressProof::proved));
  ASSERT_TRUE(user_store::update_password(db, *second, "other"));
  auto a = user_store::find_by_email_key(db, "a@x.es");
  auto b = user_store::find_by_email_key(db, "b@x.es");
  EXPECT_TRUE((*a)->verified);
  EXPECT_EQ((*a)->password_hash, "new");
  EXPECT_FALSE((*b)->verified);
  EXPECT_EQ((*b)->password_hash, "other");

  // open_session() gives the token itself, but sessions are looked up and spared by its SHA-256,
  // so each use below hashes it first.
  auto kept = user_store::open_session(db, *first);
  auto other = user_store::open_session(db, *first);
  ASSERT_TRUE(kept && other);
  // The third argument names the one session to keep: `kept` survives and `other` ends.
  ASSERT_TRUE(user_store::end_sessions(db, *first, sha256_hex(*kept)));
  auto still = user_store::find_session_user(db, sha256_hex(*kept));
  auto ended = user_store::find_session_user(db, sha256_hex(*other));
  ASSERT_TRUE(still && ended);
  ASSERT_TRUE(*still);
  EXPECT_EQ((*still)->email, "a@x.es");
  EXPECT_FALSE(*ended);
  // Without a hash to spare, every session of the user ends, including the one kept above.
  ASSERT_TRUE(user_store::end_sessions(db, *first));
  EXPECT_FALSE(*user_store::find_session_user(db, sha256_hex(*kept)));
}

TEST(StoreRows, ACoreFailureBecomesTheInternalErrorAnswer) {
  // The core's text "disk I/O error" does not reach the client; the answer carries the general
  // message checked below.
  auto failed = as_step(kelt::Expected<int>(kelt::fail("disk I/O error")));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().status, 500);
  EXPECT_EQ(failed.error().body["error"], "Error interno del servicio. Inténtalo de nuevo.");
  EXPECT_TRUE(as_step(kelt::Expected<void>()));
  EXPECT_EQ(*as_step(kelt::Expected<int>(3)), 3);

  const auto handler = [](kelt::Expected<void> step) -> Reply {
    // On failure this leaves the handler with the 500 answer, so the reply below is reached only
    // after a successful step.
    COMPANION_CHECK(step);
    return message_reply("hecho");
  };
  // The empty braces make a successful Expected<void>.
  EXPECT_EQ(handler({}).status, 200);
  EXPECT_EQ(handler(kelt::fail("x")).status, 500);
}

}  // namespace
}  // namespace companion::testing
