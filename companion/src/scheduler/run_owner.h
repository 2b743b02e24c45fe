#pragma once
// Who carries out a task run. Several instances may share one database, so each run names its
// owner and holds a claim the owner renews; another instance takes over what a dead one left.
#include <string>

namespace companion {

// A fresh owner name for one scheduler: this machine, this process and a random part, so that
// a restarted process never mistakes an old claim for its own. Registered as alive until
// release_run_owner().
std::string new_run_owner();
void release_run_owner(const std::string& owner);

// True when `owner` is known to be gone without waiting for its claim to lapse: a process of
// this machine that no longer exists, or a scheduler of this process that has ended.
bool run_owner_is_gone(const std::string& owner);

}  // namespace companion
