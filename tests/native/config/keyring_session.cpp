/*
 * Holds the run-wide state behind the keyring tests: the session home folder, the list of
 * remembered secrets and the HOME changes made for single tests. Tests add secrets to the list
 * while they run, and a gtest environment searches the session home for them after the last test.
 * FreshHome puts its folders below that same home, so the search covers them too.
 */
#include "keyring_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

namespace kelt::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string>& secrets() {
  static std::vector<std::string> list;
  return list;
}

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// After the last test: no remembered secret in any file of the home folder, except inside the
// keyring daemon's own store.
class NoSecretOnDisk : public ::testing::Environment {
 public:
  void TearDown() override {
    const fs::path keyrings = session_home() / ".local/share/keyrings";
    std::error_code ec;
    for (fs::recursive_directory_iterator it(session_home(), ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path() == keyrings) {
        // Without this, the continue would skip only the folder's own entry and the walk would
        // still descend into the daemon's files.
        it.disable_recursion_pending();
        continue;
      }
      if (!it->is_regular_file()) continue;
      const std::string content = slurp(it->path());
      for (const auto& secret : secrets())
        EXPECT_EQ(content.find(secret), std::string::npos) << "a secret leaked into " << it->path();
    }
    // With an empty list the search above would pass without having looked for anything.
    EXPECT_FALSE(secrets().empty());
  }
};

[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment(new NoSecretOnDisk);

}  // namespace

const fs::path& session_home() {
  // HOME is read once, on the first call. FreshHome calls this function before it changes HOME, so
  // the cached value is the wrapper's folder and not a fresh one.
  static const fs::path home = [] {
    const char* value = std::getenv("HOME");
    if (!value || !std::getenv("KELT_KEYRING_SCRATCH")) {
      std::fprintf(stderr, "run this suite through scripts/with-keyring.sh\n");
      std::abort();
    }
    return fs::path(value);
  }();
  return home;
}

FreshHome::FreshHome() {
  static int counter = 0;
  path_ = session_home() / "homes" / std::to_string(++counter);
  fs::create_directories(path_);
  setenv("HOME", path_.c_str(), 1);
}

// HOME goes back to the session home, not to the value it had before construction, so two objects
// must not overlap.
FreshHome::~FreshHome() { setenv("HOME", session_home().c_str(), 1); }

void remember_secret(const std::string& secret) { secrets().push_back(secret); }

void restart_keyring_daemon() {
  const std::string command = std::string(KELT_SOURCE_DIR) + "/scripts/with-keyring.sh --restart";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

std::optional<std::string> secret_tool_lookup(const std::string& account) {
  // Only test accounts made of plain letters reach this command line.
  const std::string command =
      "secret-tool lookup service com.quillfen.quillfencode account '" + account + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (status != 0) return std::nullopt;
  return out;
}

}  // namespace kelt::test
