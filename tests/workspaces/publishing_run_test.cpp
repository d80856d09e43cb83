/*
 * Exercises workspaces::run_publishing, which walks the rows of a PublishingRequest in order and
 * asks is_ticked about each row only when it reaches that row. Each ticked row is reported through
 * row_published with a running count, and connectivity_url is fetched after every row, ticked or
 * not. A run ends with one finished report, or one network-failure report, or no report at all
 * once its stop token fires. The fixture's local server counts the probes and can answer one
 * chosen probe with an error page, and Record keeps every callback so that whole sequences can be
 * compared.
 */
#include "client/workspaces/publishing_run.h"

#include "support/local_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>

namespace {

using namespace std::chrono_literals;
using workspaces::PublishingOutcome;

// Body of every healthy probe. The failing probe gets a different page, and the run then reports
// the network as down.
const char* const kBaiduHome = "<html><title>百度一下，你就知道</title></html>";

// Holds callbacks and random calls in the order they happened, so each test compares whole
// sequences rather than counts.
struct Record {
    // Pairs of (row, n), where n counts the rows published so far. For example, ticking rows 1 and
    // 3 gives {1,1} and then {3,2}.
    std::vector<std::pair<std::size_t, int>> published;
    int network_failures = 0;
    std::vector<int> finished;
    // One (low, high) pair per random call. The tests expect {1, 6} once for each ticked row.
    std::vector<std::pair<int, int>> random_ranges;
};

class PublishingRun : public testing::Test {
protected:
    void SetUp() override
    {
        // The handler runs on the server's thread, which is why the probe counter is atomic.
        m_site.route("/", [this](const httplib::Request&, httplib::Response& response) {
            // Probes are numbered from 1, so the default m_failing_probe of 0 never matches and
            // every probe then succeeds.
            const int probe = ++m_probes;
            response.set_content(probe == m_failing_probe ? "<html>网络错误</html>" : kBaiduHome,
                                 "text/html; charset=utf-8");
        });
    }

    workspaces::PublishingRequest request_for(std::size_t rows, std::set<std::size_t> ticked)
    {
        workspaces::PublishingRequest request;
        request.rows = rows;
        // The set is copied into the lambda. A test that changes ticks mid-run swaps in a lambda
        // that holds a reference instead.
        request.is_ticked = [ticked](std::size_t row) { return ticked.count(row) > 0; };
        request.connectivity_url = m_site.base() + "/";
        request.random = [this](int low, int high) {
            m_record.random_ranges.emplace_back(low, high);
            return 3;
        };
        // A 1ms second keeps every pause short. The stop test raises it.
        request.second = 1ms;
        return request;
    }

    workspaces::PublishingEvents events()
    {
        return {[this](std::size_t row, int n) { m_record.published.emplace_back(row, n); },
                [this] { ++m_record.network_failures; },
                [this](int n) { m_record.finished.push_back(n); }};
    }

    testsupport::LocalServer m_site;
    std::atomic<int> m_probes{0};
    // The 1-based number of the probe that is answered with the error page; 0 means none is.
    int m_failing_probe = 0;
    Record m_record;
};

TEST_F(PublishingRun, MarksTickedRowsInOrderAndProbesAfterEveryRow)
{
    const struct {
        std::size_t rows;
        std::set<std::size_t> ticked;
        std::vector<std::pair<std::size_t, int>> published;
    } cases[] = {
        {5, {1, 3}, {{1, 1}, {3, 2}}},
        {3, {0, 1, 2}, {{0, 1}, {1, 2}, {2, 3}}},
        {4, {}, {}},
        {0, {}, {}},
    };
    // One run per case: rows, ticked set, and the published pairs expected from them.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.ticked.size() << " ticked");
        // The fixture is shared by all cases, so the record and the probe count are reset before
        // each run.
        m_record = {};
        m_probes = 0;
        const auto outcome =
            workspaces::run_publishing(request_for(c.rows, c.ticked), events(), std::stop_token{});
        EXPECT_EQ(outcome, PublishingOutcome::Finished);
        EXPECT_EQ(m_record.published, c.published);
        // finished fires once with the number published: 2 for ticks {1, 3}, and 0 when nothing is
        // ticked or there are no rows.
        EXPECT_EQ(m_record.finished, std::vector<int>{static_cast<int>(c.published.size())});
        // There is one probe per row whether the row is ticked or not. Five rows with two ticked
        // still make five probes, and zero rows make none.
        EXPECT_EQ(m_probes.load(), static_cast<int>(c.rows));
        EXPECT_EQ(m_record.network_failures, 0);
        const std::vector<std::pair<int, int>> ranges(c.ticked.size(), {1, 6});
        EXPECT_EQ(m_record.random_ranges, ranges);
    }
}

