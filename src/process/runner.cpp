/*
 * Runs a shell command or git in a given folder, waits for the end and turns the captured bytes
 * into lossy UTF-8 results.
 */
#include "process/runner.h"

#include "common/utf8.h"
#include "process/captured_run.h"

namespace kelt {
namespace {

SpawnOptions in_folder(const std::string& cwd) {
  SpawnOptions options;
  options.cwd = cwd;
  return options;
}

}  // namespace

Result run_shell_command(const std::string& command, const std::string& cwd) {
  if (command.empty()) return fail("Comando vacío");
  auto run = run_captured({"sh", "-c", command}, in_folder(cwd));
  if (!run) return fail("Error ejecutando comando: " + run.error().text());
  // Here an unsuccessful exit is an error that carries only standard error; what the command
  // printed to standard output is lost.
  if (!run->status.succeeded()) return fail("Comando falló con salida:\n" + to_utf8_lossy(run->stderr_bytes));
  return Json(to_utf8_lossy(run->stdout_bytes));
}

Result run_git_command(const std::string& path, const std::vector<std::string>& args) {
  if (path.empty()) return fail("Ruta vacía");
  // Each argument reaches git as it is, with no shell to split it at spaces or expand it.
  std::vector<std::string> argv{"git"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto run = run_captured(argv, in_folder(path));
  if (!run) return fail("Error ejecutando git: " + run.error().text());
  Json result = Json::object();
  result["success"] = run->status.succeeded();
  result["stdout"] = to_utf8_lossy(run->stdout_bytes);
  result["stderr"] = to_utf8_lossy(run->stderr_bytes);
  // A git ended by a signal has no exit code and reports -1.
  result["code"] = run->status.code.value_or(-1);
  return result;
}

}  // namespace kelt
