/*
 * Turns SIGINT, SIGTERM and SIGHUP into a request on a stop_source. The constructor blocks them,
 * and a jthread collects them with sigtimedwait. The first signal requests the stop; a second one
 * exits at once.
 */
#include "client/cli/stop_signals.h"

#include "client/cli/exit_code.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <pthread.h>

namespace cli {

namespace {

sigset_t stop_set()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The terminal closing: what finished is still worth keeping.
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

StopSignals::StopSignals(std::stop_source source) : m_source(std::move(source))
{
    const sigset_t set = stop_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_waiter = std::jthread([this](std::stop_token stop) {
        const sigset_t waited = stop_set();
        // The 200 ms timeout lets the loop notice the stop the destructor requests, so joining
        // never waits for a signal.
        const timespec tick{0, 200 * 1000 * 1000};
        while (!stop.stop_requested()) {
            if (sigtimedwait(&waited, nullptr, &tick) < 0)
                continue;
            if (m_signalled.exchange(true))
                std::_Exit(status_of(ExitCode::Stopped));  // asked twice: do not wait
            m_source.request_stop();
        }
    });
}

StopSignals::~StopSignals()
{
    m_waiter.request_stop();
}

}  // namespace cli
