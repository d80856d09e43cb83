#include "client/ranking/side_by_side.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace ranking {

namespace {

struct Finished {
    Engine engine = Engine::Baidu;
    LookupResult result;
    std::exception_ptr error;
};

// Stops the look-ups whenever the caller leaves, before their threads are
// joined: on an early return, a stop or an exception alike.
class StopOnLeave {
public:
    explicit StopOnLeave(std::stop_source& source) : m_source(source) {}
    ~StopOnLeave() { m_source.request_stop(); }
    StopOnLeave(const StopOnLeave&) = delete;
    StopOnLeave& operator=(const StopOnLeave&) = delete;

private:
    std::stop_source& m_source;
};

}  // namespace

bool look_up_side_by_side(std::span<const Engine> engines, const LookupRun& run,
                          const LookupTaken& taken, std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any arrived;
    std::deque<Finished> finished;
    // The look-ups' own stop: the job's, passed on at the moment it is
    // requested (so a stopped job's look-up cannot write the 360 psid after
    // the canceller has returned), or the end of this call.
    std::stop_source lookups;
    const std::stop_callback forward(stop, [&lookups] { lookups.request_stop(); });
    // Declared after everything the threads use: they are joined first.
    std::vector<std::jthread> threads;
    threads.reserve(engines.size());
    const StopOnLeave stop_on_leave(lookups);

    for (const Engine engine : engines) {
        threads.emplace_back([&, engine, token = lookups.get_token()] {
            Finished done{engine, {}, {}};
            try {
                done.result = run(engine, token);
            } catch (...) {
                done.error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex);
                finished.push_back(std::move(done));
            }
            arrived.notify_one();
        });
    }

    for (std::size_t left = engines.size(); left > 0; --left) {
        Finished done;
        {
            std::unique_lock lock(mutex);
            if (!arrived.wait(lock, stop, [&finished] { return !finished.empty(); }))
                return false;
            done = std::move(finished.front());
            finished.pop_front();
        }
        if (done.error)
            std::rethrow_exception(done.error);
        // A look-up the stop cut short has no result worth keeping.
        if (stop.stop_requested() || !taken(done.engine, done.result))
            return false;
    }
    return true;
}

}  // namespace ranking
