// One keyword's look-ups side by side: each is taken on the calling thread
// as it finishes, a stop reaches every look-up still running, and nothing
// is left running when the call returns.
#include "client/ranking/side_by_side.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using ranking::Engine;
using ranking::LookupResult;

// The three engines in the order every test passes them; release_all walks the same list, so it
// lets go of each look-up the tests can start.
constexpr Engine kAll[] = {Engine::Baidu, Engine::So360, Engine::Sogou};

// Look-ups that finish when the test lets them, or when they are stopped.
class HeldLookups {
public:
    // Each look-up marks itself running, records its thread and wakes any all_running waiter, then
    // blocks until the test releases its engine or a stop is requested. The outcome is recorded
    // under the mutex before the look-up returns or throws.
    LookupResult run(Engine engine, std::stop_token stop)
    {
        {
            std::unique_lock lock(m_mutex);
            m_running.insert(engine);
            m_threads[engine] = std::this_thread::get_id();
            m_changed.notify_all();
            // Only the stop_token overload of wait gives up on a stop request, so a look-up that
            // is never released ends only when it is stopped.
            m_changed.wait(lock, stop, [&] { return m_released.count(engine) != 0; });
            m_running.erase(engine);
            // This is checked after the wait, so a look-up counts as stopped whenever the stop
            // arrived before it woke, even if it was also released.
            if (stop.stop_requested())
                m_stopped.insert(engine);
        }
        // The throw comes after the lock's scope has ended, so the mutex is free while the
        // exception leaves the look-up thread.
        if (engine == throwing)
            throw std::runtime_error("look-up failed");
        // The rank is the engine's caption, so the order of the taken ranks shows the order in
        // which results were taken.
        return {std::string(ranking::engine_caption(engine)), {}};
    }
    // Releasing adds to a set, so releasing twice, or before the look-up starts waiting, is
    // harmless: the wait's predicate sees it at once.
    void release(Engine engine)
    {
        std::lock_guard lock(m_mutex);
        m_released.insert(engine);
        m_changed.notify_all();
    }
    void release_all()
    {
        for (const Engine engine : kAll)
            release(engine);
    }
    // Waits (bounded) until `count` look-ups are under way at once.
    bool all_running(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        // The count must match exactly. If 10 seconds pass first, or one look-up already finished,
        // this returns false.
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return m_running.size() == count; });
    }
    std::set<Engine> running() const
    {
        std::lock_guard lock(m_mutex);
        return m_running;
    }
    std::set<Engine> stopped() const
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }
    // Only distinct ids are kept, so a size of 3 means each engine's look-up ran on a different
    // thread.
    std::set<std::thread::id> threads() const
    {
        std::lock_guard lock(m_mutex);
        std::set<std::thread::id> ids;
        for (const auto& [engine, id] : m_threads)
            ids.insert(id);
        return ids;
    }
    // The engine whose look-up throws once released; left empty, none throws. It is set before the
    // call starts any look-up.
    std::optional<Engine> throwing;

private:
    mutable std::mutex m_mutex;
    // Only condition_variable_any has a wait that takes a stop_token.
    std::condition_variable_any m_changed;
    std::set<Engine> m_running;
    std::set<Engine> m_released;
    std::set<Engine> m_stopped;
    // The thread last seen for each engine.
    std::map<Engine, std::thread::id> m_threads;
};

// The lambda holds `held` by reference, so `held` must outlive the look_up_side_by_side call.
ranking::LookupRun runner(HeldLookups& held)
{
    return
        [&held](Engine engine, std::stop_token stop) { return held.run(engine, std::move(stop)); };
}

