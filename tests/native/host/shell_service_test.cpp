/*
 * Runs the shell plugin's commands through a Bridge against real child processes. Spawn answers
 * with a pid and then sends output line by line to the channel given as onEvent, with Terminated
 * as the last event; stdin_write and kill address the child by that pid. Execute answers once,
 * with the collected output and the exit status. Events stores what the sink delivers by channel
 * and lets a test block until a line or the end arrives. The tests also use the ChildProcesses
 * object directly, to count children or kill them.
 */
#include "host/shell_service.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "loop_fixture.h"
#include "support/env_override.h"
#include "support/temp_folder.h"

namespace kelt {
namespace {

using test::await;
using test::call;

// Collects the events of each channel as the interface would receive them.
struct Events {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<long long, std::vector<Json>> by_channel;
  std::vector<std::string> clients;

  ChannelSink sink() {
    return [this](const Caller& caller, long long channel, Json message) {
      // Messages may arrive on another thread than the one waiting in a test, so the maps and
      // lists are touched under this lock.
      std::lock_guard lock(mutex);
      by_channel[channel].push_back(std::move(message));
      clients.push_back(caller.client);
      changed.notify_all();
    };
  }
  // Every event of the channel up to and including Terminated.
  std::vector<Json> until_terminated(long long channel) {
    std::unique_lock lock(mutex);
    const bool ended = changed.wait_for(lock, std::chrono::seconds(30), [&] {
      auto& v = by_channel[channel];
      // Indexing creates an empty list for a channel that has heard nothing yet, hence the check
      // before back().
      return !v.empty() && v.back()["event"] == "Terminated";
    });
    // Ends the test with an exception, which gtest reports as a failure, rather than returning a
    // partial list.
    if (!ended) throw std::runtime_error("no Terminated event");
    return by_channel[channel];
  }
  // Waits up to 30 seconds for the line instead of looking once. The stream does not matter, and
  // Terminated cannot match because its payload is an object.
  bool has_line(long long channel, const std::string& line) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] {
      for (auto& e : by_channel[channel])
        if (e["payload"] == line) return true;
      return false;
    });
  }
};

struct ShellTest : ::testing::Test {
  test::LoopThread thread;
  BackgroundPool pool{2};
  Bridge bridge{thread.loop(), pool};
  Events events;
  ChildProcesses children;
  void SetUp() override { install_shell_services(bridge, children, events.sink()); }

  Result spawn(Json args, long long channel, std::string client = "page") {
    // The channel is added here, so a test passes just the program, its arguments and its options.
    args["onEvent"] = channel;
    auto f = call(bridge, "plugin:shell|spawn", std::move(args), std::move(client));
    return await(f);
  }
};

Json line(const char* stream, const char* text) { return Json{{"event", stream}, {"payload", text}}; }
// One of the two is null: a normal exit is ended(3, nullptr), a child ended by a signal is
// ended(nullptr, SIGKILL).
Json ended(Json code, Json signal) {
  return Json{{"event", "Terminated"}, {"payload", {{"code", code}, {"signal", signal}}}};
}

TEST_F(ShellTest, OutputArrivesLineByLineThenTermination) {
  // Lines split across writes, a partial last line, invalid UTF-8 and stderr.
  auto pid = spawn({{"program", "zsh"},
                    {"args", {"-c", "printf 'uno\\ndo'; sleep 0.05; printf 's\\ntres'; printf 'e\\xffe\\n' >&2; exit 3"}},
                    {"options", Json::object()}},
                   5);
  ASSERT_TRUE(pid.has_value()) << pid.error();
  EXPECT_TRUE(pid->is_number_integer());
  auto all = events.until_terminated(5);
  std::vector<Json> out, err;
  // Stdout and stderr are separate pipes with no fixed order between them, so they are compared
  // apart. Terminated goes into `out`, which checks that it follows the last stdout line.
  for (auto& e : all) (e["event"] == "Stderr" ? err : out).push_back(e);
  // "do" and "s" are written 50 ms apart and must be joined into "dos"; "tres" has no newline and
  // is delivered when the output ends.
  EXPECT_EQ(out, (std::vector<Json>{line("Stdout", "uno"), line("Stdout", "dos"), line("Stdout", "tres"), ended(3, nullptr)}));
  // The byte FF cannot occur in UTF-8 and is replaced by U+FFFD, which is EF BF BD. The literal is
  // split because the hex escape would otherwise take the following e as another digit.
  EXPECT_EQ(err, (std::vector<Json>{line("Stderr", "e\xEF\xBF\xBD" "e")}));
  EXPECT_EQ(events.clients.front(), "page");
}

TEST_F(ShellTest, OnlyZshAndOllamaMayStart) {
  // The name must match exactly: a path, another case, a trailing space or an added command is
  // refused, by spawn and by execute alike.
  for (const char* program : {"sh", "bash", "/bin/zsh", "zsh ", "ZSH", "", "/usr/bin/ollama", "ollama;sh", "Ollama"}) {
    auto r = spawn({{"program", program}, {"args", {"-c", "echo hi"}}}, 9);
    ASSERT_FALSE(r.has_value()) << program;
    EXPECT_NE(r.error().find("only zsh and ollama can be started"), std::string::npos) << r.error();
    auto f = call(bridge, "plugin:shell|execute", {{"program", program}, {"args", {"-c", "echo hi"}}});
    EXPECT_FALSE(await(f).has_value()) << program;
  }
  EXPECT_EQ(children.running(), 0u);
}