TEST_F(PublishingRun, TickChangedDuringTheRunCountsWhenTheRowIsReached)
{
    std::set<std::size_t> ticked = {0};
    auto request = request_for(3, {});
    // Reads the set by reference, so the insertion made below is seen when the run reaches row 2.
    request.is_ticked = [&ticked](std::size_t row) { return ticked.count(row) > 0; };
    auto publish_events = events();
    publish_events.row_published = [&](std::size_t row, int n) {
        m_record.published.emplace_back(row, n);
        ticked.insert(2);  // the user ticks row 2 while row 0 is being published
    };
    workspaces::run_publishing(request, publish_events, std::stop_token{});
    // Row 2 was unticked at the start but ticked before the run got to it, so it is published
    // second with n = 2.
    EXPECT_EQ(m_record.published, (std::vector<std::pair<std::size_t, int>>{{0, 1}, {2, 2}}));
}

TEST_F(PublishingRun, FailedConnectivityTestStopsTheRunAndKeepsMarkedRows)
{
    // The second probe follows row 1, so rows 0 and 1 stay published and row 3 is never reached.
    m_failing_probe = 2;
    const auto outcome = workspaces::run_publishing(request_for(5, {0, 1, 3}), events(), {});
    EXPECT_EQ(outcome, PublishingOutcome::NetworkFailed);
    EXPECT_EQ(m_record.published, (std::vector<std::pair<std::size_t, int>>{{0, 1}, {1, 2}}));
    EXPECT_EQ(m_record.network_failures, 1);
    EXPECT_TRUE(m_record.finished.empty());
    EXPECT_EQ(m_probes.load(), 2);
}

TEST_F(PublishingRun, UnreachableNetworkFailsAtTheFirstRow)
{
    auto request = request_for(3, {});
    // The server is stopped before the run starts, so the first probe fails even though no row is
    // ticked.
    m_site.stop();
    EXPECT_EQ(workspaces::run_publishing(request, events(), {}), PublishingOutcome::NetworkFailed);
    EXPECT_EQ(m_record.network_failures, 1);
}

TEST_F(PublishingRun, StopEndsAPauseAtOnceAndReportsNothingMore)
{
    auto request = request_for(2, {0, 1});
    request.second = 1h;  // a pause no test could sit out
    std::stop_source stop;
    auto run = std::async(std::launch::async, [&] {
        return workspaces::run_publishing(request, events(), stop.get_token());
    });
    // Gives the run time to enter its first pause before the stop arrives.
    std::this_thread::sleep_for(20ms);
    stop.request_stop();
    // A run that sat out the hour-long pause would miss this 30-second bound.
    ASSERT_EQ(run.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(run.get(), PublishingOutcome::Cancelled);
    // Row 0 is ticked yet nothing is published, which shows the pause comes before that row's
    // report.
    EXPECT_TRUE(m_record.published.empty());
    EXPECT_TRUE(m_record.finished.empty());
    EXPECT_EQ(m_record.network_failures, 0);
}

TEST_F(PublishingRun, StopEndsAHangingConnectivityTestWithoutANetworkMessage)
{
    // Shared with the server's handler, which may outlive a failed check.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool release = false;
    };
    const auto gate = std::make_shared<Gate>();
    m_site.route("/slow", [gate](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(gate->mutex);
        gate->entered = true;
        gate->changed.notify_all();
        // Holds the probe's reply until the test releases it, or for 30 seconds at most.
        gate->changed.wait_for(lock, 30s, [&] { return gate->release; });
        response.set_content(kBaiduHome, "text/html");
    });
    auto request = request_for(1, {});
    request.connectivity_url = m_site.base() + "/slow";
    std::stop_source stop;
    auto run = std::async(std::launch::async, [&] {
        return workspaces::run_publishing(request, events(), stop.get_token());
    });
    bool entered = false;
    {
        std::unique_lock lock(gate->mutex);
        // Stops the run only once the probe is really hanging inside the handler.
        entered = gate->changed.wait_for(lock, 60s, [&] { return gate->entered; });
    }
    stop.request_stop();
    // The status is read before the handler is released, so a ready run shows that the stop ended
    // the hanging probe itself.
    const auto status = run.wait_for(20s);
    {
        std::lock_guard lock(gate->mutex);
        // The release happens before any ASSERT can return, so even a failing test lets the server
        // thread finish its reply.
        gate->release = true;
    }
    gate->changed.notify_all();
    ASSERT_TRUE(entered);
    ASSERT_EQ(status, std::future_status::ready);
    EXPECT_EQ(run.get(), PublishingOutcome::Cancelled);
    // A probe cut short by a stop is not reported as a network failure.
    EXPECT_EQ(m_record.network_failures, 0);
    EXPECT_TRUE(m_record.finished.empty());
}

TEST(PauseUnlessStopped, TrueAfterTheFullPauseFalseWhenStopped)
{
    EXPECT_TRUE(workspaces::pause_unless_stopped(1ms, {}));
    std::stop_source stopped;
    stopped.request_stop();
    // A stop that was already requested makes it return false at once instead of waiting out the
    // hour.
    EXPECT_FALSE(workspaces::pause_unless_stopped(1h, stopped.get_token()));
}

}  // namespace
