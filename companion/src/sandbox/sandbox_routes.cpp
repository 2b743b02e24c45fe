// The code generation pipeline's service side: sandboxed commands, the confined file writer and
// the development tool installer.
#include <atomic>

#include "common/atomic_write.h"
#include "routes.h"
#include "sandbox/project_roots.h"
#include "sandbox/sandbox_run.h"
#include "sandbox/toolchain.h"
#include "secrets.h"
#include "sessions.h"

namespace companion {
namespace {

constexpr size_t kMaxCommandBytes = 64 * 1024;
constexpr size_t kMaxPathBytes = 4096;
// Runs that may hold a handler thread at once; the rest are told to wait.
constexpr int kMaxRunsAtOnce = 4;

// An empty string is accepted, so a write with empty content yields an empty file. The limit
// counts the bytes of the decoded text, not of its JSON form.
Step<std::string> string_member(const kelt::Json& body, const char* key, size_t max_bytes) {
  const auto found = body.find(key);
  if (found == body.end() || !found->is_string()) {
    return std::unexpected(error_reply(400, std::string("Falta el texto \"") + key + "\"."));
  }
  std::string text = found->get<std::string>();
  if (text.size() > max_bytes) return std::unexpected(error_reply(400, kBodyTooLarge));
  return text;
}

// State shared by the four handlers. The installer keeps references to the settings and to
// `toolchain`, so `toolchain` is declared before it and the settings object must outlive this one.
struct SandboxRoutes {
  explicit SandboxRoutes(const SandboxSettings& settings)
      : settings(settings), roots(settings.project_roots), installer(settings, toolchain) {}
  const SandboxSettings& settings;
  ProjectRoots roots;
  ToolchainStatus toolchain;
  ToolInstaller installer;
  std::atomic<int> runs{0};
};

Reply write_file(Services& services, SandboxRoutes& routes, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(path, required_raw_text(body, "path", kMaxPathBytes));
  COMPANION_TRY(content, string_member(body, "content", kMaxBodyBytes));
  // This step may create folders, so it comes after the session and both members have been
  // checked.
  COMPANION_TRY(target, routes.roots.file_to_write(path));
  kelt::WriteOptions options;
  options.follow_links = false;  // the target is already the resolved file
  if (auto written = kelt::write_file_atomically(target, content, options); !written) {
    return error_reply(500, "No se pudo escribir " + path + ": " + written.error());
  }
  return json_reply(200, {{"success", true}, {"path", target}, {"bytes", content.size()}});
}

Reply execute_sandbox(Services& services, SandboxRoutes& routes, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(command, required_raw_text(body, "command", kMaxCommandBytes));
  COMPANION_TRY(project_path, required_raw_text(body, "projectPath", kMaxPathBytes));
  const auto docker_flag = body.find("useDocker");
  if (docker_flag != body.end() && !docker_flag->is_boolean() && !docker_flag->is_null()) {
    return error_reply(400, "\"useDocker\" debe ser true o false.");
  }
  // A missing flag and an explicit null both mean the local sandbox.
  const bool use_docker = docker_flag != body.end() && docker_flag->is_boolean() && docker_flag->get<bool>();
  COMPANION_TRY(project, routes.roots.folder(project_path));

  // fetch_add returns the count before the addition: with four runs active it returns 4, so the
  // fifth request is refused and takes its own count back. Adding first and testing the result
  // makes the claim one atomic step, so two requests cannot both take the last place.
  if (routes.runs.fetch_add(1) >= kMaxRunsAtOnce) {
    routes.runs.fetch_sub(1);
    return error_reply(429, "Hay demasiadas ejecuciones en el sandbox a la vez. Inténtalo de nuevo en un momento.");
  }
  // Gives the place back on every way out below, the Docker refusal included. It is declared after
  // the limit check because a refused request has already undone its count.
  struct Release {
    std::atomic<int>& runs;
    ~Release() { runs.fetch_sub(1); }
  } release{routes.runs};

  SandboxOutcome outcome;
  if (use_docker) {
    if (auto problem = docker_problem()) {
      return error_reply(503, "Docker no está disponible en esta máquina (" + *problem +
                                  "). Inicia Docker o desmarca el sandbox Docker para ejecutar en el sandbox local.");
    }
    // The random part keeps simultaneous runs from clashing over a name and lets stop_container()
    // address exactly this container.
    const std::string name = "kelt-sandbox-" + random_hex(8);
    // The callback may capture `name` by reference because run_confined() calls it, if at all,
    // before returning.
    outcome = run_confined(docker_argv(routes.settings, name, project, command), routes.settings,
                           [&name] { stop_container(name); });
  } else {
    outcome = run_confined(bubblewrap_argv(project, command), routes.settings);
  }
  if (!outcome.started) return error_reply(500, outcome.output + ". ¿Está instalado bubblewrap (bwrap)?");
  // A command that fails still gets a 200 reply; `success` carries its result. Error statuses are
  // for runs that did not take place.
  return json_reply(200, {{"success", outcome.success}, {"output", outcome.output}});
}

Reply toolchain_status(Services& services, SandboxRoutes& routes, const http::Request& request) {
  COMPANION_TRY(session, authenticate(services, request));
  return json_reply(200, {{"success", true}, {"toolchain", routes.toolchain.current()}});
}

Reply toolchain_install(Services& services, SandboxRoutes& routes, const http::Request& request) {
  COMPANION_TRY(session, authenticate_ceo(services, request));
  COMPANION_TRY(body, json_object_body(request));
  COMPANION_TRY(tool_id, required_text(body, "toolId", 40));
  // A 200 here means that the installation has started, not that it has finished; its outcome goes
  // to the log.
  const auto answer = routes.installer.install(tool_id);
  if (answer.status != 200) return error_reply(answer.status, answer.text);
  return message_reply(answer.text);
}

}  // namespace

void add_sandbox_routes(http::Server& server, Services& services) {
  // Kept for the life of the process: an installation finishes on a thread of its own.
  static const SandboxSettings defaults;
  // Never deleted: the handlers and the installer's detached thread keep references to this object
  // after the function returns. The settings are referenced as well, not copied, and `services`
  // must outlive the server's handlers.
  auto& routes = *new SandboxRoutes(services.sandbox ? *services.sandbox : defaults);
  server.Post("/api/write-file", endpoint([&](const auto& r) { return write_file(services, routes, r); }),
              kMaxBodyBytes);
  // The body limit is twice the command limit, which leaves room for the project path and for JSON
  // escapes in a long command.
  server.Post("/api/execute-sandbox", endpoint([&](const auto& r) { return execute_sandbox(services, routes, r); }),
              2 * kMaxCommandBytes);
  server.Get("/api/toolchain/status", endpoint([&](const auto& r) { return toolchain_status(services, routes, r); }));
  server.Post("/api/toolchain/install",
              endpoint([&](const auto& r) { return toolchain_install(services, routes, r); }));
}

}  // namespace companion
