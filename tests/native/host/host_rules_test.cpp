// Small rules of the host: resource paths, the development server switch, openable links,
// where the served host script goes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "host/app_config.h"
#include "host/companion_address.h"
#include "host/content_security_policy.h"
#include "host/host_scripts.h"
#include "host/opener.h"
#include "host/resources.h"
#include "support/env_override.h"
#include "support/temp_folder.h"

namespace kelt {
namespace {

// An expected value of {} means refused. Query and fragment are cut off first, so
// "/assets/a.js?v=2#x" gives "assets/a.js". Dot segments, empty segments, an encoded climb and a
// trailing slash are refused rather than normalised, even where the result would stay inside, as
// with "/assets/../index.html".
TEST(ResourcePath, MapsRequestsToFilesAndRefusesClimbing) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"/", "index.html"},           {"", "index.html"},
      {"/index.html", "index.html"}, {"/assets/a.js?v=2#x", "assets/a.js"},
      {"/../etc/passwd", {}},        {"/assets/../index.html", {}},
      {"/assets//a.js", {}},         {"/a/./b", {}},
      {"/%2e%2e/x", {}},             {"/docs/", {}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(resource_path(in), out) << in;
}

// An accepted address is reduced to scheme, host and port; a trailing slash, path or query falls
// away. The host must match as a whole, not as a prefix, and the port must be present and within 1
// to 65535, so 0 and 99999 are refused.
TEST(DevServer, OnlyPlainHttpOnTheLoopbackHostWithAPort) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"http://127.0.0.1:1420", "http://127.0.0.1:1420"},
      {"http://localhost:1420/", "http://localhost:1420"},
      {"http://127.0.0.1:1420/index.html?x", "http://127.0.0.1:1420"},
      {"https://127.0.0.1:1420", {}},
      {"http://example.com:1420", {}},
      {"http://127.0.0.1.example.com:1420", {}},
      {"http://127.0.0.1", {}},
      {"http://127.0.0.1:0", {}},
      {"http://127.0.0.1:99999", {}},
      {"http://user@127.0.0.1:1420", {}},
  };
  for (const auto& [in, out] : cases) {
    auto origin = loopback_dev_origin(in);
    // Turns the answer into an optional string, so that a refusal compares equal to an empty table
    // entry.
    EXPECT_EQ(origin ? std::optional(*origin) : std::nullopt, out) << in;
  }
}

// The scheme is matched without regard to case, a bare "https:" with nothing behind it is not
// enough, and a leading space is refused rather than trimmed.
TEST(Opener, OnlyWebMailAndPhoneLinks) {
  for (const char* ok : {"https://example.com", "HTTP://x", "mailto:a@b.c", "tel:+34123"})
    EXPECT_TRUE(is_openable_url(ok)) << ok;
  for (const char* no : {"file:///etc/passwd", "javascript:alert(1)", "app://localhost/x", "ftp://x", "https:", "",
                         "smb://host/share", " https://x"})
    EXPECT_FALSE(is_openable_url(no)) << no;
  // The launching function refuses such an address itself, so a caller need not have asked
  // is_openable_url first.
  EXPECT_FALSE(open_with_desktop("file:///etc/passwd").has_value());
}

// The desktop's opener is replaced by a recorder on PATH: what matters is what we hand it.
TEST(Opener, HandsOnlyOpenableUrlsToTheDesktopOpener) {
  test::TempFolder tools("kelt-opener");
  const auto record = tools / "opened";
  // The recorder prints each argument followed by a bar, so a split or extra argument would show.
  // It writes to a .part file and renames it, because the test polls for the final name and must
  // not read a half-written record.
  const auto opener = tools.write("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + record.string() +
                                                      ".part\"\nmv \"" + record.string() + ".part\" \"" +
                                                      record.string() + "\"\n");
  ::chmod(opener.c_str(), 0755);
  // The recorder's folder comes first so that it wins over an installed xdg-open; the system
  // folders stay because the script calls `mv`.
  test::EnvOverride path("PATH", (tools / "bin").string() + ":/usr/bin:/bin");

  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "https:"}) {
    const auto opened = open_with_desktop(refused);
    ASSERT_FALSE(opened.has_value()) << refused;
    EXPECT_EQ(opened.error(), "URL not allowed: only http, https, mailto and tel addresses can be opened");
  }
  // A shell would split this at the space and expand the $(...), so the record shows whether one
  // was involved. The upper-case scheme has to arrive unchanged too.
  const std::string url = "HTTPS://example.com/a b?c=$(echo no)";
  const auto opened = open_with_desktop(url);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  // The opener is a separate process and may finish after the call has returned, so this polls for
  // about 10 seconds at most (1000 times 10 ms).
  for (int i = 0; i < 1000 && !std::filesystem::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(test::TempFolder::read(record), url + "|") << "the URL, as one argument and nothing else";
}

TEST(Opener, SaysWhyWhenTheOpenerCannotStart) {
  test::TempFolder empty("kelt-opener");
  // PATH names a folder that was never created, so the search for the opener fails with the "No
  // such file or directory" expected below.
  test::EnvOverride path("PATH", (empty / "nothing-here").string());
  const auto opened = open_with_desktop("mailto:equipo@example.com");
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), "cannot open mailto:equipo@example.com: No such file or directory");
}

