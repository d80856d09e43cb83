#pragma once
// Loopback addresses for tests that need a peer that is not there.

#include <string>

namespace testsupport {

// A port on 127.0.0.1 that nothing listens on: one the system has just
// handed out and taken back, so a connection to it is refused at once.
int closed_loopback_port();
// "127.0.0.1:port" of such a port.
std::string closed_loopback_host();

}  // namespace testsupport
