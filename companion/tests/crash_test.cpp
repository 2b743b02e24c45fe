// The service is killed (SIGKILL) in the middle of writing chats; after a restart the
// database opens cleanly and holds every write that had been acknowledged.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "service_harness.h"
#include "test_database.h"

namespace companion::testing {
namespace {

Json numbered_messages(const std::string& chat, int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) list.push_back({{"role", i % 2 ? "ai" : "user"}, {"text", chat + "#" + std::to_string(i)}});
  return list;
}

TEST(CrashSafety, AcknowledgedChatWritesSurviveKill9) {
  TempDir dir;
  Service service(dir.path() / "data");
  const std::string token = service.sign_up("ana@example.com");

  std::mutex mutex;
  std::map<std::string, int> acknowledged;  // chat id → messages the service confirmed
  std::atomic<int> acks{0};
  std::atomic<bool> stop{false};
  const auto writer = [&](int number) {
    while (!stop) {
      auto created = service.post("/api/chats", {{"firstMessage", "escritor " + std::to_string(number)}}, token);
      if (created.status != 201) return;
      const std::string id = created.body["_id"];
      {
        std::lock_guard lock(mutex);
        acknowledged[id] = 0;
      }
      ++acks;
      for (int count = 1; count <= 6 && !stop; ++count) {
        if (service.put("/api/chats/" + id, {{"messages", numbered_messages(id, count)}}, token).status != 200) return;
        std::lock_guard lock(mutex);
        acknowledged[id] = count;
        ++acks;
      }
    }
  };
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i) writers.emplace_back(writer, i);
  // Kill once plenty has been written, with the writers still going.
  for (int waited = 0; acks < 300 && waited < 60000; waited += 5) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  service.kill_hard();
  stop = true;
  for (auto& thread : writers) thread.join();
  ASSERT_GE(acks.load(), 300);

  service.start();
  ASSERT_GE(service.get("/api/chats", token).body.size(), acknowledged.size());
  for (const auto& [id, count] : acknowledged) {
    auto chat = service.get("/api/chats/" + id, token);
    ASSERT_EQ(chat.status, 200) << "acknowledged chat lost: " << id;
    const auto& messages = chat.body["messages"];
    ASSERT_GE(static_cast<int>(messages.size()), count) << id;
    // A write in flight at the kill may have landed too, but only whole.
    EXPECT_EQ(messages, numbered_messages(id, static_cast<int>(messages.size()))) << id;
  }
  if (!test_postgres_url()) {  // PostgreSQL checks its own files on recovery
    const auto integrity = query_database(service.data_dir(), "PRAGMA integrity_check");
    ASSERT_EQ(integrity.size(), 1u);
    EXPECT_EQ(integrity[0][0], "ok");
  }
}

}  // namespace
}  // namespace companion::testing
