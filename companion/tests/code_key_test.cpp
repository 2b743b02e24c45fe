// One-time codes are stored sealed with a key kept outside the database: a copy of the
// database alone cannot check a code, a copy with the key file can, and a damaged key file
// stops the service at start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "secrets.h"
#include "service_harness.h"

namespace companion::testing {
namespace {

// The temporary stream is closed at the end of the statement, so the bytes are on file before a
// service tries to read them. A count of 0 still creates the file.
void write_bytes(const std::filesystem::path& file, size_t count) {
  std::ofstream(file, std::ios::binary) << std::string(count, 'k');
}

TEST(CodeKey, ACopiedDatabaseAloneCannotCheckACode) {
  TempDir dir;
  Service service(dir.path() / "data");
  ASSERT_EQ(service.post("/api/register", {{"email", "ana@example.com"}, {"password", "clave1234"}, {"firstName", "Ana"},
                                           {"lastName", "Pérez"}, {"pseudonym", "ana"}})
                .status,
            201);
  const std::string code = service.take_code("ana@example.com");
  const auto stored = query_database(service.data_dir(), "SELECT code_hash FROM codes");
  ASSERT_EQ(stored.size(), 1u);
  // A plain SHA-256 could be recomputed from the code alone; the stored value must depend on the
  // key as well.
  EXPECT_NE(stored[0][0], sha256_hex(code));

  const auto key_file = service.data_dir() / "code.key";
  struct stat info{};
  ASSERT_EQ(::stat(key_file.c_str(), &info), 0) << "the key is created at first start";
  EXPECT_EQ(info.st_size, 32);
  // The mask drops the file type bits, leaving read and write for the owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  struct Case {
    const char* name;
    std::vector<std::string> extra_args;
    int status;
  };
  // Without the argument the copy's directory has no key file, so that service creates a key of
  // its own and the code does not match. With the original key file the same code is accepted.
  const std::vector<Case> cases = {
      {"database-alone", {}, 400},
      {"database-and-key-file", {"--code-key-file", key_file.string()}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto copy = dir.path() / c.name;
    std::filesystem::create_directories(copy);
    // VACUUM INTO takes a consistent copy while the first service is still running. It refuses a
    // target that already has content, hence a directory for each case. Verifying in a copy leaves
    // the original code unspent for the next case.
    query_database(service.data_dir(), "VACUUM INTO '" + (copy / "companion.db").string() + "'");
    Service elsewhere(copy, c.extra_args);
    EXPECT_EQ(elsewhere.post("/api/verify-email", {{"email", "ana@example.com"}, {"code", code}}).status, c.status);
  }
}

TEST(CodeKey, ADamagedKeyFileStopsTheServiceAtStart) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
  };
  // The key is 32 bytes, so 0, 31 and 64 are all wrong lengths. A directory in the file's place
  // cannot be read as a file even by root, which removing permissions would not ensure.
  const std::vector<Case> cases = {
      {"empty", [](const auto& file) { write_bytes(file, 0); }},
      {"short", [](const auto& file) { write_bytes(file, 31); }},
      {"long", [](const auto& file) { write_bytes(file, 64); }},
      {"unreadable", [](const auto& file) { std::filesystem::create_directories(file); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto data = dir.path() / "data";
    std::filesystem::create_directories(data);
    c.damage(data / "code.key");
    try {
      Service service(data);
      ADD_FAILURE() << "the service started";
    } catch (const std::runtime_error& refused) {
      // The message has to name the key file, so a start that fails for some unrelated reason does
      // not pass as a refusal.
      EXPECT_NE(std::string(refused.what()).find("the code key " + (data / "code.key").string()), std::string::npos)
          << refused.what();
    }
  }
}

}  // namespace
}  // namespace companion::testing
