/*
 * Checks which home folder is chosen: an absolute HOME is taken as written, trailing slash
 * included, while an unset, empty or relative one, "~" among them, gives way to the account's
 * entry.
 */
#include "common/home_folder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "../../support/env_override.h"

namespace {

TEST(HomeFolder, AnAbsoluteHomeWinsElseThePasswordDatabase) {
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  // Copied because getpwuid returns static storage that a later lookup may overwrite.
  const std::string from_account = account->pw_dir;
  const struct {
    std::optional<std::string> home;
    std::string expected;
  } cases[] = {
      {"/home/ana", "/home/ana"}, {"/home/ana/", "/home/ana/"}, {"/", "/"},
      {std::nullopt, from_account}, {"", from_account}, {"relative/home", from_account}, {"~", from_account},
  };
  for (const auto& c : cases) {
    const std::string shown = c.home.value_or("<unset>");
    // Each value is tried as an argument, then through the environment.
    EXPECT_EQ(kelt::home_folder(c.home ? c.home->c_str() : nullptr), c.expected) << shown;
    kelt::test::EnvOverride home("HOME", c.home);
    EXPECT_EQ(kelt::home_folder(), c.expected) << shown;
  }
}

}  // namespace
