#pragma once
// The command bridge behind every transport: command table entries and the window shell's
// services ("plugin:...") by name, event-thread work in arrival order, background work on the pool.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "common/result.h"
#include "host/background_pool.h"
#include "core/command_table.h"
#include "host/event_loop.h"

namespace kelt {

// Who is calling: the served transport names each browser page, the window has one caller ("").
struct Caller {
  std::string client;
};

// May be called on any thread; each transport moves the answer where it needs it.
using Reply = std::function<void(Result)>;

// A window-shell service runs on the event thread and answers through `reply` (now or later).
using Service = std::function<void(const Json& args, const Caller& caller, Reply reply)>;

class Bridge {
 public:
  using Lookup = std::function<const Command*(std::string_view)>;

  Bridge(EventLoop& loop, BackgroundPool& pool, Lookup lookup = &find_command);

  void add_service(std::string name, Service service);

  // Thread-safe. Event-thread commands and services run on the event thread in arrival order
  // (at once when called there with nothing queued);
  // background commands start on the pool at once. Services must all be added before the first call.
  void invoke(std::string name, Json args, Caller caller, Reply reply);

  // The envelope both transports send to the page: {"ok":true,"value":...} or {"ok":false,"error":"..."}.
  static std::string envelope(const Result& result);

  EventLoop& loop() { return loop_; }
  BackgroundPool& pool() { return pool_; }

 private:
  void run(const std::string& name, const Json& args, const Caller& caller, Reply& reply);
  EventLoop& loop_;
  BackgroundPool& pool_;
  Lookup lookup_;
  std::map<std::string, Service, std::less<>> services_;
};

}  // namespace kelt
