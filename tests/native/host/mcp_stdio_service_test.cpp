/*
 * Drives the MCP stdio commands through a Bridge, with ordinary programs such as `cat` and `sh`
 * acting as the servers. A start call names the command line and a channel and answers with a pid,
 * which later send and stop calls use to reach the child. What the child does comes back as events
 * through the sink installed in SetUp. The sink stores them under the mutex and signals the
 * condition variable on which the tests wait.
 */
#include "mcp/stdio_service.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "loop_fixture.h"

namespace kelt {
namespace {

using test::await;
using test::call;

struct McpStdioTest : ::testing::Test {
  test::LoopThread thread;
  BackgroundPool pool{2};
  Bridge bridge{thread.loop(), pool};
  ChildProcesses servers;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Json> events;
  void SetUp() override {
    install_mcp_stdio_services(bridge, servers, [this](const Caller&, long long channel, Json message) {
      std::lock_guard lock(mutex);
      // Channel 3 is the number the tests pass as onEvent; with another number nothing would be
      // stored and the waits would time out.
      if (channel == 3) events.push_back(std::move(message));
      changed.notify_all();
    });
  }
  Result run(const std::string& name, Json args) {
    auto f = call(bridge, name, std::move(args), "page");
    return await(f);
  }
  // Waits for an event of `kind`; answers every event so far.
  std::vector<Json> until(const std::string& kind) {
    // The wait gives up the lock while it sleeps, so the sink can append. The predicate scans from
    // the start, so an event that came before this call is found too.
    std::unique_lock lock(mutex);
    const bool seen = changed.wait_for(lock, std::chrono::seconds(20), [&] {
      for (auto& e : events)
        if (e["event"] == kind) return true;
      return false;
    });
    if (!seen) throw std::runtime_error("no " + kind + " event");
    return events;
  }
};

TEST_F(McpStdioTest, RelaysOneMessagePerLineAndStopsTheServer) {
  // `cat` answers every line with itself: the simplest server that speaks line-framed messages.
  auto pid = run("mcp_stdio_start", {{"command", {"cat"}}, {"onEvent", 3}});
  ASSERT_TRUE(pid) << pid.error();
  // Travels as a string, not as parsed JSON, so the escaped quotes have to come back exactly as
  // sent.
  const std::string message = R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"q":"a b \"c\""}})";
  ASSERT_TRUE(run("mcp_stdio_send", {{"pid", *pid}, {"message", message}}));
  std::vector<Json> seen;
  {
    std::unique_lock lock(mutex);
    // Waits for an event of whatever kind, so that an error event shows up in the comparison below
    // instead of as a timeout.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return !events.empty(); }));
    seen = events;
  }
  EXPECT_EQ(seen.front(), (Json{{"event", "Stdout"}, {"payload", message}}));

  // A line break would turn one message into two, since lines are the frames.
  auto refused = run("mcp_stdio_send", {{"pid", *pid}, {"message", "{}\n{}"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Mensaje MCP no válido: contiene un salto de línea");

  ASSERT_TRUE(run("mcp_stdio_stop", {{"pid", *pid}}));
  // 9 is SIGKILL: stopping kills the child instead of waiting for it to leave.
  EXPECT_EQ(until("Terminated").back()["payload"]["signal"], 9);
}

TEST_F(McpStdioTest, AnOverlongLineIsDroppedAndReported) {
  // The first line is ten bytes over the limit and gets its newline from the first `echo`. The
  // second line shows that reading goes on normally after the drop.
  const std::string script = "head -c " + std::to_string(kMcpMaxLineBytes + 10) + " /dev/zero | tr '\\0' x; echo; echo after";
  auto pid = run("mcp_stdio_start", {{"command", {"sh", "-c", script}}, {"onEvent", 3}});
  ASSERT_TRUE(pid) << pid.error();
  auto all = until("Terminated");
  std::vector<Json> kinds;
  // Terminated is reduced to its name, which leaves its payload out of the comparison; other
  // events are compared whole.
  for (auto& e : all) kinds.push_back(e["event"] == "Terminated" ? Json("Terminated") : e);
  EXPECT_EQ(kinds, (std::vector<Json>{
                       {{"event", "Error"}, {"payload", "line longer than 4194304 bytes dropped"}},
                       {{"event", "Stdout"}, {"payload", "after"}},
                       "Terminated",
                   }));
}

TEST_F(McpStdioTest, CommandsThatCannotStartAreClearErrors) {
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json::array(), "Comando MCP vacío"},
      {Json{""}, "Comando MCP vacío"},
      {Json{"cat", 3}, "El comando MCP debe ser una lista de textos"},
      {Json{"no-such-mcp-server-xyz"}, "cannot start no-such-mcp-server-xyz: No such file or directory"},
  };
  for (const auto& [command, error] : cases) {
    auto r = run("mcp_stdio_start", {{"command", command}, {"onEvent", 3}});
    ASSERT_FALSE(r) << command.dump();
    EXPECT_EQ(r.error(), error);
  }
}

}  // namespace
}  // namespace kelt
