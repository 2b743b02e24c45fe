/*
 * Finds out which development tools are present by running their version commands, and installs
 * missing ones through apt-get in the background. The kTools table drives both halves. current()
 * probes all tools in parallel and caches the answer, while install() replies once the process has
 * started and leaves a detached thread to log the output, drop the cached status and free the
 * single installation slot. That thread uses the installer and its ToolchainStatus after install()
 * has returned, so both must outlive a running installation.
 */
#include "sandbox/toolchain.h"

#include <unistd.h>

#include <future>
#include <regex>
#include <thread>
#include <vector>

#include "common/utf8.h"
#include "log.h"
#include "process/captured_run.h"
#include "process/spawn.h"

namespace companion {
namespace {

using namespace std::chrono_literals;

// Each row needs a package or a `by_hand` text; with neither, install() would name an empty
// package. Where both are set, as for docker, `by_hand` is the answer on systems without apt-get.
struct Tool {
  const char* id;
  std::vector<std::vector<std::string>> version_commands;  // the first that answers wins
  const char* package;  // the Debian package; nullptr when it is not installed that way
  const char* by_hand;  // how to install it otherwise
};

// The ids repeat kToolIds in the header and the list in install()'s error message, so a new tool
// goes in all three.
const Tool kTools[] = {
    {"git", {{"git", "--version"}}, "git", nullptr},
    {"node", {{"node", "--version"}}, "nodejs", nullptr},
    {"python", {{"python3", "--version"}, {"python", "--version"}}, "python3", nullptr},
    {"docker", {{"docker", "--version"}}, "docker.io",
     "Docker Desktop no está en los paquetes de este sistema: instálalo desde https://docs.docker.com/get-docker/ "
     "o con el paquete docker.io de tu distribución."},
    {"ollama", {{"ollama", "--version"}}, nullptr,
     "Ollama no se instala con el gestor de paquetes: descárgalo de https://ollama.com/download o ejecuta "
     "«curl -fsSL https://ollama.com/install.sh | sh» en una terminal."},
};

const Tool* find_tool(const std::string& id) {
  for (const auto& tool : kTools) {
    if (id == tool.id) return &tool;
  }
  return nullptr;
}

kelt::Json probe(const Tool& tool) {
  // Needs at least one dot: "v20.11.1" gives "20.11.1", while a bare "7" does not match and the
  // first line of output is reported instead. Static, so it is compiled once for all probes.
  static const std::regex version_pattern(R"((\d+(?:\.\d+)+))");
  for (const auto& argv : tool.version_commands) {
    kelt::SpawnOptions options;
    options.stdout_stream = kelt::StdStream::Pipe;
    options.stderr_stream = kelt::StdStream::Pipe;
    options.grouping = kelt::Grouping::NewProcessGroup;
    options.time_limit = 5s;
    auto run = kelt::run_captured(argv, options);
    // A program that is absent, fails or runs out of time passes the turn to the next command, as
    // from python3 to python.
    if (!run || !run->status.succeeded()) continue;
    const std::string text = kelt::to_utf8_lossy((run->stdout_bytes + "\n" + run->stderr_bytes).substr(0, 4096));
    std::smatch found;
    if (std::regex_search(text, found, version_pattern)) return {{"installed", true}, {"version", found[1].str()}};
    std::string first_line = text.substr(0, std::min(text.find('\n'), size_t{80}));
    return {{"installed", true}, {"version", first_line}};
  }
  return {{"installed", false}, {"version", nullptr}};
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    // For "/usr/bin:/bin" the first `end` is 8 and the next start 9. After the last folder `end`
    // is clamped to the size, so `start` passes it and the loop stops. Empty entries are skipped,
    // not taken as the current folder.
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = folders.substr(start, end - start);
    start = end + 1;
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

kelt::Json ToolchainStatus::current() {
  // Held while the probes run, so a second caller waits and then gets the fresh cache instead of
  // starting the programs again.
  std::lock_guard lock(mutex_);
  if (cached_ && std::chrono::steady_clock::now() - taken_ < 10s) return *cached_;
  std::vector<std::future<kelt::Json>> probes;
  // launch::async is needed for real parallelism; the default policy may put a probe off until
  // get().
  for (const auto& tool : kTools) probes.push_back(std::async(std::launch::async, [&tool] { return probe(tool); }));
  kelt::Json toolchain = kelt::Json::object();
  for (size_t i = 0; i < probes.size(); ++i) toolchain[kTools[i].id] = probes[i].get();
  cached_ = toolchain;
  taken_ = std::chrono::steady_clock::now();
  return toolchain;
}

void ToolchainStatus::forget() {
  // Waits for any probing under way, so a result gathered before the call cannot stay cached after
  // it.
  std::lock_guard lock(mutex_);
  cached_.reset();
}

ToolInstaller::Answer ToolInstaller::install(const std::string& tool_id) {
  const Tool* tool = find_tool(tool_id);
  if (!tool) return {400, "Herramienta desconocida: " + tool_id + ". Usa git, node, python, docker u ollama."};
  const std::string package = tool->package ? tool->package : "";
  if (package.empty() || !on_path("apt-get")) {
    if (tool->by_hand) return {400, tool->by_hand};
    return {400, "Este sistema no usa apt-get: instala " + package + " con el gestor de paquetes de tu distribución."};
  }
  // The package name comes from kTools, not from the request, which only selects a row.
  std::vector<std::string> argv = {"apt-get", "install", "-y", package};
  // "auto" elevates only when the service is not root, "pkexec" does so regardless, and any other
  // value runs apt-get directly.
  const bool elevate = settings_.install_elevation == "pkexec" ||
                       (settings_.install_elevation == "auto" && ::geteuid() != 0);
  if (elevate) {
    if (!on_path("pkexec")) {
      return {400, "Instalar " + package + " requiere permisos de administrador y pkexec no está instalado: ejecuta "
                   "«sudo apt-get install -y " + package + "» en una terminal."};
    }
    // pkexec starts the program with a clean environment; env carries the one setting apt needs.
    argv.insert(argv.begin(), {"pkexec", "env", "DEBIAN_FRONTEND=noninteractive"});
  }
  {
    // Test and claim happen under one lock, which is not held during the installation. The
    // refusals above come before the claim, so they have nothing to undo.
    std::lock_guard lock(mutex_);
    if (!running_.empty()) {
      return {409, "Ya hay una instalación en curso (" + running_ + "). Espera a que termine."};
    }
    running_ = tool_id;
  }
  kelt::SpawnOptions options;
  options.stdout_stream = kelt::StdStream::Pipe;
  options.stderr_stream = kelt::StdStream::Pipe;
  options.grouping = kelt::Grouping::NewProcessGroup;
  options.env = {{"DEBIAN_FRONTEND", "noninteractive"}};
  options.time_limit = std::chrono::minutes(30);
  auto child = kelt::spawn_process(argv, options);
  if (!child) {
    // Without this, a failed start would leave the slot taken and later requests would get 409.
    std::lock_guard lock(mutex_);
    running_.clear();
    return {500, "No se pudo iniciar la instalación de " + tool_id + ": " + child.error().text()};
  }
  log_line("install " + tool_id + ": started " + argv.front() + " ... apt-get install -y " + package);
  // The thread owns the child and a copy of the id, since install() returns while it is still
  // reading.
  std::thread([this, tool_id, child = std::move(*child)]() mutable {
    std::string pending;
    child.drain([&](kelt::OutputStream, std::string_view piece) {
      // Pieces end anywhere: "Rea" followed by "ding\nDone" logs "Reading" and keeps "Done" for
      // the next piece or the final flush.
      pending += piece;
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        log_line("install " + tool_id + ": " + kelt::to_utf8_lossy(pending.substr(0, end)));
      }
    });
    if (!pending.empty()) log_line("install " + tool_id + ": " + kelt::to_utf8_lossy(pending));
    const auto status = child.wait();
    // Dropped whatever the outcome, and before the slot is freed, so the next installation never
    // starts with the status from before this one.
    status_.forget();
    {
      std::lock_guard lock(mutex_);
      running_.clear();
    }
    log_line("install " + tool_id + ": " +
             (status.succeeded() ? std::string("finished")
              : status.timed_out ? std::string("stopped after 30 minutes")
              : status.code       ? "failed with exit status " + std::to_string(*status.code)
                                  : std::string("killed")));
  }).detach();
  return {200, "Instalación de " + tool_id + " iniciada (apt-get install -y " + package +
                   "). El progreso queda en el registro del servicio; actualiza el estado en unos segundos."};
}

}  // namespace companion
