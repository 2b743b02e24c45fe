#pragma once

namespace companion {

// The HTTP library listens with a backlog of 5: in a burst of new connections the rest are
// dropped and wait a full second for the SYN retry. Widens the backlog of our listening
// socket on `port` (Linux lets listen() be called again on a bound socket).
void widen_listen_backlog(int port);

}  // namespace companion
