#pragma once
// The local wall clock, replaceable in tests, and the time stamp the
// service's addresses carry.

#include <functional>
#include <string>

namespace text {

// Local broken-down time.
struct LocalTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};
using LocalClock = std::function<LocalTime()>;
LocalTime system_local_time();

// Whole seconds from 1970-01-01 08:00:00 local to now (local), then three
// millisecond digits.
std::string millisecond_timestamp(const LocalClock& clock = system_local_time);

}  // namespace text
