#pragma once
// The desktop notification that sums up a search's alerts, sent through
// the session bus's notification service with QtDBus.

#include "client/ranking/history/alerts.h"

#include <vector>

namespace ranking {

// One notification for all of them; nothing when there are none or no
// session bus. Does not wait for the service's answer.
void send_alert_notice(const std::vector<history::AlertEvent>& alerts);

}  // namespace ranking
