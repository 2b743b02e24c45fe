// The window starts the companion through the user's service manager only when the unit's
// companion is the one it talks to, nothing answers there, a systemd user instance runs and the
// unit is installed. A fake systemctl first on PATH records what it was asked.
#include "desktop/companion_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <thread>

#include "support/env_override.h"
#include "support/ports.h"
#include "support/temp_folder.h"

namespace kelt {
namespace {

using test::TempFolder;
using Step = CompanionServiceStep;

// A pretend computer for one case: a temporary root, the environment variables the service code is
// given, and a port on which nothing listens. A new Machine has a home and a fake systemctl but
// neither a user manager nor a unit; each case adds what it needs.
struct Machine {
  TempFolder root{"kelt-service"};
  std::map<std::string, std::string> env;
  CompanionServiceSetup setup;
  int port = test::closed_loopback_port();

  Machine() {
    env["HOME"] = (root / "home").string();
    // The fake writes its arguments, one per line, to a file named after itself with ".args"
    // added, which is the path args_file() returns.
    const auto fake = root.write("bin/systemctl", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
    ::chmod(fake.c_str(), 0755);
    setup.system_unit_folders = {root / "usr/lib/systemd/user"};
    // The URL is copied with the port of this moment, so a test that changes port later must set
    // unit_url again.
    setup.unit_url = url();
    // The lookup reads the map at call time, so variables set after construction count. It holds a
    // pointer to this object, so a Machine must not be copied or moved.
    setup.env = [this](const char* name) -> std::optional<std::string> {
      auto found = env.find(name);
      return found == env.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
  }
  std::string url(std::string_view host = "127.0.0.1") const {
    return "http://" + std::string(host) + ":" + std::to_string(port);
  }
  // Two things stand for a running user manager: XDG_RUNTIME_DIR and the systemd/private entry
  // below it.
  void user_manager() {
    env["XDG_RUNTIME_DIR"] = (root / "run").string();
    root.file("run/systemd/private");
  }
  void system_unit() { root.write("usr/lib/systemd/user/kelt-companion.service", "[Service]\n"); }
  std::filesystem::path args_file() const { return root / "bin/systemctl.args"; }
  // The fake runs detached: give it a moment to write down its arguments.
  std::optional<std::string> systemctl_args(std::chrono::milliseconds wait) const {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
      const std::string text = TempFolder::read(args_file());
      if (!text.empty() && text.ends_with('\n')) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }
};

struct Case {
  const char* name;
  std::function<void(Machine&)> arrange;
  Step expected;
};

TEST(CompanionService, StartsTheUnitOnlyWhenEveryConditionHolds) {
  const std::vector<Case> cases = {
      {"unit in the system folder", [](Machine& m) { m.user_manager(); m.system_unit(); }, Step::started},
      {"unit in the user's own folder",
       [](Machine& m) {
         m.user_manager();
         m.env["XDG_CONFIG_HOME"] = (m.root / "config").string();
         m.root.write("config/systemd/user/kelt-companion.service", "[Service]\n");
       },
       Step::started},
      {"unit under XDG_DATA_DIRS",
       [](Machine& m) {
         m.user_manager();
         // The unit lies only in the second of the two folders, so the search has to split the
         // list at the colon and go past the first entry.
         m.env["XDG_DATA_DIRS"] = (m.root / "share-a").string() + ":" + (m.root / "share-b").string();
         m.root.write("share-b/systemd/user/kelt-companion.service", "[Service]\n");
       },
       Step::started},
      {"no systemd user instance", [](Machine& m) { m.system_unit(); }, Step::no_user_manager},
      {"runtime folder without the manager's socket",
       [](Machine& m) {
         m.system_unit();
         // The variable points to a folder that exists, so the variable alone must not count as a
         // running manager.
         m.env["XDG_RUNTIME_DIR"] = (m.root / "run").string();
         m.root.folder("run");
       },
       Step::no_user_manager},
      {"unit not installed", [](Machine& m) { m.user_manager(); }, Step::no_unit},
      {"unit masked by the user",
       [](Machine& m) {
         m.user_manager();
         m.system_unit();
         m.root.folder("home/.config/systemd/user");
         // A link to /dev/null is how systemd masks a unit. The user's folder has to win over the
         // installed copy in the system folder, which is present here as well.
         m.root.link("/dev/null", "home/.config/systemd/user/kelt-companion.service");
       },
       Step::no_unit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    // The fake must come first on the process's real PATH, which is separate from the map in
    // Machine.
    test::EnvOverride path("PATH", (m.root / "bin").string() + ":/usr/bin:/bin");
    c.arrange(m);
    EXPECT_EQ(start_companion_service(m.url(), m.setup), c.expected);
    if (c.expected == Step::started) {
      // The long limit costs nothing when the call works, since the wait ends with the first
      // complete text. The exact lines also fix the argument order and --no-block, which keeps
      // systemctl from waiting for the start job.
      EXPECT_EQ(m.systemctl_args(std::chrono::seconds(5)), "--user\n--no-block\nstart\nkelt-companion.service\n");
    } else {
      EXPECT_EQ(m.systemctl_args(std::chrono::milliseconds(150)), std::nullopt);
    }
  }
}

// All other conditions for a start hold here, so only the address or the answering port can be
// what prevents it.
TEST(CompanionService, LeavesARunningOrDistantCompanionAlone) {
  Machine m;
  test::EnvOverride path("PATH", (m.root / "bin").string() + ":/usr/bin:/bin");
  m.user_manager();
  m.system_unit();

  EXPECT_EQ(start_companion_service("https://companion.example.com", m.setup), Step::elsewhere);
  // The host is the same but the port differs, and that is enough to make it another companion.
  EXPECT_EQ(start_companion_service("http://127.0.0.1:" + std::to_string(test::closed_loopback_port()), m.setup),
            Step::elsewhere);
  {
    test::LoopbackListener listener;
    m.port = listener.port();
    // The machine takes over the listener's port, so the unit's URL is built again to match. The
    // call then uses localhost and a path, which must still count as the same companion as
    // 127.0.0.1.
    m.setup.unit_url = m.url();
    EXPECT_EQ(start_companion_service(m.url("localhost") + "/api", m.setup), Step::already_running);
  }
  EXPECT_EQ(m.systemctl_args(std::chrono::milliseconds(150)), std::nullopt);
}

TEST(CompanionService, ReportsASystemctlThatCannotBeRun) {
  Machine m;
  // This folder is never created and is the only one on PATH, so no systemctl can be found
  // although every condition for a start holds.
  test::EnvOverride path("PATH", (m.root / "empty").string());
  m.user_manager();
  m.system_unit();
  EXPECT_EQ(start_companion_service(m.url("localhost"), m.setup), Step::start_failed);
}

}  // namespace
}  // namespace kelt