// The tag goes right behind the opening head tag, whatever attributes that has, or to the very
// start when the page has no head. Plain scripts run in document order, so the host script runs
// before the page's own.
TEST(ServedHostScript, GoesBeforeEveryOtherScript) {
  EXPECT_EQ(with_served_host_script("<html><head lang=x><script src=/a.js></script></head>"),
            "<html><head lang=x><script src=\"/__kelt/host.js\"></script><script src=/a.js></script></head>");
  EXPECT_EQ(with_served_host_script("<script src=/a.js></script>"),
            "<script src=\"/__kelt/host.js\"></script><script src=/a.js></script>");
}

TEST(AppConfig, RefusesAForeignDevelopmentServer) {
  // The store holds no files, so the loopback case below can succeed through the development
  // server alone.
  const ResourceStore none(std::span<const EmbeddedFile>{});
  // An address in a private network is still not loopback and is refused.
  auto config = build_app_config(none, "http://192.168.1.2:1420", false);
  ASSERT_FALSE(config.has_value());
  EXPECT_FALSE(build_app_config(none, nullptr, false).has_value());  // no index.html compiled in
  auto dev = build_app_config(none, "http://127.0.0.1:1420", true);
  ASSERT_TRUE(dev.has_value());
  EXPECT_EQ(dev->origin, "http://127.0.0.1:1420");
  EXPECT_TRUE(dev->automation);
}

struct CompanionUrlCase {
  const char* given;
  const char* expected;  // nullptr: refused
};

// The parameterised cases run as suite Cases/CompanionUrl, so the plain tests further down can use
// the name CompanionUrl without clashing with this fixture.
class CompanionUrl : public ::testing::TestWithParam<CompanionUrlCase> {};

TEST_P(CompanionUrl, AcceptsPlainAddressesOnly) {
  const auto& c = GetParam();
  const auto parsed = parse_companion_url(c.given);
  if (c.expected) {
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(*parsed, c.expected);
  } else {
    EXPECT_FALSE(parsed) << *parsed;
  }
}

// A path is kept but loses its trailing slash, so /api/ becomes /api. A missing scheme or host, an
// empty or out-of-range port, a query and a user part are refused. So are quotes, spaces and
// semicolons: the address is placed inside a script and a policy, where they could end the string
// or the directive.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompanionUrl,
    ::testing::Values(CompanionUrlCase{"http://127.0.0.1:3001", "http://127.0.0.1:3001"},
                      CompanionUrlCase{"https://kelt.example.com/api/", "https://kelt.example.com/api"},
                      CompanionUrlCase{"http://[::1]:4000", "http://[::1]:4000"},
                      CompanionUrlCase{"ftp://host", nullptr}, CompanionUrlCase{"127.0.0.1:3001", nullptr},
                      CompanionUrlCase{"http://", nullptr}, CompanionUrlCase{"http://:3001", nullptr},
                      CompanionUrlCase{"http://host:99999", nullptr}, CompanionUrlCase{"http://host:", nullptr},
                      CompanionUrlCase{"http://host/?q=1", nullptr}, CompanionUrlCase{"http://user@host", nullptr},
                      CompanionUrlCase{"http://host/\"'); alert(1); ('", nullptr},
                      CompanionUrlCase{"http://host; script-src *", nullptr}));

TEST(CompanionUrl, FlagThenEnvironmentThenLoopback) {
  EXPECT_EQ(*choose_companion_url("http://a:1", "http://b:2"), "http://a:1");
  EXPECT_EQ(*choose_companion_url(nullptr, "http://b:2"), "http://b:2");
  // An empty environment value counts as unset.
  EXPECT_EQ(*choose_companion_url(nullptr, ""), kDefaultCompanionUrl);
  EXPECT_EQ(*choose_companion_url(nullptr, nullptr), kDefaultCompanionUrl);
  // A flag that does not parse is an error; the default does not silently take its place.
  EXPECT_FALSE(choose_companion_url("not a url", nullptr));
}

TEST(CompanionUrl, ReachesThePageAndItsPolicy) {
  // The search text includes the quotes and the closing call, so it checks that the address is
  // passed as a string argument to the script's function.
  EXPECT_NE(served_host_script("http://10.0.0.5:3001").find("})(\"http://10.0.0.5:3001\");"), std::string::npos);
  EXPECT_NE(desktop_page_script("app://localhost", "http://10.0.0.5:3001").find("\"http://10.0.0.5:3001\");"),
            std::string::npos);
  const std::string policy = content_security_policy("http://10.0.0.5:3001/kelt");
  const auto connect = policy.find("connect-src");
  ASSERT_NE(connect, std::string::npos);
  // The search starts at connect-src, so the address appearing in an earlier directive alone would
  // not satisfy it.
  EXPECT_NE(policy.find(" http://10.0.0.5:3001", connect), std::string::npos);
  // The policy names the origin alone; the path given with the address must not appear in it.
  EXPECT_EQ(policy.find("/kelt"), std::string::npos);
}

}  // namespace
}  // namespace kelt
