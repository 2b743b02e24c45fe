/*
 * Finds out whether WebKit's sandbox can be used by running bubblewrap once and judging its exit
 * status. The constructor first rules out what needs no trial, leaving the cause in reason_;
 * otherwise it starts bwrap and returns without waiting. apply collects the outcome through
 * wait_for_reason, then either enables the sandbox on the context or prints why not. A positive
 * pid_ marks a child that still has to be reaped, and both the wait and the destructor go by it.
 */
#include "desktop/web_sandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

extern char** environ;

namespace kelt {
namespace {

// Where WebKitGTK looks for its helpers (fixed when Debian builds it).
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDbusProxy = "/usr/bin/xdg-dbus-proxy";
// Set to 1 to behave as on a machine without user namespaces (tests of the fallback).
constexpr const char* kAssumeNoNamespaces = "KELT_ASSUME_NO_USER_NAMESPACES";
// WebKit's own switch; it wins over the setting, so the program only reports it.
constexpr const char* kWebKitDisable = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";
constexpr auto kTrialLimit = std::chrono::seconds(3);

bool set_to_one(const char* name) {
  const char* value = std::getenv(name);
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace

WebSandboxProbe::WebSandboxProbe() {
  if (set_to_one(kAssumeNoNamespaces)) {
    reason_ = "user namespaces are turned off for this run (" + std::string(kAssumeNoNamespaces) + "=1)";
    return;
  }
  // Unset, empty and "0" all count as off; any other value, even "false", ends the probe here.
  if (const char* value = std::getenv(kWebKitDisable); value && *value && std::strcmp(value, "0") != 0) {
    reason_ = std::string(kWebKitDisable) + " is set";
    return;
  }
  // The trial below runs bwrap alone, so this is the only check xdg-dbus-proxy gets.
  for (const char* helper : {kBubblewrap, kDbusProxy}) {
    if (access(helper, X_OK) != 0) {
      reason_ = std::string(helper) + " is missing (install bubblewrap and xdg-dbus-proxy)";
      return;
    }
  }
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Descriptor 0 is opened for reading, 1 and 2 for writing, so nothing the trial prints mixes
  // with the program's own output.
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  const char* argv[] = {kBubblewrap, "--unshare-user", "--unshare-pid", "--ro-bind", "/", "/", "/bin/true", nullptr};
  if (posix_spawn(&pid_, kBubblewrap, &files, nullptr, const_cast<char**>(argv), environ) != 0) {
    pid_ = -1;
    reason_ = std::string("cannot start ") + kBubblewrap + ": " + std::strerror(errno);
  }
  posix_spawn_file_actions_destroy(&files);
}

WebSandboxProbe::~WebSandboxProbe() {
  if (pid_ > 0) {
    // A trial that was never collected is killed first, so the blocking waitpid returns soon and
    // leaves no zombie.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string WebSandboxProbe::wait_for_reason() {
  if (pid_ <= 0) return reason_;
  const auto deadline = std::chrono::steady_clock::now() + kTrialLimit;
  int status = 0;
  pid_t done = 0;
  // With WNOHANG, waitpid gives 0 while the child runs, its id once it has ended and -1 on error.
  // The limit counts from this call, not from the start of the trial.
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (done == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return "bubblewrap did not finish a trial run in " + std::to_string(kTrialLimit.count()) + " s";
  }
  // The child is reaped by now and its id may be reused, so the destructor must not signal it.
  pid_ = -1;
  if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "this machine cannot create user namespaces (bwrap --unshare-user failed)";
  }
  return "";
}

void WebSandboxProbe::apply(WebKitWebContext* context) {
  const std::string reason = wait_for_reason();
  if (reason.empty()) {
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    // bubblewrap started by root needs no user namespace and keeps every capability.
    if (geteuid() == 0) {
      std::cerr << "kelt-code: running as root, the web process keeps root's capabilities inside its sandbox "
                   "(only its namespaces and system-call filter apply); run kelt-code as an ordinary user\n";
    }
    return;
  }
  std::cerr << "kelt-code: the web process runs without its sandbox: " << reason << '\n';
}

}  // namespace kelt
