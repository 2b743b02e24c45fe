/*
 * Lends out pooled connections and runs writes one at a time. A Lease takes an idle connection or
 * a fresh one and returns it on destruction; WriteTransaction adds the write lock and a
 * transaction around a lease.
 */
#include "database.h"

#include <stdexcept>

#include "migrations.h"
#include "storage/sqlite_engine.h"

namespace companion {

// Returns a reference, so the fallback for NULL or a non-text value has to be static.
const std::string& Row::text(size_t i) const {
  static const std::string empty;
  const auto* value = std::get_if<std::string>(&columns.at(i));
  return value ? *value : empty;
}

std::int64_t Row::integer(size_t i) const {
  const auto* value = std::get_if<std::int64_t>(&columns.at(i));
  return value ? *value : 0;
}

size_t Row::index_of(std::string_view name) const {
  if (names) {
    for (size_t i = 0; i < names->size(); ++i) {
      if ((*names)[i] == name) return i;
    }
  }
  throw std::out_of_range("no column \"" + std::string(name) + "\" in this row");
}

Lease::~Lease() {
  // A moved-from lease holds null and returns nothing.
  if (connection_) owner_->give_back(std::move(connection_));
}

kelt::Expected<std::unique_ptr<WriteTransaction>> WriteTransaction::begin(Database& db) {
  // Locking first means a waiting writer does not occupy a connection.
  std::unique_lock lock(db.write_mutex_);
  KELT_TRY(lease, db.connection());
  KELT_CHECK(lease->begin_write());
  return std::unique_ptr<WriteTransaction>(new WriteTransaction(std::move(lock), std::move(lease)));
}

kelt::Expected<void> WriteTransaction::commit() {
  KELT_CHECK(lease_->exec_script("COMMIT"));
  // Reached only if COMMIT succeeded; otherwise the destructor still rolls back.
  open_ = false;
  return {};
}

WriteTransaction::~WriteTransaction() {
  // Runs before the members are destroyed, so the connection is returned and the lock released
  // after the rollback.
  if (open_) (void)lease_->exec_script("ROLLBACK");
}

kelt::Expected<std::unique_ptr<Database>> Database::open(const std::filesystem::path& file, Synchronous synchronous) {
  return open(std::make_unique<SqliteEngine>(file, synchronous));
}

kelt::Expected<std::unique_ptr<Database>> Database::open(std::unique_ptr<Engine> engine) {
  std::unique_ptr<Database> db(new Database(std::move(engine)));
  KELT_TRY(first, db->engine_->connect());
  KELT_CHECK(apply_migrations(*first));
  db->idle_.push_back(std::move(first));
  return db;
}

kelt::Expected<Lease> Database::connection() {
  {
    std::lock_guard lock(pool_mutex_);
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(connection));
    }
  }
  // Connecting happens outside pool_mutex_, so a slow connect does not block other borrowers.
  KELT_TRY(fresh, engine_->connect());
  return Lease(*this, std::move(fresh));
}

void Database::give_back(std::unique_ptr<Connection> connection) {
  if (!connection->healthy()) return;
  std::lock_guard lock(pool_mutex_);
  idle_.push_back(std::move(connection));
}

}  // namespace companion
