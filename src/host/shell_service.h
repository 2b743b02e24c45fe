#pragma once
// The window shell's child-process services (plugin:shell|spawn, stdin_write, kill, execute),
// limited to the programs the interface may start: the terminal's shell and the Ollama
// command-line program (model downloads). Both take an argument list, never a command line.
#include <functional>
#include <string>

#include "host/bridge.h"
#include "process/child_process.h"

namespace kelt {

inline constexpr std::string_view kAllowedProgram = "zsh";
inline constexpr std::string_view kOllamaProgram = "ollama";

// Receives a child's events for the caller's channel; called on the child's reader thread.
using ChannelSink = std::function<void(const Caller& caller, long long channel, Json message)>;

void install_shell_services(Bridge& bridge, ChildProcesses& children, ChannelSink sink);

// The event message the interface receives: {"event": ..., "payload": ...}.
Json child_event_message(const ChildEvent& event);

}  // namespace kelt
