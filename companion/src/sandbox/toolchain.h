#pragma once
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "common/json.h"
#include "options.h"

namespace companion {

// The development tools the interface's installer knows, in its order.
inline constexpr const char* kToolIds[] = {"git", "node", "python", "docker", "ollama"};

// What the tools' own programs say about themselves, asked in parallel, each time-limited,
// and kept for a few seconds so that a panel opened twice does not start them twice.
class ToolchainStatus {
 public:
  // {git: {installed, version}, node: ..., ...}
  kelt::Json current();
  void forget();

 private:
  std::mutex mutex_;
  std::optional<kelt::Json> cached_;
  std::chrono::steady_clock::time_point taken_;
};

// One package installation at a time, run in the background with its output on the log.
class ToolInstaller {
 public:
  explicit ToolInstaller(const SandboxSettings& settings, ToolchainStatus& status)
      : settings_(settings), status_(status) {}

  struct Answer {
    int status;
    std::string text;  // the message, or the error
  };
  Answer install(const std::string& tool_id);

 private:
  const SandboxSettings& settings_;
  ToolchainStatus& status_;
  std::mutex mutex_;
  std::string running_;  // the tool being installed; empty when none
};

}  // namespace companion