// Ollama installed into the user's prefix is found even when PATH lacks it; its arguments reach
// it one by one, never through a shell.
TEST_F(ShellTest, OllamaFromTheUsersPrefixGetsItsArgumentsVerbatim) {
  test::TempFolder prefix("kelt-ollama-prefix");
  std::filesystem::create_directories(prefix.path() / "bin");
  const auto program = prefix.path() / "bin" / "ollama";
  // Prints each argument on its own line, so an argument split at its spaces would show as extra
  // lines. The temporary stream is closed at the end of this statement, before the file is run.
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\"\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // This folder is never created, so the search along PATH finds nothing and the prefix below has
  // to supply the program.
  test::EnvOverride path("PATH", (prefix.path() / "empty").string());
  test::EnvOverride where("KELT_OLLAMA_PREFIX", prefix.path().string());
  auto pid = spawn({{"program", "ollama"}, {"args", {"pull", "qwen3:8b; touch /tmp/kelt-pwned $(id)"}}}, 11);
  ASSERT_TRUE(pid.has_value()) << pid.error();
  EXPECT_EQ(events.until_terminated(11),
            (std::vector<Json>{line("Stdout", "pull"), line("Stdout", "qwen3:8b; touch /tmp/kelt-pwned $(id)"), ended(0, nullptr)}));
}

TEST_F(ShellTest, StdinReachesTheChildAndKillEndsItsWholeGroup) {
  // After the echo, zsh waits on a background sleep that shares its process group and its output
  // pipe. Killing zsh alone would leave that sleep running for up to 300 seconds.
  auto pid = spawn({{"program", "zsh"}, {"args", {"-c", "read x; echo got:$x; sleep 300 & wait"}}}, 2);
  ASSERT_TRUE(pid.has_value());
  auto write = call(bridge, "plugin:shell|stdin_write", {{"pid", *pid}, {"buffer", "hola\n"}});
  EXPECT_EQ(await(write), Json());
  // Seeing the reply before the kill shows that the input arrived and was read.
  ASSERT_TRUE(events.has_line(2, "got:hola"));
  auto kill = call(bridge, "plugin:shell|kill", {{"cmd", "killChild"}, {"pid", *pid}});
  EXPECT_EQ(await(kill), Json());
  // Terminated arrives only once the background sleep let go of the output pipe too.
  EXPECT_EQ(events.until_terminated(2).back(), ended(nullptr, SIGKILL));
}

TEST_F(ShellTest, ExecuteCollectsOutputAndStatus) {
  auto f = call(bridge, "plugin:shell|execute",
                {{"program", "zsh"}, {"args", {"-c", "echo $KELT_T; echo err >&2; exit 4"}},
                 {"options", {{"env", {{"KELT_T", "valor"}}}, {"cwd", "/"}}}});
  // Unlike the line events of spawn, the collected text keeps its newlines.
  EXPECT_EQ(await(f), (Json{{"code", 4}, {"signal", nullptr}, {"stdout", "valor\n"}, {"stderr", "err\n"}}));
}

TEST_F(ShellTest, AStartThatFailsSaysWhy) {
  // The missing working folder is what makes the start fail; the error names the program but gives
  // the system's reason.
  const Json options = {{"cwd", "/kelt-no-such-folder"}};
  auto r = spawn({{"program", "zsh"}, {"args", {"-c", "echo never"}}, {"options", options}}, 6);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "cannot start zsh: No such file or directory");
  auto f = call(bridge, "plugin:shell|execute",
                {{"program", "zsh"}, {"args", {"-c", "echo never"}}, {"options", options}});
  auto executed = await(f);
  ASSERT_FALSE(executed.has_value());
  EXPECT_EQ(executed.error(), "cannot start zsh: No such file or directory");
  EXPECT_EQ(children.running(), 0u);
}

TEST_F(ShellTest, ExecuteReportsTheSignalThatEndedTheChild) {
  // $$ is the pid of zsh itself, so it dies right after the echo. The output written before that
  // must still be returned, with a null code.
  auto f = call(bridge, "plugin:shell|execute", {{"program", "zsh"}, {"args", {"-c", "echo antes; kill -9 $$"}}});
  EXPECT_EQ(await(f), (Json{{"code", nullptr}, {"signal", SIGKILL}, {"stdout", "antes\n"}, {"stderr", ""}}));
}

TEST_F(ShellTest, ClosingKillsEveryChild) {
  auto pid = spawn({{"program", "zsh"}, {"args", {"-c", "sleep 300"}}}, 3);
  ASSERT_TRUE(pid.has_value());
  // Called directly instead of through the bridge; the channel must still get its Terminated
  // event.
  children.kill_all();
  EXPECT_EQ(events.until_terminated(3).back(), ended(nullptr, SIGKILL));
}

}  // namespace
}  // namespace kelt
