/*
 * Splits an address into host and port, resolves the host and tries the resulting addresses one
 * after another until a connection opens. One deadline, fixed on entry, covers the look-up and the
 * attempts together, so a slow step leaves less time for the next. A malformed address, a failed
 * look-up and a refused connection all come back as the same false.
 */
#include "net/tcp_probe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "common/detached_work.h"

namespace kelt {
namespace {

using Clock = std::chrono::steady_clock;

// A copy of one resolved address, so that it outlives the addrinfo list it came from.
struct Endpoint {
  int family;
  sockaddr_storage address;
  socklen_t length;
};

struct HostPort {
  std::string host;
  std::string port;
};

// "host:port", "[v6]:port"; the port must be a decimal number up to 65535.
std::optional<HostPort> split_address(const std::string& address) {
  HostPort parts;
  std::string port;
  if (address.starts_with('[')) {
    // "[::1]:443" finds "]:" at 4, which gives host "::1" and port "443".
    const auto close = address.find("]:");
    if (close == std::string::npos) return std::nullopt;
    parts.host = address.substr(1, close - 1);
    parts.port = address.substr(close + 2);
  } else {
    // The last colon separates the port, so an unbracketed "::1:80" still splits into "::1" and
    // "80".
    const auto colon = address.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    parts.host = address.substr(0, colon);
    parts.port = address.substr(colon + 1);
  }
  // The length and digit checks must come before stoul, which would throw on text or on a number
  // out of range; "99999" passes both and is refused by the range check.
  if (parts.host.empty() || parts.port.empty() || parts.port.size() > 5) return std::nullopt;
  if (!std::all_of(parts.port.begin(), parts.port.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  if (std::stoul(parts.port) > 65535) return std::nullopt;
  return parts;
}

std::vector<Endpoint> to_endpoints(const addrinfo* list) {
  std::vector<Endpoint> endpoints;
  for (const addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    Endpoint e{a->ai_family, {}, a->ai_addrlen};
    std::memcpy(&e.address, a->ai_addr, a->ai_addrlen);
    endpoints.push_back(e);
  }
  return endpoints;
}

addrinfo stream_hints(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags | AI_NUMERICSERV;
  return hints;
}

// getaddrinfo cannot be interrupted, so a look-up that outlives the deadline is left to finish
// on its own thread, which owns everything it touches.
std::vector<Endpoint> resolve_before(const HostPort& target, Clock::time_point deadline) {
  addrinfo* found = nullptr;
  // A literal address needs no name look-up, so it is resolved here without the cost of a thread.
  const addrinfo numeric = stream_hints(AI_NUMERICHOST);
  if (::getaddrinfo(target.host.c_str(), target.port.c_str(), &numeric, &found) == 0) {
    auto endpoints = to_endpoints(found);
    ::freeaddrinfo(found);
    return endpoints;
  }

  // Captures `target` by value because the look-up may still be running after this function has
  // returned.
  const auto look_up = [target] {
    addrinfo* list = nullptr;
    const addrinfo hints = stream_hints(0);
    std::vector<Endpoint> endpoints;
    if (::getaddrinfo(target.host.c_str(), target.port.c_str(), &hints, &list) == 0) {
      endpoints = to_endpoints(list);
      ::freeaddrinfo(list);
    }
    return endpoints;
  };
  try {
    // A look-up that misses the deadline yields no endpoints, the same as a name that does not
    // exist.
    return run_detached_until(look_up, deadline).value_or(std::vector<Endpoint>{});
  } catch (const std::system_error&) {
    return {};
  }
}

bool connects_before(const Endpoint& endpoint, Clock::time_point deadline) {
  const int fd = ::socket(endpoint.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool connected = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.length) == 0) {
    connected = true;
  } else if (errno == EINPROGRESS) {
    while (true) {
      // Rounded up, so that 0.4 ms left polls for 1 ms instead of counting as expired.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      pollfd pending{fd, POLLOUT, 0};
      const int ready = ::poll(&pending, 1, static_cast<int>(std::min<long long>(left, 60000)));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      // A failed connect also makes the socket writable; only SO_ERROR tells the two apart.
      int error = 0;
      socklen_t size = sizeof error;
      connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
      break;
    }
  }
  ::close(fd);
  return connected;
}

}  // namespace

bool tcp_connects_within(const std::string& address, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  const auto target = split_address(address);
  if (!target) return false;
  // Tried in the resolver's order; an address that never answers can use up the time of those
  // after it.
  for (const auto& endpoint : resolve_before(*target, deadline)) {
    if (Clock::now() >= deadline) return false;
    if (connects_before(endpoint, deadline)) return true;
  }
  return false;
}

}  // namespace kelt
