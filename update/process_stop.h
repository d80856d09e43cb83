#pragma once
// Stops the programs being updated before their files are replaced.

#include <chrono>
#include <string_view>
#include <vector>

namespace update {

// A process as it was when it was signalled: its number and its start time
// (in clock ticks since boot), so that a number used again is not mistaken
// for it.
struct SignalledProcess {
    int pid = 0;
    unsigned long long start_time = 0;
};

// Terminates (SIGTERM) every process of this user (real and effective uid)
// whose executable, as /proc/PID/exe resolves it, is the install path or
// lies below it -- not this one. A process whose executable cannot be read
// is never chosen: what a process calls itself never gets anything stopped.
// The processes signalled.
std::vector<SignalledProcess> stop_programs_in(std::string_view install_path);

// Waits until every one of them has ended (or is a zombie), at most until
// `deadline`. True when all have.
bool wait_for_end(const std::vector<SignalledProcess>& processes,
                  std::chrono::steady_clock::time_point deadline);

}  // namespace update
