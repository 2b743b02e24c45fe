#include "process/runner.h"

#include "common/utf8.h"
#include "process/captured_run.h"

namespace kelt {

Result run_shell_command(const std::string& command, const std::string& cwd) {
  if (command.empty()) return fail("Comando vacío");
  auto run = run_to_completion({"sh", "-c", command}, cwd);
  if (!run) return fail("Error ejecutando comando: " + run.error());
  if (!run->exited_normally || run->exit_status != 0) {
    return fail("Comando falló con salida:\n" + to_utf8_lossy(run->stderr_bytes));
  }
  return Json(to_utf8_lossy(run->stdout_bytes));
}

Result run_git_command(const std::string& path, const std::vector<std::string>& args) {
  if (path.empty()) return fail("Ruta vacía");
  std::vector<std::string> argv{"git"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto run = run_to_completion(argv, path);
  if (!run) return fail("Error ejecutando git: " + run.error());
  Json result = Json::object();
  result["success"] = run->exited_normally && run->exit_status == 0;
  result["stdout"] = to_utf8_lossy(run->stdout_bytes);
  result["stderr"] = to_utf8_lossy(run->stderr_bytes);
  result["code"] = run->exited_normally ? run->exit_status : -1;
  return result;
}

}  // namespace kelt
