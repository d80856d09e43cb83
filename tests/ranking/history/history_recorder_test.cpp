// Recording a search job's look-ups: grouped by keyword, from several
// threads, and a store that cannot be written reported once.
#include "client/ranking/history/history_recorder.h"
#include "client/ranking/history/history_store.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using history::HistoryRecorder;
using ranking::Engine;
using ranking::Lookup;

constexpr const char* kSite = "http://www.qinghe.cn";

// Collects every text the recorder reports; the mutex guards the list because look-ups may be
// recorded from several threads, and texts() returns a copy taken under the lock.
class Reports {
public:
    HistoryRecorder::Report sink()
    {
        // The sink captures this, so a Reports must outlive any recorder given its sink.
        return [this](const std::string& text) {
            std::lock_guard lock(m_mutex);
            m_texts.push_back(text);
        };
    }
    std::vector<std::string> texts() const
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

// Opens its own store on each call, so it sees only what the recorder has already written to the
// file.
std::vector<history::Check> stored(const fs::path& path, const std::string& keyword,
                                   const std::string& user = "qinghe")
{
    history::OpenedStore opened = history::HistoryStore::open(path.string());
    EXPECT_TRUE(opened.store) << opened.error;
    return opened.store ? opened.store->keyword_history(user, kSite, keyword)
                        : std::vector<history::Check>{};
}

TEST(HistoryRecorder, AKeywordsLookupsAreWrittenTogetherOnceItIsDone)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "history.sqlite";
    std::int64_t now = 1000;
    Reports reports;
    // The form's user name, blanks and all: the history keys it trimmed.
    HistoryRecorder recorder(path.string(), " qinghe ", kSite, reports.sink(),
                             [&now] { return now++; });

    // The clock passed above hands out 1000, 1001 and so on, one value per call, so the stored
    // times show how many calls were made.
    recorder.record({"园林绿化", Engine::Baidu, {"第7个", "127.0.0.1:8080/product/"}});
    recorder.record({"园林绿化", Engine::So360, {"-", ""}});
    recorder.record({"园林绿化", Engine::Sogou, {"100名以外", ""}});
    recorder.record({"绿化工程", Engine::So360, {"第3页第4个", "http://127.0.0.1:8080/product/"}});
    // Look-ups are held in memory until their keyword is done; nothing reaches the file before
    // then.
    EXPECT_TRUE(stored(path, "园林绿化").empty());

    recorder.keyword_done("园林绿化");
    const auto first = stored(path, "园林绿化");
    // Three look-ups give two rows: the So360 "-" means not asked and is dropped, and the kept
    // rows got 1000 and 1001, so the dropped one used no tick of the clock.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].engine, Engine::Baidu);
    EXPECT_EQ(first[0].rank_text, "第7个");
    EXPECT_EQ(first[0].position, 7);
    // The address is stored as given, without a scheme.
    EXPECT_EQ(first[0].address, "127.0.0.1:8080/product/");
    EXPECT_EQ(first[0].time_ms, 1000);
    EXPECT_EQ(first[1].engine, Engine::Sogou);
    EXPECT_EQ(first[1].state, ranking::RankState::NotInTop100);
    EXPECT_EQ(first[1].time_ms, 1001);
    EXPECT_TRUE(stored(path, "绿化工程").empty());

    // What a job that ended in the middle left waiting.
    recorder.flush();
    const auto second = stored(path, "绿化工程");
    ASSERT_EQ(second.size(), 1u);
    // 第3页第4个 on So360 becomes position (3−1)×10+4 = 24.
    EXPECT_EQ(second[0].position, 24);
    // Two rows for the first keyword plus one flushed make 3; with no failure nothing was
    // reported.
    EXPECT_EQ(recorder.written(), 3);
    EXPECT_EQ(recorder.failures(), 0);
    EXPECT_TRUE(reports.texts().empty());
}

TEST(HistoryRecorder, LookupsArriveFromSeveralThreadsAtOnce)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "history.sqlite";
    HistoryRecorder recorder(path.string(), "qinghe", kSite);
    constexpr int kKeywords = 40;
    // Three engines of each keyword looked up side by side, the keyword
    // finished once all three are in.
    for (int k = 0; k < kKeywords; ++k) {
        const std::string keyword = "k" + std::to_string(k);
        std::vector<std::jthread> engines;
        for (const Engine engine : ranking::kEngines) {
            // The keyword is copied into each thread because the loop's string is rebuilt every
            // round.
            engines.emplace_back([&recorder, keyword, engine, k] {
                recorder.record({keyword, engine, {"第" + std::to_string(k + 1) + "个", ""}});
            });
        }
        // Clearing the vector joins each jthread, so all three records finish before keyword_done.
        engines.clear();
        recorder.keyword_done(keyword);
    }
    EXPECT_EQ(recorder.written(), 3 * kKeywords);
    for (int k : {0, kKeywords - 1}) {
        const auto checks = stored(path, "k" + std::to_string(k));
        ASSERT_EQ(checks.size(), 3u);
        // The So360 reading of a plain 第N个 text carries no position, while the other two engines
        // give k+1.
        for (const auto& c : checks)
            EXPECT_EQ(c.position,
                      c.engine == Engine::So360 ? std::nullopt : std::optional<int>(k + 1));
    }
}

