#include <unistd.h>

#include <chrono>
#include <thread>

#include "models/model_commands.h"
#include "process/launch.h"

namespace kelt {

// On Linux the user's service manager is systemd's user instance, and Ollama is its bare server
// (no desktop application to relaunch): it is ended with pkill, limited to this user's own
// processes, and started again as `ollama serve` with the new folder in its environment.
Result set_ollama_path(const std::string& path) {
  if (auto set = run_quietly({"systemctl", "--user", "set-environment", "OLLAMA_MODELS=" + path}); !set)
    return fail("Failed to setenv: " + set.error().text());
  (void)run_quietly({"pkill", "-u", std::to_string(::getuid()), "-x", "ollama"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (auto started = start_detached({"ollama", "serve"}, {{"OLLAMA_MODELS", path}}); !started)
    return fail("Failed to start Ollama: " + started.error().text());
  return Json("Ruta OLLAMA_MODELS configurada a " + path + ". Ollama reiniciado.");
}

}  // namespace kelt
