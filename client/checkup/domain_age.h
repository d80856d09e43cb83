#pragma once
// A domain's age as the check-up shows it.

#include "text/clock.h"

#include <string>
#include <string_view>

namespace checkup {

// "Y年M个月D天" age of a year-month-day date; empty unless three "-" parts.
// A part that is not a number counts as 0. Months count as 30 days and the
// date's own day is counted, as the service has always shown it.
std::string domain_age(std::string_view date,
                       const text::LocalClock& clock = text::system_local_time);

}  // namespace checkup
