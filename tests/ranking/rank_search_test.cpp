// The search job against the simulated engines: which rows it writes, in
// which order, and that a stop ends it without a further write; with a
// keyword's engines asked side by side and one after another.
#include "client/ranking/lookup.h"
#include "client/ranking/rank_engine.h"
#include "client/ranking/rank_search.h"
#include "client/ranking/search_selection.h"
#include "client/web/endpoints.h"

#include "support/sim_suite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Every write of the job, in order, as text.
class RecordingSink final : public ranking::SearchSink {
public:
    void clear_results() override { add("clear"); }
    void add_row(int number, const std::string& keyword) override
    {
        add("row " + std::to_string(number) + " " + keyword);
    }
    void set_cell(int row, int column, const std::string& text) override
    {
        add("cell " + std::to_string(row) + "," + std::to_string(column) + " " + text);
    }
    void finished() override { add("finished"); }

    std::vector<std::string> writes() const
    {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }
    // Polls (bounded) until `write` has been made.
    bool wait_for(const std::string& write) const
    {
        for (int i = 0; i < 1000; ++i) {
            {
                std::lock_guard lock(m_mutex);
                if (std::find(m_writes.begin(), m_writes.end(), write) != m_writes.end())
                    return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

private:
    void add(std::string write)
    {
        std::lock_guard lock(m_mutex);
        m_writes.push_back(std::move(write));
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_writes;
};

// Every look-up handed on, and the ends of keywords, in order.
class RecordingRecorder final : public ranking::LookupRecorder {
public:
    void record(const ranking::Lookup& lookup) override
    {
        add("look-up " + lookup.keyword + " " + std::string(ranking::engine_key(lookup.engine)) +
            " " + lookup.result.rank + " " + lookup.result.address);
    }
    void keyword_done(const std::string& keyword) override { add("done " + keyword); }

    std::vector<std::string> entries() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }
    // The entries with each keyword's look-ups sorted: engines answer in
    // any order when asked side by side.
    std::vector<std::string> entries_by_keyword() const
    {
        std::vector<std::string> out = entries();
        auto group = out.begin();
        for (auto it = out.begin(); it != out.end(); ++it) {
            if (it->rfind("done ", 0) == 0) {
                std::sort(group, it);
                group = it + 1;
            }
        }
        std::sort(group, out.end());
        return out;
    }

private:
    void add(std::string entry)
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

const char* const kKeywords[] = {"园林绿化", "绿化工程",     "苗木基地",
                                 "屋顶花园", "苏州园林绿化", "无锡绿化养护"};

using ranking::EngineOrder;

// The writes with each row's cells sorted by column; rows keep their order.
// A cell written before its row or twice shows up as a difference.
std::vector<std::string> by_row(std::vector<std::string> writes)
{
    auto cells = writes.begin();
    for (auto it = writes.begin(); it != writes.end(); ++it) {
        if (it->rfind("cell ", 0) != 0) {
            std::sort(cells, it);
            cells = it + 1;
        }
    }
    std::sort(cells, writes.end());
    return writes;
}

class RankSearchTest : public testsupport::SimSuiteOf<::testing::TestWithParam<EngineOrder>> {
protected:
    static bool side_by_side() { return GetParam() == EngineOrder::SideBySide; }

    // The six keywords, rows with a 1 in `chosen` ticked.
    void choose(std::initializer_list<int> chosen)
    {
        std::vector<ranking::KeywordRow> rows;
        for (const char* keyword : kKeywords)
            rows.push_back({keyword, false});
        for (int row : chosen)
            rows[static_cast<std::size_t>(row - 1)].chosen = true;
        selection.set_rows(std::move(rows));
    }

    void engines(bool baidu, bool so360, bool sogou)
    {
        selection.set_engine(ranking::Engine::Baidu, baidu);
        selection.set_engine(ranking::Engine::So360, so360);
        selection.set_engine(ranking::Engine::Sogou, sogou);
    }

    void run(std::stop_token stop = {})
    {
        const ranking::RankEngine engine(web::load_endpoints(sim->run_dir()), psid);
        ranking::rank_search(selection, sim->url("customer_site"), engine, sink, stop, &recorder,
                             GetParam());
    }

    // One after another the writes come exactly as listed (a row fills from
    // left to right); side by side a row's cells come in the order the
    // engines answer, each once, and the "-" cells before any rank text.
    void expect_writes(const std::vector<std::string>& expected) const
    {
        const std::vector<std::string> writes = sink.writes();
        if (!side_by_side()) {
            EXPECT_EQ(writes, expected);
            return;
        }
        EXPECT_EQ(by_row(writes), by_row(expected));
        bool rank_seen = false;
        for (const std::string& write : writes) {
            if (write.rfind("row ", 0) == 0)
                rank_seen = false;
            else if (write.rfind("cell ", 0) == 0 && write.ends_with(" -"))
                EXPECT_FALSE(rank_seen) << write << " came after a rank text of its row";
            else if (write.rfind("cell ", 0) == 0)
                rank_seen = true;
        }
    }

    ranking::SearchSelection selection;
    ranking::SharedText psid;
    RecordingSink sink;
    RecordingRecorder recorder;
};

INSTANTIATE_TEST_SUITE_P(EngineOrders, RankSearchTest,
                         ::testing::Values(EngineOrder::SideBySide, EngineOrder::OneAfterAnother),
                         [](const auto& info) {
                             return info.param == EngineOrder::SideBySide ? "SideBySide"
                                                                          : "OneAfterAnother";
                         });

TEST_P(RankSearchTest, ChosenRowsAreNumberedAndTheWalkEndsAfterTheLast)
{
    // Baidu answers last: side by side, a keyword still waits for it.
    ASSERT_TRUE(sim->set_scenario("slow", "baidu", {{"ms", "200"}}));
    choose({1, 3, 4});
    engines(true, false, true);
    run();

    // clang-format off
    expect_writes({
        "clear",
        "row 1 园林绿化",   "cell 0,2 第7个",     "cell 0,3 -", "cell 0,4 -", "cell 0,5 第5个",     "cell 0,6 -",
        "row 2 苗木基地",   "cell 1,2 100名以外", "cell 1,3 -", "cell 1,4 -", "cell 1,5 100名以外", "cell 1,6 -",
        "row 3 屋顶花园",   "cell 2,2 第15个",    "cell 2,3 -", "cell 2,4 -", "cell 2,5 100名以外", "cell 2,6 -",
        "finished",
    });
    // clang-format on

    // Rows 5 and 6 were never read: no engine was asked for their keywords.
    for (const auto& entry : sim->log()) {
        EXPECT_EQ(entry.target.find("%E8%8B%8F%E5%B7%9E"), std::string::npos)
            << entry.target;  // 苏州
        EXPECT_EQ(entry.target.find("%E6%97%A0%E9%94%A1"), std::string::npos)
            << entry.target;  // 无锡
    }
    EXPECT_EQ(sim->log("baidu").size(), 3u);
    EXPECT_EQ(sim->log("sogou").size(), 3u);
    EXPECT_TRUE(sim->log("so360").empty());
}

TEST_P(RankSearchTest, RowsAreReadLiveButTheCountIsTakenOnce)
{
    ASSERT_TRUE(sim->set_scenario("slow", "baidu", {{"ms", "600"}}));
    choose({1, 2});  // two chosen when the job starts
    engines(true, false, false);
    std::jthread worker([&](std::stop_token stop) { run(stop); });
    // While row 1 is being looked up: row 2 is unticked, rows 4 and 5 ticked.
    ASSERT_EQ(sim->wait_for_log("baidu", 1).size(), 1u);
    selection.set_chosen(1, false);
    selection.set_chosen(3, true);
    selection.set_chosen(4, true);
    worker.join();

    // clang-format off
    expect_writes({
        "clear",
        "row 1 园林绿化", "cell 0,2 第7个",  "cell 0,3 -", "cell 0,4 -", "cell 0,5 -", "cell 0,6 -",
        "row 2 屋顶花园", "cell 1,2 第15个", "cell 1,3 -", "cell 1,4 -", "cell 1,5 -", "cell 1,6 -",
        "finished",
    });
    // clang-format on
    EXPECT_EQ(sim->log("baidu").size(), 2u);
}

TEST_P(RankSearchTest, OnlyTickedEnginesAreAsked)
{
    choose({1});
    engines(false, true, false);
    run();
    // clang-format off
    expect_writes({
        "clear",      "row 1 园林绿化", "cell 0,2 -", "cell 0,3 第1页第4个",
        "cell 0,4 -", "cell 0,5 -",     "cell 0,6 -", "finished",
    });
    // clang-format on
    EXPECT_TRUE(sim->log("baidu").empty());
    EXPECT_TRUE(sim->log("sogou").empty());
}

TEST_P(RankSearchTest, NothingChosenWritesOnlyTheEmptyList)
{
    choose({});
    engines(true, true, true);
    run();
    EXPECT_EQ(sink.writes(), (std::vector<std::string>{"clear", "finished"}));
    EXPECT_TRUE(sim->log().empty());
}

TEST_P(RankSearchTest, EveryCellEndsWithTheSameTextEitherWay)
{
    choose({1, 2, 3, 4, 5, 6});
    engines(true, true, true);
    run();
    // clang-format off
    expect_writes({
        "clear",
        "row 1 园林绿化",     "cell 0,2 第7个",     "cell 0,3 第1页第4个", "cell 0,4 -", "cell 0,5 第5个",     "cell 0,6 -",
        "row 2 绿化工程",     "cell 1,2 第3个",     "cell 1,3 第3页第4个", "cell 1,4 -", "cell 1,5 第12个",    "cell 1,6 -",
        "row 3 苗木基地",     "cell 2,2 100名以外", "cell 2,3 100名以外",  "cell 2,4 -", "cell 2,5 100名以外", "cell 2,6 -",
        "row 4 屋顶花园",     "cell 3,2 第15个",    "cell 3,3 第2页第7个", "cell 3,4 -", "cell 3,5 100名以外", "cell 3,6 -",
        "row 5 苏州园林绿化", "cell 4,2 第2个",     "cell 4,3 第1页第1个", "cell 4,4 -", "cell 4,5 第3个",     "cell 4,6 -",
        "row 6 无锡绿化养护", "cell 5,2 100名以外", "cell 5,3 100名以外",  "cell 5,4 -", "cell 5,5 第9个",     "cell 5,6 -",
        "finished",
    });
    // clang-format on
    // Each engine's own requests stay in order: 360's pages one by one,
    // each later page with the psid of the page before.
    std::vector<std::string> pages;
    for (const auto& entry : sim->log("so360"))
        if (entry.target.find("q=%E6%97%A0%E9%94%A1") != std::string::npos)  // 无锡绿化养护
            pages.push_back(entry.target.find("&pn=") == std::string::npos
                                ? "1"
                                : entry.target.substr(entry.target.find("&pn=") + 4,
                                                      entry.target.find("&psid=") -
                                                          entry.target.find("&pn=") - 4));
    EXPECT_EQ(pages, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_FALSE(psid.get().empty());
}

TEST_P(RankSearchTest, StopDuringAStalledRequestEndsTheJobWithoutFurtherWrites)
{
    // Sogou answers with headers and then nothing for a minute.
    ASSERT_TRUE(sim->set_scenario("stall", "sogou", {{"phase", "headers"}, {"max_ms", "60000"}}));
    choose({1, 2});
    engines(true, false, true);

    std::promise<void> ended;
    std::future<void> job_ended = ended.get_future();
    std::jthread worker([&](std::stop_token stop) {
        run(stop);
        ended.set_value();
    });
    ASSERT_EQ(sim->wait_for_log("sogou", 1).size(), 1u);
    // Side by side, Baidu answers while Sogou holds back.
    ASSERT_TRUE(sink.wait_for("cell 0,2 第7个"));
    const std::vector<std::string> before = sink.writes();

    worker.request_stop();
    // The stalled transfer aborts: the job ends long before the stall would.
    ASSERT_EQ(job_ended.wait_for(10s), std::future_status::ready);
    worker.join();

    const std::vector<std::string> expected =
        side_by_side() ? std::vector<std::string>{"clear",      "row 1 园林绿化", "cell 0,3 -",
                                                  "cell 0,4 -", "cell 0,6 -",     "cell 0,2 第7个"}
                       : std::vector<std::string>{"clear", "row 1 园林绿化", "cell 0,2 第7个",
                                                  "cell 0,3 -", "cell 0,4 -"};
    EXPECT_EQ(before, expected);
    EXPECT_EQ(sink.writes(), expected);
    EXPECT_EQ(sim->log("sogou").size(), 1u);
    EXPECT_EQ(sim->log("baidu").size(), 1u);
}

TEST_P(RankSearchTest, FinishedLookupsGoToTheRecorderKeywordByKeyword)
{
    choose({1, 3});
    engines(true, true, false);
    run();
    const std::string host = sim->host("customer_site");
    const std::vector<std::string> expected = {
        "look-up 园林绿化 360 第1页第4个 http://" + host + "/product/",
        "look-up 园林绿化 baidu 第7个 " + host + "/product/",
        "done 园林绿化",
        "look-up 苗木基地 360 100名以外 ",
        "look-up 苗木基地 baidu 100名以外 ",
        "done 苗木基地",
    };
    EXPECT_EQ(recorder.entries_by_keyword(), expected);
}

TEST_P(RankSearchTest, AStoppedJobHandsOnWhatFinishedButNotTheLookupItCut)
{
    ASSERT_TRUE(sim->set_scenario("stall", "sogou", {{"phase", "headers"}, {"max_ms", "60000"}}));
    choose({1, 2});
    engines(true, true, true);
    std::jthread worker([&](std::stop_token stop) { run(stop); });
    ASSERT_EQ(sim->wait_for_log("sogou", 1).size(), 1u);
    ASSERT_TRUE(sink.wait_for("cell 0,2 第7个"));
    if (side_by_side()) {
        ASSERT_TRUE(sink.wait_for("cell 0,3 第1页第4个"));
    }
    worker.request_stop();
    worker.join();
    const std::string host = sim->host("customer_site");
    const std::vector<std::string> expected = {
        "look-up 园林绿化 360 第1页第4个 http://" + host + "/product/",
        "look-up 园林绿化 baidu 第7个 " + host + "/product/",
        "done 园林绿化",
    };
    EXPECT_EQ(recorder.entries_by_keyword(), expected);
}

class SideBySideSearchTest : public RankSearchTest {};

INSTANTIATE_TEST_SUITE_P(EngineOrders, SideBySideSearchTest,
                         ::testing::Values(EngineOrder::SideBySide),
                         [](const auto&) { return "SideBySide"; });

// Baidu holds its reply: 360 and Sogou answer meanwhile and their columns
// are written; the next keyword waits for Baidu.
TEST_P(SideBySideSearchTest, AKeywordsEnginesAnswerSideBySide)
{
    ASSERT_TRUE(sim->set_scenario("stall", "baidu", {{"phase", "headers"}, {"max_ms", "60000"}}));
    choose({1, 2});
    engines(true, true, true);
    std::jthread worker([&](std::stop_token stop) { run(stop); });
    ASSERT_TRUE(sink.wait_for("cell 0,3 第1页第4个"));
    ASSERT_TRUE(sink.wait_for("cell 0,5 第5个"));
    EXPECT_EQ(sim->log("baidu").size(), 1u);
    for (const auto& entry : sim->log())
        EXPECT_EQ(entry.target.find("%E7%BB%BF%E5%8C%96%E5%B7%A5%E7%A8%8B"),
                  std::string::npos)  // 绿化工程
            << entry.target;
    const std::vector<std::string> writes = sink.writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "row 2 绿化工程"), 0);
    worker.request_stop();
}

}  // namespace
