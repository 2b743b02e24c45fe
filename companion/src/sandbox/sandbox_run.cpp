/*
 * Builds the command lines of the two sandbox runners and runs them with a cap on output and time.
 * The result of bubblewrap_argv() or docker_argv() goes to run_confined(), which spawns it, reads
 * both streams to the end and fills a SandboxOutcome. run_confined() does not know which runner it
 * has; whatever extra is needed to stop a container comes in through `on_stop`. Both runners mount
 * the project at its own host path, so paths printed by a command are valid outside too.
 */
#include "sandbox/sandbox_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/utf8.h"
#include "process/captured_run.h"
#include "process/spawn.h"

namespace companion {
namespace {

using namespace std::chrono_literals;

// System folders the command sees, read-only. A folder that is a link on this system (/bin ->
// usr/bin on merged-/usr) is recreated as the same link.
const char* const kSystemFolders[] = {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/etc", "/opt"};

// A folder this system lacks adds nothing, as bwrap would refuse to start over a missing bind
// source. A link is copied as written: /bin -> usr/bin becomes "--symlink usr/bin /bin".
void add_system_folder(std::vector<std::string>& argv, const std::string& folder) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(folder, error);
  if (error) return;
  if (std::filesystem::is_symlink(status)) {
    const auto target = std::filesystem::read_symlink(folder, error);
    if (!error) argv.insert(argv.end(), {"--symlink", target.string(), folder});
  } else if (std::filesystem::is_directory(status)) {
    argv.insert(argv.end(), {"--ro-bind", folder, folder});
  }
}

}  // namespace

std::vector<std::string> bubblewrap_argv(const std::string& project, const std::string& command) {
  // --unshare-all also takes away the network. --clearenv drops the service's own environment, so
  // the variables a command needs are set again below.
  std::vector<std::string> argv = {"bwrap", "--die-with-parent", "--new-session", "--unshare-all", "--clearenv"};
  for (const char* folder : kSystemFolders) add_system_folder(argv, folder);
  // bwrap applies these in order. The project is bound after the tmpfs on /tmp, which would
  // otherwise hide a project that lives under /tmp.
  argv.insert(argv.end(), {"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp", "--tmpfs", "/run",
                           "--bind", project, project, "--chdir", project,
                           "--setenv", "PATH", "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                           "--setenv", "HOME", "/tmp", "--setenv", "TMPDIR", "/tmp", "--setenv", "LANG", "C.UTF-8",
                           "--setenv", "CI", "1", "--", "/bin/sh", "-c", command});
  return argv;
}

std::vector<std::string> docker_argv(const SandboxSettings& settings, const std::string& container_name,
                                     const std::string& project, const std::string& command) {
  // With the service's own numeric ids, files the command creates in the project belong to the
  // service's user and not to root.
  const std::string user = std::to_string(::geteuid()) + ":" + std::to_string(::getegid());
  return {"docker", "run", "--rm", "--name", container_name, "--network", "none", "--pids-limit", "512",
          "--user", user, "-e", "HOME=/tmp", "--tmpfs", "/tmp", "-v", project + ":" + project, "-w", project,
          settings.docker_image, "/bin/sh", "-c", command};
}

SandboxOutcome run_confined(const std::vector<std::string>& argv, const SandboxSettings& settings,
                            const std::function<void()>& on_stop) {
  kelt::SpawnOptions options;
  options.stdout_stream = kelt::StdStream::Pipe;
  options.stderr_stream = kelt::StdStream::Pipe;
  // Its own group, so that the kill at the limit reaches the runner and all it started outside
  // the sandbox; inside, the runner's death ends the whole PID namespace.
  options.grouping = kelt::Grouping::NewProcessGroup;
  options.time_limit = std::chrono::seconds(settings.run_seconds);
  auto child = kelt::spawn_process(argv, options);
  SandboxOutcome outcome;
  if (!child) {
    outcome.started = false;
    outcome.output = "No se pudo iniciar " + argv.front() + ": " + child.error().text();
    return outcome;
  }
  std::string bytes;
  bool cut = false;
  // With a cap of 100 and 90 bytes held, a piece of 30 adds 10, drops the rest and kills the
  // child. Output that fills the cap exactly is not cut until another byte arrives. `bytes` never
  // exceeds the cap, so `room` cannot wrap around.
  child->drain([&](kelt::OutputStream, std::string_view piece) {
    if (cut) return;
    const size_t room = settings.output_bytes - bytes.size();
    bytes.append(piece.substr(0, room));
    if (piece.size() > room) {
      cut = true;
      child->kill();
    }
  });
  const auto status = child->wait();
  if ((cut || status.timed_out) && on_stop) on_stop();
  // Converted once at the end, so a character split between two pieces stays whole; one split by
  // the cap is replaced.
  outcome.output = kelt::to_utf8_lossy(bytes);
  if (cut) {
    outcome.output += "\n[… salida recortada: se alcanzó el límite de " + std::to_string(settings.output_bytes) +
                      " bytes y la ejecución se detuvo]";
  } else if (status.timed_out) {
    outcome.output += "\n[⏱ tiempo agotado: el comando superó " + std::to_string(settings.run_seconds) +
                      " s y se detuvo junto con todo lo que inició]";
  }
  // A run that was cut counts as failed whatever its exit status.
  outcome.success = !cut && status.succeeded();
  return outcome;
}

// The result is ignored: the container may have ended by itself, and the caller has nothing
// further to do about it.
void stop_container(const std::string& name) {
  kelt::SpawnOptions options;
  options.time_limit = 20s;
  (void)kelt::run_captured({"docker", "kill", name}, options);
}

std::optional<std::string> docker_problem() {
  kelt::SpawnOptions options;
  options.stdout_stream = kelt::StdStream::Pipe;
  options.stderr_stream = kelt::StdStream::Pipe;
  options.time_limit = 10s;
  // "info" has to ask the daemon, whereas "docker --version" is answered by the client alone.
  auto run = kelt::run_captured({"docker", "info", "--format", "{{.ServerVersion}}"}, options);
  if (!run) return "no se encontró el programa docker (" + run.error().text() + ")";
  if (run->status.timed_out) return "el servicio de Docker no respondió a tiempo";
  if (!run->status.succeeded()) {
    // Only the start of the error text is kept, because the caller places it inside a reply.
    std::string reason = kelt::to_utf8_lossy(run->stderr_bytes.substr(0, 500));
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    return reason.empty() ? "el servicio de Docker no responde" : reason;
  }
  return std::nullopt;
}

}  // namespace companion