TEST(SideBySide, EachLookupIsTakenOnTheCallingThreadAsItFinishes)
{
    HeldLookups held;
    std::vector<std::string> taken;
    std::vector<std::thread::id> taken_on;
    // All three run at once; Sogou is let go first, each one taken lets
    // the next go.
    bool together = false;
    // Releasing waits until all three look-ups are running together, which proves they overlap. If
    // they never do, everything is released so the call still returns and the test fails on
    // `together` instead of hanging.
    std::thread starter([&] {
        together = held.all_running(3);
        held.release(Engine::Sogou);
        if (!together)
            held.release_all();
    });
    const bool all = ranking::look_up_side_by_side(
        kAll, runner(held),
        [&](Engine engine, const LookupResult& result) {
            taken.push_back(result.rank);
            taken_on.push_back(std::this_thread::get_id());
            // Each take releases the next: taking Sogou lets Baidu go, and taking Baidu lets So360
            // go. Taking So360 releases it again, which does nothing, giving 搜狗, 百度, 360.
            held.release(engine == Engine::Sogou ? Engine::Baidu : Engine::So360);
            return true;
        },
        {});
    starter.join();
    EXPECT_TRUE(together);
    EXPECT_TRUE(all);
    EXPECT_EQ(taken, (std::vector<std::string>{"搜狗", "百度", "360"}));
    // The taker ran three times, each time on the test's own thread.
    EXPECT_EQ(taken_on, std::vector<std::thread::id>(3, std::this_thread::get_id()));
    // A thread of its own for each engine.
    EXPECT_EQ(held.threads().size(), 3u);
    // No look-up ran on the calling thread.
    EXPECT_EQ(held.threads().count(std::this_thread::get_id()), 0u);
}

TEST(SideBySide, AStopReachesEveryLookupAndNothingIsTakenAfterIt)
{
    HeldLookups held;
    std::stop_source job;
    bool together = false;
    // None is ever released, so the stop requested once all three are running is the only thing
    // that ends them.
    std::thread canceller([&] {
        together = held.all_running(3);
        job.request_stop();
    });
    int taken = 0;
    const bool all = ranking::look_up_side_by_side(
        kAll, runner(held),
        [&](Engine, const LookupResult&) {
            ++taken;
            return true;
        },
        job.get_token());
    canceller.join();
    EXPECT_TRUE(together);
    // A stopped wait reports false even though every look-up returned a result.
    EXPECT_FALSE(all);
    // Results returned after the stop never reach the taker.
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(held.stopped(), (std::set<Engine>{Engine::Baidu, Engine::So360, Engine::Sogou}));
    EXPECT_TRUE(held.running().empty());
}

TEST(SideBySide, EndingTheWaitEarlyStopsTheOthers)
{
    struct Case {
        const char* name;
        bool throws;
    } const cases[] = {{"the taker declines", false}, {"a look-up throws", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldLookups held;
        if (c.throws)
            held.throwing = Engine::So360;
        bool together = false;
        std::thread starter([&] {
            together = held.all_running(3);
            // Only So360 is released, so Baidu and Sogou are still waiting and can end only by
            // being stopped.
            held.release(Engine::So360);
        });
        bool all = true;
        auto call = [&] {
            all = ranking::look_up_side_by_side(
                kAll, runner(held), [](Engine, const LookupResult&) { return false; }, {});
        };
        if (c.throws)
            EXPECT_THROW(call(), std::runtime_error);
        else
            call();
        starter.join();
        EXPECT_TRUE(together);
        // When the call throws, the assignment never happens and `all` keeps its true. When the
        // taker declines, the call returns false.
        EXPECT_EQ(all, c.throws);  // left as it was when it threw
        // So360 had already finished before the wait ended, so it is not among the stopped.
        EXPECT_EQ(held.stopped(), (std::set<Engine>{Engine::Baidu, Engine::Sogou}));
        EXPECT_TRUE(held.running().empty());
    }
}

TEST(SideBySide, NoEnginesIsDoneAtOnce)
{
    bool ran = false;
    // With an empty engine list the call returns true without running any look-up.
    EXPECT_TRUE(ranking::look_up_side_by_side(
        {},
        [&](Engine, std::stop_token) {
            ran = true;
            return LookupResult{};
        },
        [](Engine, const LookupResult&) { return true; }, {}));
    EXPECT_FALSE(ran);
}

}  // namespace
