#pragma once
#include <chrono>
#include <string>

namespace kelt {

// True when a TCP connection to "host:port" opens within `limit`, name resolution included.
// The connection is closed at once without sending anything. Thread-safe.
bool tcp_connects_within(const std::string& address, std::chrono::milliseconds limit);

}  // namespace kelt
