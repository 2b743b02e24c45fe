/*
 * Turns a path given by a caller into the real path it reaches, or into an error reply when that
 * lies outside the configured roots. Both public methods share the same steps: absolute_path()
 * refuses relative input and tidies the text, real_path() resolves links on disk, and inside()
 * compares the result with the roots. folder() needs the folder to exist already, whereas
 * file_to_write() climbs to the nearest existing ancestor, creates what is missing and checks
 * again. Callers must go on with the returned string, because that is the path that was checked.
 */
#include "sandbox/project_roots.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

#include "common/atomic_write.h"

namespace companion {
namespace {

std::string outside_message(const std::string& path) {
  return "La ruta está fuera de las carpetas de proyecto permitidas: " + path;
}

std::optional<std::string> real_path(const std::string& path) {
  // With a null buffer realpath allocates the result, so it is released with free. It fails for a
  // path that does not exist, which is how callers learn that a folder is missing.
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

Step<std::filesystem::path> absolute_path(const std::string& path) {
  // A NUL byte is refused because the system calls below take C strings and would see only the
  // part before it.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
    return std::unexpected(error_reply(403, "Solo se aceptan rutas absolutas dentro de las carpetas de proyecto "
                                            "permitidas: " + path));
  }
  return std::filesystem::path(path).lexically_normal();
}

}  // namespace

bool ProjectRoots::inside(const std::string& real) const {
  for (const auto& root : roots_) {
    const auto real_root = real_path(root.string());
    if (!real_root) continue;  // a root that does not exist holds nothing
    // The added slash keeps "/work/app2" from matching the root "/work/app". A root of "/" needs
    // its own test, since the prefix would otherwise become "//".
    if (*real_root == "/" || real == *real_root || real.starts_with(*real_root + "/")) return true;
  }
  return false;
}

Step<std::string> ProjectRoots::folder(const std::string& path) const {
  auto absolute_step = absolute_path(path);
  if (!absolute_step) return std::unexpected(std::move(absolute_step.error()));
  const std::filesystem::path absolute = *absolute_step;
  const auto real = real_path(absolute.string());
  if (!real) return std::unexpected(error_reply(400, "La carpeta del proyecto no existe: " + path));
  if (!inside(*real)) return std::unexpected(error_reply(403, outside_message(path)));
  struct stat info {};
  if (::stat(real->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return std::unexpected(error_reply(400, "La ruta del proyecto no es una carpeta: " + path));
  }
  return *real;
}

Step<std::string> ProjectRoots::file_to_write(const std::string& path) const {
  auto absolute_step = absolute_path(path);
  if (!absolute_step) return std::unexpected(std::move(absolute_step.error()));
  const std::filesystem::path absolute = *absolute_step;
  const std::string name = absolute.filename().string();
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(error_reply(400, "La ruta no nombra un archivo: " + path));
  }
  // The nearest folder above that exists decides; the missing ones below it are made there.
  std::filesystem::path existing = absolute.parent_path();
  std::filesystem::path missing;
  std::optional<std::string> real_existing;
  // For /p/a/b/f.txt with only /p on disk, the loop ends with `existing` at /p and `missing`
  // holding a/b.
  while (!(real_existing = real_path(existing.string()))) {
    if (existing == existing.root_path()) return std::unexpected(error_reply(403, outside_message(path)));
    missing = existing.filename() / missing;
    existing = existing.parent_path();
  }
  if (!inside(*real_existing)) return std::unexpected(error_reply(403, outside_message(path)));
  std::string parent = *real_existing;
  if (!missing.empty()) {
    const std::string wanted = (std::filesystem::path(parent) / missing).lexically_normal().string();
    if (auto made = kelt::create_folders(wanted); !made) {
      return std::unexpected(error_reply(400, "No se pudo crear la carpeta " + wanted + ": " + made.error()));
    }
    // Made or found: it must still resolve inside (a link may have appeared meanwhile).
    const auto real_made = real_path(wanted);
    if (!real_made || !inside(*real_made)) return std::unexpected(error_reply(403, outside_message(path)));
    parent = *real_made;
  }

  std::string target = parent + "/" + name;
  struct stat info {};
  // The parent is already resolved, so only the last name can still be a link. A link whose target
  // does not exist has no real path and is refused too.
  if (::lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    const auto pointed = real_path(target);
    if (!pointed || !inside(*pointed)) {
      return std::unexpected(error_reply(403, "La ruta es un enlace simbólico que apunta fuera de las carpetas de "
                                              "proyecto permitidas: " + path));
    }
    target = *pointed;
  }
  // A target that does not exist yet passes, as stat fails; folders and devices are refused.
  if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return std::unexpected(error_reply(400, "La ruta no es un archivo normal: " + path));
  }
  return target;
}

}  // namespace companion
