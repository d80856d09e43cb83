// The search job over 20 keywords on the three engines, a keyword's engines
// asked side by side and one after another, against varnel-sim with every
// engine reply held back 150 ms (the engine_latency scenario), as a distant
// engine's would be. Two cases: the site on 360's first page (one request
// per engine and keyword) and a site 360 does not list (ten pages walked).
// Wall time; prints the side-by-side / one-after-another ratios at the end.
//
// The simulator is $VARNEL_SIM, or <build>/simulator/varnel-sim beside this
// program's own build folder.

#include "client/ranking/rank_engine.h"
#include "client/ranking/rank_search.h"
#include "client/ranking/search_selection.h"
#include "client/web/endpoints.h"

#include "support/sim_process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using ranking::EngineOrder;

constexpr int kKeywords = 20;
constexpr const char* kLatencyMs = "150";

testsupport::SimProcess* sim = nullptr;
// Wall seconds of every run, by benchmark name.
std::map<std::string, std::vector<double>> seconds;

// Counts the cells written with a rank text, to tell a run that worked.
class CountingSink final : public ranking::SearchSink {
public:
    void clear_results() override {}
    void add_row(int, const std::string&) override {}
    void set_cell(int, int column, const std::string& text) override
    {
        if (column == ranking::kColumn360 && text.rfind("第", 0) == 0)
            ++ranked_360;
        ++cells;
    }
    void finished() override { done = true; }
    int cells = 0;
    int ranked_360 = 0;
    bool done = false;
};

// Twenty rows of the keyword the site holds on 360's first page, or twenty
// keywords it is listed for nowhere.
std::vector<ranking::KeywordRow> keywords(bool on_first_page)
{
    std::vector<ranking::KeywordRow> rows;
    for (int i = 1; i <= kKeywords; ++i)
        rows.push_back(
            {on_first_page ? std::string("园林绿化") : "关键词" + std::to_string(i), true});
    return rows;
}

void BM_Search(benchmark::State& state, const std::string& key, bool on_first_page,
               EngineOrder order)
{
    ranking::SearchSelection selection;
    selection.set_rows(keywords(on_first_page));
    for (const ranking::Engine engine : ranking::kEngines)
        selection.set_engine(engine, true);
    ranking::SharedText psid;
    const ranking::RankEngine engine(web::load_endpoints(sim->run_dir()), psid);
    for (auto _ : state) {
        CountingSink sink;
        const auto start = std::chrono::steady_clock::now();
        ranking::rank_search(selection, sim->url("customer_site"), engine, sink, {}, nullptr,
                             order);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        seconds[key].push_back(took.count());
        if (!sink.done || sink.cells != kKeywords * 5 ||
            sink.ranked_360 != (on_first_page ? kKeywords : 0)) {
            state.SkipWithError("the search did not give the simulator's rankings");
            break;
        }
    }
    state.counters["keywords"] = kKeywords;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string simulator_path(const char* argv0)
{
    if (const char* env = std::getenv("VARNEL_SIM"); env && *env)
        return env;
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        self = argv0;
    return (self.parent_path().parent_path() / "simulator" / "varnel-sim").string();
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("VARNEL_SIM", simulator_path(argv[0]).c_str(), 1);
    auto simulator = std::make_unique<testsupport::SimProcess>(std::vector<std::string>{"--quiet"});
    if (!simulator->ok() || !simulator->set_scenario("engine_latency", {}, {{"ms", kLatencyMs}})) {
        std::fprintf(stderr, "varnel-sim did not start: %s\n", simulator->error().c_str());
        return 1;
    }
    sim = simulator.get();

    const struct {
        const char* name;
        bool on_first_page;
    } cases[] = {{"found_on_360_page_1", true}, {"360_walks_ten_pages", false}};
    for (const auto& c : cases) {
        for (const EngineOrder order : {EngineOrder::OneAfterAnother, EngineOrder::SideBySide}) {
            const std::string name =
                std::string("BM_Search/") + c.name +
                (order == EngineOrder::SideBySide ? "/side_by_side" : "/one_after_another");
            benchmark::RegisterBenchmark(name.c_str(), BM_Search, name, c.on_first_page, order)
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n20 keywords, every engine reply held %s ms; median wall time of each run:\n",
                kLatencyMs);
    for (const auto& c : cases) {
        const std::string base = std::string("BM_Search/") + c.name;
        const double one = median(seconds[base + "/one_after_another"]);
        const double side = median(seconds[base + "/side_by_side"]);
        if (one > 0 && side > 0)
            std::printf("  %-22s one after another %.2f s, side by side %.2f s: %.2fx\n", c.name,
                        one, side, side / one);
    }
    return 0;
}
