/*
 * Names schedulers and tells whether a named one has ended. new_run_owner() records its
 * "host/pid/random" name in a set shared by the process; run_owner_is_gone() looks there for its
 * own pid and asks the kernel about others. Names it cannot judge count as not gone.
 */
#include "scheduler/run_owner.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <set>

#include "secrets.h"

namespace companion {
namespace {

std::mutex live_mutex;
// Callers must hold live_mutex.
std::set<std::string>& live_owners() {
  static std::set<std::string> owners;
  return owners;
}

std::string this_host() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

}  // namespace

std::string new_run_owner() {
  std::string owner = this_host() + "/" + std::to_string(::getpid()) + "/" + random_hex(6);
  std::lock_guard lock(live_mutex);
  live_owners().insert(owner);
  return owner;
}

void release_run_owner(const std::string& owner) {
  std::lock_guard lock(live_mutex);
  live_owners().erase(owner);
}

bool run_owner_is_gone(const std::string& owner) {
  // host/pid/random; the host name may itself hold no slash, the pid is the middle part.
  const auto last = owner.rfind('/');
  // In "box/412/9f" `last` is 7 and `middle` 3, so the pid text is "412".
  const auto middle = last == std::string::npos || last == 0 ? std::string::npos : owner.rfind('/', last - 1);
  if (middle == std::string::npos || owner.substr(0, middle) != this_host()) return false;
  long pid = 0;
  try {
    pid = std::stol(owner.substr(middle + 1, last - middle - 1));
  } catch (...) {
    return false;
  }
  if (pid <= 0) return false;
  if (pid == ::getpid()) {
    std::lock_guard lock(live_mutex);
    return !live_owners().contains(owner);
  }
  // Signal 0 only tests for existence. EPERM means the process exists under another user, so ESRCH
  // alone counts as gone.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace companion
