/*
 * Runs kelt::set_ollama_path against fake shell tools and checks which programs it starts, in what
 * order and with what surroundings. The fixture points PATH at a scratch folder holding only the
 * fakes, and these write to one shared log that the tests read back. A test changes a tool before
 * making the call, by removing it or taking away its execute permission, to provoke one particular
 * failure. Since the server outlives the call, tests that expect it to start poll the log for its
 * final line before they judge the contents.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "models/model_commands.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Stand-ins for systemctl, pkill and ollama, alone on PATH: each appends its name and arguments
// ("|"-separated, so spaces inside one argument stay visible) to a log, with a clock reading.
class FakeTools : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = dir_.folder("bin");
    log_ = dir_.path() / "calls.log";
    // Copied into a string before PATH is replaced, because the pointer from getenv may not
    // survive setenv.
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", bin_.c_str(), 1);
    ::setenv("KELT_FAKE_LOG", log_.c_str(), 1);
    const std::string record =
        "printf '%s' \"$0\" | { IFS= read -r self; printf '%s' \"${self##*/}\"; } >> \"$KELT_FAKE_LOG\"\n"
        "for a in \"$@\"; do printf '|%s' \"$a\" >> \"$KELT_FAKE_LOG\"; done\n"
        "printf ' @%s\\n' \"$(/bin/date +%s%N)\" >> \"$KELT_FAKE_LOG\"\n";
    // Both exit with failure, as pkill does when no process matched: that is not an error.
    tool("systemctl", record + "exit 1\n");
    tool("pkill", record + "exit 1\n");
    // The sixth field of /proc/$$/stat is the session id. "done" is written last, so a reader that
    // sees it has the other lines too.
    tool("ollama",
         record +
             "read -r pid comm state ppid pgrp sid rest < /proc/$$/stat\n"
             "printf 'models=%s\\nsid=%s\\nstdin=%s\\n' \"$OLLAMA_MODELS\" \"$sid\" "
             "\"$(/usr/bin/readlink /proc/$$/fd/0)\" >> \"$KELT_FAKE_LOG\"\n"
             "printf 'done\\n' >> \"$KELT_FAKE_LOG\"\n");
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    ::unsetenv("KELT_FAKE_LOG");
  }

  void tool(const std::string& name, const std::string& body) {
    const auto path = bin_ / name;
    // The temporary stream is closed at the end of this statement, so the script is complete
    // before it becomes executable.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
  }
  void remove_tool(const std::string& name) { fs::remove(bin_ / name); }

  std::string log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The detached server writes its lines after the command has returned.
  std::string log_after_server_started() const {
    // Waits at most 500 times 10 ms, about five seconds. On timeout the caller gets the log as it
    // stands and its own assertions report what is missing.
    for (int i = 0; i < 500 && log().find("done\n") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return log();
  }

  // Lines of the log with their clock readings cut off.
  static std::vector<std::string> calls(const std::string& text, std::vector<long long>* stamps = nullptr) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      // Searching from the right keeps an " @" inside an argument intact. "ollama|serve @123"
      // gives "ollama|serve" and the stamp 123, while lines without a stamp, such as "sid=...",
      // are skipped.
      const auto at = line.rfind(" @");
      if (at == std::string::npos) continue;
      if (stamps) stamps->push_back(std::stoll(line.substr(at + 2)));
      lines.push_back(line.substr(0, at));
    }
    return lines;
  }

  ScratchDir dir_;
  fs::path bin_, log_;
  std::string old_path_;
};

TEST_F(FakeTools, SetsTheFolderEndsOllamaWaitsAndStartsItAgain) {
  // The space in the folder shows that the path travels as one argument: split up, it would appear
  // in the log with an extra "|".
  const std::string folder = "/srv/mis modelos/ollama";
  const auto r = kelt::set_ollama_path(folder);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Ruta OLLAMA_MODELS configurada a /srv/mis modelos/ollama. Ollama reiniciado.");

  const std::string text = log_after_server_started();
  std::vector<long long> stamps;
  const auto lines = calls(text, &stamps);
  const std::vector<std::string> expected = {
      "systemctl|--user|set-environment|OLLAMA_MODELS=/srv/mis modelos/ollama",
      "pkill|-u|" + std::to_string(::getuid()) + "|-x|ollama",
      "ollama|serve",
  };
  ASSERT_EQ(lines, expected) << text;
  // Stamps are in nanoseconds and run parallel to the lines: index 1 is pkill, index 2 is ollama.
  EXPECT_GE(stamps[2] - stamps[1], 500'000'000LL) << "half a second between ending and starting Ollama";

  EXPECT_NE(text.find("models=/srv/mis modelos/ollama\n"), std::string::npos) << text;
  EXPECT_NE(text.find("stdin=/dev/null\n"), std::string::npos) << text;
  const auto sid_at = text.find("sid=");
  ASSERT_NE(sid_at, std::string::npos);
  const pid_t server_session = std::stoi(text.substr(sid_at + 4));
  EXPECT_NE(server_session, ::getsid(0)) << "the server runs in a session of its own";
}

TEST_F(FakeTools, WithoutSystemctlNothingElseRuns) {
  remove_tool("systemctl");
  const auto r = kelt::set_ollama_path("/models");
  ASSERT_FALSE(r);
  // A missing systemctl stops the command, whereas the fake that exits with 1 does not.
  EXPECT_EQ(r.error(), "Failed to setenv: No such file or directory");
  EXPECT_EQ(log(), "");
}

TEST_F(FakeTools, WithoutPkillOllamaStillStarts) {
  remove_tool("pkill");
  const auto r = kelt::set_ollama_path("/models");
  ASSERT_TRUE(r) << r.error();
  const auto lines = calls(log_after_server_started());
  EXPECT_EQ(lines, (std::vector<std::string>{"systemctl|--user|set-environment|OLLAMA_MODELS=/models", "ollama|serve"}));
}

TEST_F(FakeTools, WithoutOllamaTheStartFails) {
  remove_tool("ollama");
  const auto r = kelt::set_ollama_path("/models");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Failed to start Ollama: No such file or directory");
  // systemctl and pkill had both run by the time the start failed.
  EXPECT_EQ(calls(log()).size(), 2u);
}

TEST_F(FakeTools, OllamaThatCannotBeExecutedIsReported) {
  // The file is there but not executable, a different failure from a missing one, so just the
  // start of the message is compared.
  fs::permissions(bin_ / "ollama", fs::perms::owner_read | fs::perms::owner_write);
  const auto r = kelt::set_ollama_path("/models");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Failed to start Ollama: ")) << r.error();
}

}  // namespace
