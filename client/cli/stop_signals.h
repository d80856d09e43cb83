#pragma once
// SIGINT, SIGTERM and SIGHUP turned into a stop request: the sign-in and
// the look-ups end through their stop token (an HTTP transfer aborts at
// once) and what finished is still recorded. A second signal ends the
// program at once.

#include <atomic>
#include <stop_token>
#include <thread>

namespace cli {

class StopSignals {
public:
    // Blocks the three signals for this thread and every thread it starts
    // from now on, and waits for them on a thread of its own. Make it
    // before any other thread.
    explicit StopSignals(std::stop_source source);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool signalled() const { return m_signalled; }

private:
    std::stop_source m_source;
    std::atomic<bool> m_signalled{false};
    std::jthread m_waiter;
};

}  // namespace cli
