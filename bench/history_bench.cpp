// The rank history at two sizes: 10 000 checks (one keyword on three
// engines, daily for nine years) and 1 000 000 (a hundred such keywords).
// Recording one keyword's look-ups, and reading one keyword's whole history
// for the trend chart (10 002 checks at either size): the read at 1 M must
// stay within 2x of the read at 10 k, which only an index gives.
#include "client/ranking/history/history_recorder.h"
#include "client/ranking/history/history_store.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ranking::Engine;

constexpr int kDays = 3334;  // about nine years
constexpr std::int64_t kDayMs = 24 * 3600 * 1000LL;
constexpr std::int64_t kFirstDay = 1420070400000;  // 2015-01-01 UTC
const std::string kUser = "qinghe";
const std::string kSite = "http://www.qinghe.cn";

std::string keyword_name(int k)
{
    return "关键词" + std::to_string(k);
}

class Fixtures {
public:
    Fixtures()
    {
        std::string pattern = (fs::temp_directory_path() / "varnel-history-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_dir = pattern;
    }
    ~Fixtures()
    {
        std::error_code ec;
        if (!m_dir.empty())
            fs::remove_all(m_dir, ec);
    }

    // A history of `rows` checks (a multiple of 3 * kDays, or near it),
    // written once and kept for every benchmark of that size.
    std::string history(std::int64_t rows)
    {
        const auto found = m_files.find(rows);
        if (found != m_files.end())
            return found->second;
        const std::string path = (m_dir / ("history-" + std::to_string(rows) + ".sqlite")).string();
        const int keywords =
            std::max(1, static_cast<int>(std::llround(static_cast<double>(rows) / (3 * kDays))));
        history::OpenedStore opened = history::HistoryStore::open(path);
        if (!opened.store)
            return {};
        // Day by day, every keyword on every engine, as daily checks add them.
        for (int day = 0; day < kDays; ++day) {
            std::vector<history::Check> batch;
            batch.reserve(static_cast<std::size_t>(keywords) * 3);
            for (int k = 0; k < keywords; ++k) {
                for (const Engine engine : ranking::kEngines) {
                    const int place = 1 + (day * 7 + k * 13 + static_cast<int>(engine) * 5) % 40;
                    const std::string rank = engine == Engine::So360
                                                 ? "第" + std::to_string((place - 1) / 10 + 1) +
                                                       "页第" +
                                                       std::to_string((place - 1) % 10 + 1) + "个"
                                                 : "第" + std::to_string(place) + "个";
                    batch.push_back(*history::check_of(
                        {keyword_name(k),
                         engine,
                         {rank, "http://www.qinghe.cn/product/" + std::to_string(k)}},
                        kUser, kSite, kFirstDay + day * kDayMs + k));
                }
            }
            if (!opened.store->add(batch))
                return {};
        }
        m_files[rows] = path;
        return path;
    }

private:
    fs::path m_dir;
    std::map<std::int64_t, std::string> m_files;
};

Fixtures& fixtures()
{
    static Fixtures instance;
    return instance;
}

void BM_ReadKeywordHistory(benchmark::State& state)
{
    const std::string path = fixtures().history(state.range(0));
    history::OpenedStore opened = history::HistoryStore::open(path);
    if (path.empty() || !opened.store) {
        state.SkipWithError("no history to read");
        return;
    }
    std::size_t checks = 0;
    for (auto _ : state) {
        const std::vector<history::Check> read =
            opened.store->keyword_history(kUser, kSite, keyword_name(0));
        checks = read.size();
        benchmark::DoNotOptimize(read.data());
    }
    state.counters["checks"] = static_cast<double>(checks);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(checks));
}
BENCHMARK(BM_ReadKeywordHistory)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A rank cell's tooltip: the latest earlier check of a keyword on an engine.
void BM_LastResultBefore(benchmark::State& state)
{
    const std::string path = fixtures().history(state.range(0));
    history::OpenedStore opened = history::HistoryStore::open(path);
    if (path.empty() || !opened.store) {
        state.SkipWithError("no history to read");
        return;
    }
    const std::int64_t now = kFirstDay + kDays * kDayMs;
    for (auto _ : state) {
        auto found =
            opened.store->last_result_before(kUser, kSite, keyword_name(0), Engine::So360, now);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LastResultBefore)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// What the search job does for each keyword: three look-ups, one transaction.
void BM_RecordKeyword(benchmark::State& state)
{
    const std::string path = fixtures().history(state.range(0));
    if (path.empty()) {
        state.SkipWithError("no history to write to");
        return;
    }
    history::HistoryRecorder recorder(path, kUser, kSite);
    int k = 0;
    for (auto _ : state) {
        const std::string keyword = keyword_name(k++ % 100);
        recorder.record({keyword, Engine::Baidu, {"第7个", "www.qinghe.cn/product/"}});
        recorder.record({keyword, Engine::So360, {"第1页第4个", "http://www.qinghe.cn/product/"}});
        recorder.record({keyword, Engine::Sogou, {"100名以外", ""}});
        recorder.keyword_done(keyword);
    }
    if (recorder.failures() > 0)
        state.SkipWithError("a write failed");
}
BENCHMARK(BM_RecordKeyword)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
