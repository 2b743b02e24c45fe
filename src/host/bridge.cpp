/*
 * Carries a named call to a registered service or to a command found by lookup_, and gives the
 * outcome to the caller's reply. invoke picks the thread: background commands run and reply on a
 * pool worker, the rest goes through the event loop to run.
 */
#include "host/bridge.h"

#include "core/dispatcher.h"

namespace kelt {

Bridge::Bridge(EventLoop& loop, BackgroundPool& pool, Lookup lookup)
    : loop_(loop), pool_(pool), lookup_(std::move(lookup)) {}

void Bridge::add_service(std::string name, Service service) { services_[std::move(name)] = std::move(service); }

void Bridge::invoke(std::string name, Json args, Caller caller, Reply reply) {
  // Background commands never wait behind the event thread: they go straight to the pool.
  if (!services_.contains(name)) {
    if (const Command* command = lookup_(name); command && command->runs_on == RunsOn::Background) {
      // Arguments that fail to decode are answered at once on the calling thread and take up no
      // worker.
      if (auto decoded = decode_arguments(*command, args); !decoded) return reply(fail(decoded.error()));
      if (args.is_null()) args = Json::object();
      // Only the pointer is captured, so the command must outlive the task.
      pool_.submit([command, args = std::move(args), reply = std::move(reply)] { reply(command->run(args)); });
      return;
    }
  }
  loop_.run_or_post([this, name = std::move(name), args = std::move(args), caller = std::move(caller),
              reply = std::move(reply)]() mutable { run(name, args, caller, reply); });
}

void Bridge::run(const std::string& name, const Json& args, const Caller& caller, Reply& reply) {
  if (auto service = services_.find(name); service != services_.end()) {
    // The service takes over the reply.
    service->second(args.is_null() ? Json::object() : args, caller, std::move(reply));
    return;
  }
  const Command* command = lookup_(name);
  if (!command) return reply(fail("command " + name + " not found"));
  if (auto decoded = decode_arguments(*command, args); !decoded) return reply(fail(decoded.error()));
  reply(command->run(args.is_null() ? Json::object() : args));
}

std::string Bridge::envelope(const Result& result) {
  Json out = Json::object();
  out["ok"] = result.has_value();
  if (result)
    out["value"] = *result;
  else
    out["error"] = result.error();
  // Invalid UTF-8 is replaced, where the default handler would throw.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kelt
