#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "files/file_commands.h"
#include "common/os_error.h"
#include "files/path_parts.h"

extern char** environ;

namespace kelt {
namespace {

// The desktop's default opener shows a folder in the user's file manager.
constexpr const char* kOpener = "xdg-open";

// A file is shown through the folder holding it; a bare name lies in the current folder.
std::string reveal_target(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return path;
  const auto parent = parent_of(path);
  if (!parent) return path;
  return parent->empty() ? std::string(".") : *parent;
}

// Returns 0 or the errno that kept the opener from starting. Its outputs go nowhere: the
// command's own answer must stay the only thing on ours.
int start_detached(const std::string& target, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  sigset_t no_signals, default_signals;
  sigemptyset(&no_signals);
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setsigdefault(&attributes, &default_signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  char* argv[] = {const_cast<char*>(kOpener), const_cast<char*>(target.c_str()), nullptr};
  const int error = posix_spawnp(&pid, kOpener, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error;
}

// Nobody waits for the opener, so a quiet thread collects its exit and no zombie stays behind.
void reap_later(pid_t pid) {
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child stays a zombie until we exit, which harms nothing else.
  }
}

}  // namespace

Result reveal_in_finder(const std::string& path) {
  if (contains_nul(path)) return fail("No se pudo abrir Finder: " + os_error_text(EINVAL));
  pid_t pid = 0;
  if (const int error = start_detached(reveal_target(path), pid)) {
    return fail("No se pudo abrir Finder: " + os_error_text(error));
  }
  reap_later(pid);
  return Json(nullptr);
}

}  // namespace kelt
