/*
 * Provides the shell services by which the interface starts, feeds, kills and runs child programs.
 * Each service checks its JSON arguments step by step and answers with the first error found,
 * before any process is touched. Spawn answers with a pid at once and later sends the child's
 * events to the caller's channel through the sink; that pid is what stdin_write and kill expect.
 * Execute instead runs a program to its end on the background pool and answers once with its
 * status and output.
 */
#include "host/shell_service.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/home_folder.h"

namespace kelt {
namespace {

// Looks for an executable in each PATH folder in turn: with "/a:/b" it tries "/a/name", then
// "/b/name". Empty entries, which a shell would take as the current folder, are skipped.
bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (true) {
    const size_t colon = dirs.find(':');
    const std::string dir(dirs.substr(0, colon));
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    dirs.remove_prefix(colon + 1);
  }
}

// Ollama installed by the model manager lives in the user's own prefix, which a window started
// before the install may not have on its PATH; the fixed path is used only when PATH has none.
std::string program_to_start(const std::string& program) {
  if (program != kOllamaProgram || on_path(program)) return program;
  const char* prefix = std::getenv("KELT_OLLAMA_PREFIX");
  // An empty prefix variable counts as unset. With neither a prefix nor a home folder, the
  // candidate is "/.local/bin/ollama".
  const std::filesystem::path base =
      prefix && *prefix ? std::filesystem::path(prefix) : std::filesystem::path(home_folder().value_or("/")) / ".local";
  const auto installed = base / "bin" / "ollama";
  // If the candidate is not executable, the bare name is returned and the start itself reports the
  // failure.
  return ::access(installed.c_str(), X_OK) == 0 ? installed.string() : program;
}

// Must pass before program_to_start is called, since the services read "program" as a string there
// without testing again. The whole name is compared, so a path to an allowed program does not
// match its bare name.
Expected<void> check_program(const Json& args) {
  if (!args.contains("program") || !args["program"].is_string()) return fail("missing program name");
  const auto program = args["program"].get<std::string>();
  if (program != kAllowedProgram && program != kOllamaProgram)
    return fail("program \"" + program + "\" is not allowed: only " + std::string(kAllowedProgram) + " and " +
                std::string(kOllamaProgram) + " can be started");
  return {};
}

Expected<std::vector<std::string>> program_args(const Json& args) {
  std::vector<std::string> out;
  if (!args.contains("args") || args["args"].is_null()) return out;
  const Json& a = args["args"];
  // A lone string is one argument and is not split at spaces: "a b" reaches the program as a
  // single argument.
  if (a.is_string()) return std::vector<std::string>{a.get<std::string>()};
  if (!a.is_array()) return fail("args must be an array of strings");
  for (const auto& e : a) {
    if (!e.is_string()) return fail("args must be an array of strings");
    out.push_back(e.get<std::string>());
  }
  return out;
}

// A missing or mistyped cwd or env is ignored, but a non-string value inside env fails the call,
// so a variable is not silently dropped.
Expected<ChildOptions> child_options(const Json& args) {
  ChildOptions options;
  if (!args.contains("options") || !args["options"].is_object()) return options;
  const Json& o = args["options"];
  if (o.contains("cwd") && o["cwd"].is_string()) options.cwd = o["cwd"].get<std::string>();
  if (o.contains("env") && o["env"].is_object())
    for (const auto& [k, v] : o["env"].items()) {
      if (!v.is_string()) return fail("options.env values must be strings");
      options.env.emplace_back(k, v.get<std::string>());
    }
  return options;
}

Expected<int> pid_of(const Json& args) {
  if (!args.contains("pid") || !args["pid"].is_number_integer()) return fail("missing pid");
  return args["pid"].get<int>();
}

// Text is taken as it is, and an array gives one byte per number: [104, 105] becomes "hi", while
// -1, 1.5 and 256 are refused.
Expected<std::string> stdin_bytes(const Json& args) {
  if (!args.contains("buffer")) return fail("missing buffer");
  const Json& b = args["buffer"];
  if (b.is_string()) return b.get<std::string>();
  if (!b.is_array()) return fail("buffer must be a string or an array of bytes");
  std::string out;
  for (const auto& e : b) {
    if (!e.is_number_unsigned() || e.get<unsigned>() > 255) return fail("buffer must be a string or an array of bytes");
    out.push_back(char(e.get<unsigned>()));
  }
  return out;
}

// An absent value becomes JSON null, so the "code" and "signal" keys are present either way.
Json optional_int(const std::optional<int>& v) { return v ? Json(*v) : Json(); }

}  // namespace

