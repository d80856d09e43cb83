#pragma once
// One desktop notification through the session bus's notification service
// (org.freedesktop.Notifications), with sd-bus: varnel-rank has no Qt.

#include <string>
#include <string_view>

namespace cli {

struct NoticeSent {
    bool ok = false;
    std::string error;  // why not: no session bus, no notification service, …
};

// Sends title and body with the client's icon; waits at most a few seconds
// for the service's answer.
NoticeSent send_desktop_notice(std::string_view title, std::string_view body);

}  // namespace cli