TEST(HistoryRecorder, AStoreThatCannotBeWrittenIsReportedOnceAndTheJobGoesOn)
{
    testsupport::TempDir dir;
    std::ofstream(dir.path() / "plain-file") << "x";
    Reports reports;
    // A path under a plain file can never be created, so every write fails.
    HistoryRecorder recorder((dir.path() / "plain-file" / "history.sqlite").string(), "qinghe",
                             kSite, reports.sink());
    for (int k = 0; k < 5; ++k) {
        const std::string keyword = "k" + std::to_string(k);
        recorder.record({keyword, Engine::Baidu, {"第1个", ""}});
        recorder.keyword_done(keyword);
    }
    // Five keywords make five failed writes, yet one report: the user is told once and the job
    // keeps going.
    EXPECT_EQ(recorder.failures(), 5);
    EXPECT_EQ(recorder.written(), 0);
    const auto texts = reports.texts();
    ASSERT_EQ(texts.size(), 1u);
    // rfind from position 0 tests only whether the text starts with the prefix.
    EXPECT_EQ(texts[0].rfind("排名历史未能保存：", 0), 0u) << texts[0];
}

TEST(HistoryRecorder, ABrokenFileIsReportedAndTheChecksStillKept)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "history.sqlite";
    // 4096 bytes of 'z' are no database; the report is expected to name where the file was moved,
    // and the check still lands in the fresh file.
    std::ofstream(path, std::ios::binary) << std::string(4096, 'z');
    Reports reports;
    HistoryRecorder recorder(path.string(), "qinghe", kSite, reports.sink());
    recorder.record({"k", Engine::Sogou, {"第2个", "http://www.qinghe.cn/"}});
    recorder.keyword_done("k");
    const auto texts = reports.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("history.sqlite.broken-"), std::string::npos) << texts[0];
    EXPECT_EQ(stored(path, "k").size(), 1u);
}

}  // namespace

namespace {

// Competitors' places go in with the site's, at its time; each search's
// alerts are stored with them and given out once.
TEST(HistoryRecorder, CompetitorsGoInWithTheSiteAndAlertsAreRaisedOnce)
{
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "history.sqlite";
    std::int64_t now = 1000;
    // Each call is a new job with its own recorder, sharing the file and the ticking clock, so the
    // second job compares against what the first stored.
    auto search = [&](const char* site_rank, const char* rival_rank) {
        HistoryRecorder recorder(path.string(), "qinghe", kSite, {}, [&now] { return now++; });
        ranking::LookupResult result{site_rank, "", {}};
        result.competitors = {{"http://www.rival.cn", rival_rank, "www.rival.cn/"},
                              {"http://www.far.cn", "100名以外", ""}};
        recorder.record({"园林绿化", Engine::Baidu, result});
        recorder.keyword_done("园林绿化");
        recorder.finish();
        return recorder.alerts();
    };
    EXPECT_TRUE(search("第12个", "第20个").empty());  // nothing to compare with yet
    const std::vector<history::AlertEvent> alerts = search("第5个", "第2个");
    // Two alerts from the second search: 第12个→第5个 enters the top ten, and the rival, 第20个→第2个,
    // moves ahead of the site at 第5个; the far rival stays outside the top 100 and raises nothing.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].kind, history::AlertKind::EnteredTopTen);
    EXPECT_EQ(alerts[0].from, "第12个");
    EXPECT_EQ(alerts[0].to, "第5个");
    EXPECT_EQ(alerts[1].kind, history::AlertKind::CompetitorAhead);
    EXPECT_EQ(alerts[1].competitor, "http://www.rival.cn");

    history::OpenedStore opened = history::HistoryStore::open(path.string());
    ASSERT_TRUE(opened.store) << opened.error;
    // The alerts given out are the same ones stored for the keyword.
    EXPECT_EQ(opened.store->keyword_alerts("qinghe", kSite, "园林绿化"), alerts);
    const auto own = opened.store->keyword_history("qinghe", kSite, "园林绿化");
    const auto rivals = opened.store->competitor_history("qinghe", kSite, "园林绿化");
    ASSERT_EQ(own.size(), 2u);
    // Two competitors in each of two searches give four competitor rows, beside two own rows.
    ASSERT_EQ(rivals.size(), 4u);
    for (const history::Check& rival : rivals)
        EXPECT_TRUE(rival.time_ms == own[0].time_ms || rival.time_ms == own[1].time_ms);
    // The last competitor row is the rival's second search, with its address kept as returned.
    EXPECT_EQ(rivals[3].rank_text, "第2个");
    EXPECT_EQ(rivals[3].address, "www.rival.cn/");
}

}  // namespace