Json child_event_message(const ChildEvent& event) {
  Json m = Json::object();
  switch (event.kind) {
    case ChildEvent::Kind::Stdout: m["event"] = "Stdout"; m["payload"] = event.text; break;
    case ChildEvent::Kind::Stderr: m["event"] = "Stderr"; m["payload"] = event.text; break;
    case ChildEvent::Kind::Error: m["event"] = "Error"; m["payload"] = event.text; break;
    case ChildEvent::Kind::Terminated:
      m["event"] = "Terminated";
      m["payload"] = Json{{"code", optional_int(event.code)}, {"signal", optional_int(event.signal)}};
      break;
  }
  return m;
}

// The services keep references to `children` and `bridge`, so both must outlive every call. The
// sink is copied.
void install_shell_services(Bridge& bridge, ChildProcesses& children, ChannelSink sink) {
  bridge.add_service("plugin:shell|spawn", [&children, sink](const Json& args, const Caller& caller, Reply reply) {
    if (auto ok = check_program(args); !ok) return reply(fail(ok.error()));
    auto argv = program_args(args);
    if (!argv) return reply(fail(argv.error()));
    auto options = child_options(args);
    if (!options) return reply(fail(options.error()));
    // The channel is checked before the spawn, so no child starts without somewhere to send its
    // events.
    if (!args.contains("onEvent") || !args["onEvent"].is_number_integer())
      return reply(fail("missing onEvent channel"));
    const long long channel = args["onEvent"].get<long long>();
    // The callback holds its own copies of the sink, caller and channel, because events can come
    // after this service has returned and its reference arguments are gone.
    auto pid = children.spawn(program_to_start(args["program"].get<std::string>()), *argv, *options,
                              [sink, caller, channel](const ChildEvent& e) { sink(caller, channel, child_event_message(e)); });
    if (!pid) return reply(fail(pid.error()));
    reply(Json(*pid));
  });

  bridge.add_service("plugin:shell|stdin_write", [&children](const Json& args, const Caller&, Reply reply) {
    auto pid = pid_of(args);
    if (!pid) return reply(fail(pid.error()));
    auto bytes = stdin_bytes(args);
    if (!bytes) return reply(fail(bytes.error()));
    auto written = children.write_stdin(*pid, *bytes);
    // Success carries a null value, since there is nothing to return.
    reply(written ? Result(Json()) : fail(written.error()));
  });

  bridge.add_service("plugin:shell|kill", [&children](const Json& args, const Caller&, Reply reply) {
    auto pid = pid_of(args);
    if (!pid) return reply(fail(pid.error()));
    auto killed = children.kill(*pid);
    reply(killed ? Result(Json()) : fail(killed.error()));
  });

  // Runs to completion, so off the event thread: the window stays responsive meanwhile.
  bridge.add_service("plugin:shell|execute", [&bridge](const Json& args, const Caller&, Reply reply) {
    if (auto ok = check_program(args); !ok) return reply(fail(ok.error()));
    auto argv = program_args(args);
    if (!argv) return reply(fail(argv.error()));
    auto options = child_options(args);
    if (!options) return reply(fail(options.error()));
    // The job takes copies of everything it needs, as `args` does not outlive this call. The reply
    // then comes from a pool thread, which Reply permits.
    bridge.pool().submit([program = program_to_start(args["program"].get<std::string>()), argv = *argv, options = *options,
                          reply = std::move(reply)] {
      auto r = execute_child(program, argv, options);
      if (!r) return reply(fail(r.error()));
      // The child's exit code or signal is part of a successful answer; only an error from
      // execute_child fails the call.
      reply(Json{{"code", optional_int(r->status.code)},
                 {"signal", optional_int(r->status.signal)},
                 {"stdout", r->stdout_text},
                 {"stderr", r->stderr_text}});
    });
  });
}

}  // namespace kelt
