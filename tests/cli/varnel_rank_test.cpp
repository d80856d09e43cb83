// varnel-rank end to end: the real program against varnel-sim, signing in,
// asking the three engines, recording in the rank history, its output and
// its exit status.
#include "client/ranking/history/history_store.h"
#include "client/settings/config_file.h"
#include "client/settings/credentials.h"

#include "support/files.h"
#include "support/sim_suite.h"
#include "support/temp_dir.h"
#include "support/xlsx_sheet.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using namespace std::chrono_literals;

// varnel-rank started with its output in files (stderr on a terminal of
// the test's own when asked), waited for with a limit.
class RankProcess {
public:
    RankProcess(const std::vector<std::string>& args, const fs::path& out_dir,
                bool terminal = false)
        : m_out(out_dir / "stdout"), m_err(out_dir / "stderr")
    {
        int slave = -1;
        if (terminal) {
            m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
            ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
            if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
                slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
            m_reader = std::thread([this] {
                char buffer[4096];
                ssize_t n;
                while ((n = ::read(m_master, buffer, sizeof buffer)) > 0) {
                    std::lock_guard lock(m_terminal_mutex);
                    m_terminal.append(buffer, static_cast<std::size_t>(n));
                }
            });
        }
        // Everything the child needs is made before the fork: after it, with
        // the reader thread running, the child only calls what is safe there.
        std::vector<std::string> all = {VARNEL_RANK};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int out = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = slave >= 0
                            ? slave
                            : ::open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out);
        if (err != slave)
            ::close(err);
        if (slave >= 0)
            ::close(slave);
    }
    ~RankProcess()
    {
        if (m_pid > 0 && m_code == -2) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_reader.joinable()) {
            ::close(m_master);
            m_reader.join();
        }
    }
    RankProcess(const RankProcess&) = delete;
    RankProcess& operator=(const RankProcess&) = delete;

    void signal(int sig) const { ::kill(m_pid, sig); }

    // The exit status; -1 when it did not end within `limit`.
    int wait(std::chrono::milliseconds limit = 60s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                if (m_reader.joinable())
                    m_reader.join();  // the terminal closes with the program
                return m_code;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    std::string out() const { return read_file(m_out); }
    std::string err() const
    {
        if (m_master < 0)
            return read_file(m_err);
        std::lock_guard lock(m_terminal_mutex);
        return m_terminal;
    }
    // Polls what reached the terminal until it holds `text`; false after `limit`.
    bool wait_for_terminal(const std::string& text, std::chrono::milliseconds limit = 20s) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (err().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

private:
    fs::path m_out;
    fs::path m_err;
    pid_t m_pid = -1;
    int m_code = -2;
    int m_master = -1;
    std::thread m_reader;
    mutable std::mutex m_terminal_mutex;
    std::string m_terminal;
};

class VarnelRankTest : public testsupport::SimSuite {
protected:
    void SetUp() override
    {
        SimSuite::SetUp();
        if (HasFatalFailure())
            return;
        // A run folder of the test's own: endpoints.ini pointing at the simulator.
        fs::copy_file(fs::path(sim->run_dir()) / "endpoints.ini", run_dir() / "endpoints.ini");
        std::ofstream(work.path() / "pw") << "demo2024\n";
    }
    fs::path run_dir() const { return run.path(); }
    fs::path config_dir() const { return work.path() / "config"; }

    std::vector<std::string> args(std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> all = {
            "--run-dir", run_dir().string(), "--config-dir",    config_dir().string(),
            "--user",    "qinghe",           "--password-file", (work.path() / "pw").string()};
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    }

    std::vector<history::Check> recorded(const std::string& keyword) const
    {
        history::OpenedStore opened =
            history::HistoryStore::open(history::history_file(config_dir().string()));
        if (!opened.store)
            return {};
        return opened.store->keyword_history("qinghe", sim->url("customer_site"), keyword);
    }

    static std::vector<std::string> engines_of(const std::vector<history::Check>& checks)
    {
        std::vector<std::string> out;
        for (const auto& c : checks)
            out.emplace_back(std::string(ranking::engine_key(c.engine)) + " " + c.rank_text);
        return out;
    }

    testsupport::TempDir run;
    testsupport::TempDir work;
};

TEST_F(VarnelRankTest, SignsInChecksEveryKeywordOnThreeEnginesAndRecordsEachLookup)
{
    RankProcess rank(args(), work.path());
    ASSERT_EQ(rank.wait(), 0) << rank.err();

    const std::string expected = "序号  关键词        百度       360         搜狗\n"
                                 "1     园林绿化      第7个      第1页第4个  第5个\n"
                                 "2     绿化工程      第3个      第3页第4个  第12个\n"
                                 "3     苗木基地      100名以外  100名以外   100名以外\n"
                                 "4     屋顶花园      第15个     第2页第7个  100名以外\n"
                                 "5     苏州园林绿化  第2个      第1页第1个  第3个\n"
                                 "6     无锡绿化养护  100名以外  100名以外   第9个\n";
    EXPECT_EQ(rank.out(), expected);
    // Not a terminal: no progress line, nothing to say.
    EXPECT_EQ(rank.err(), "");

    // Signed in as the client does: the form, then the customer's site.
    const auto sign_ins = sim->log("account_server");
    ASSERT_FALSE(sign_ins.empty());
    EXPECT_EQ(sign_ins[0].method, "POST");
    EXPECT_EQ(sign_ins[0].body.rfind("username=qinghe&password=demo2024&verifyCode=647&rand=", 0),
              0u);
    EXPECT_FALSE(sim->log("customer_site").empty());
    EXPECT_FALSE(sim->log("service_site").empty());

    // The engines answer side by side: a keyword's checks lie in the order
    // they answered.
    auto first = recorded("园林绿化");
    std::sort(first.begin(), first.end(),
              [](const auto& a, const auto& b) { return a.engine < b.engine; });
    EXPECT_EQ(engines_of(first),
              (std::vector<std::string>{"baidu 第7个", "360 第1页第4个", "sogou 第5个"}));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].address, sim->host("customer_site") + "/product/");
    EXPECT_EQ(first[2].position, 5);
    for (const char* keyword : {"绿化工程", "苗木基地", "屋顶花园", "苏州园林绿化", "无锡绿化养护"})
        EXPECT_EQ(recorded(keyword).size(), 3u) << keyword;
}

TEST_F(VarnelRankTest, ChosenKeywordsAndEnginesAsJsonAndTheResultsWorkbook)
{
    const fs::path workbook = work.path() / "排名.xlsx";
    RankProcess rank(args({"--keyword", "绿化工程", "--keyword", "无锡绿化养护", "--engines",
                           "sogou,360", "--json", "--xlsx", workbook.string()}),
                     work.path());
    ASSERT_EQ(rank.wait(), 0) << rank.err();
    EXPECT_TRUE(sim->log("baidu").empty());

    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    const std::string out = rank.out();
    ASSERT_EQ(parser.parse(out).get(doc), simdjson::SUCCESS) << out;
    simdjson::dom::array results = doc["results"];
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(std::string_view(results.at(0)["keyword"]), "绿化工程");
    EXPECT_EQ(std::string_view(results.at(0)["360"]["rank"]), "第3页第4个");
    EXPECT_EQ(int64_t(results.at(0)["360"]["position"]), 24);
    EXPECT_EQ(std::string_view(results.at(1)["sogou"]["rank"]), "第9个");
    EXPECT_EQ(results.at(1)["baidu"].error(), simdjson::NO_SUCH_FIELD);

    const testsupport::Sheet sheet = testsupport::Sheet::read(workbook.string());
    EXPECT_EQ(sheet.cells.at("A2").text, "关键词");
    EXPECT_EQ(sheet.cells.at("A3").text, "绿化工程");
    EXPECT_EQ(sheet.cells.at("B3").text, "-");
    EXPECT_EQ(sheet.cells.at("C3").text, "第3页第4个");
    EXPECT_EQ(sheet.cells.at("E4").text, "第9个");
    EXPECT_EQ(recorded("绿化工程").size(), 2u);
}

TEST_F(VarnelRankTest, RemembersTheClientsSignInOnThisMachineOnly)
{
    settings::ConfigFile config(run_dir().string());
    struct Case {
        const char* name;
        const char* remember;
        const char* fingerprint;  // nullptr: this machine's
        int code;
    } const cases[] = {
        {"remembered here", "是", nullptr, 0},
        {"password not remembered", "否", nullptr, 2},
        {"written on another machine", "是", "CPU0000-00-11-22-33-44-55", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.remove();
        settings::store_credentials(
            config, " qinghe ", "demo2024", "主程序版本：V3.0.6",
            c.fingerprint ? settings::FingerprintSource([&c] {
                return settings::MachineFingerprints{c.fingerprint, {}};
            })
                          : settings::FingerprintSource(settings::default_fingerprints));
        config.write("登录设置", "记住密码", c.remember);
        const std::string before = read_file(config.path());
        sim->clear_log();
        RankProcess rank({"--run-dir", run_dir().string(), "--config-dir", config_dir().string(),
                          "--keyword", "园林绿化", "--engines", "baidu"},
                         work.path());
        EXPECT_EQ(rank.wait(), c.code) << rank.err();
        // config.ini is the client's: read, never changed or deleted.
        EXPECT_EQ(read_file(config.path()), before);
        if (c.code == 0) {
            const auto sign_ins = sim->log("account_server");
            ASSERT_FALSE(sign_ins.empty());
            EXPECT_EQ(sign_ins[0].body.rfind("username=qinghe&password=demo2024&", 0), 0u);
        } else {
            EXPECT_TRUE(sim->log("account_server").empty());
            EXPECT_NE(rank.err().find("--user and --password-file"), std::string::npos)
                << rank.err();
        }
    }
}

TEST_F(VarnelRankTest, RefusalsEndWithStatusTwoAndAReason)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* scenario;
        const char* said;
    } const cases[] = {
        {"sign-in refused", args(), "login_refused", "登录失败！错误信息："},
        {"no password file",
         {"--run-dir", run_dir().string(), "--user", "q", "--password-file", "/nonexistent/pw"},
         nullptr,
         "cannot read the password file"},
        {"unknown engine", args({"--engines", "bing"}), nullptr, "unknown engine"},
        {"stray argument", args({"now"}), nullptr, "unknown argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim->reset_scenarios();
        if (c.scenario) {
            ASSERT_TRUE(sim->set_scenario(c.scenario, "account_server"));
        }
        RankProcess rank(c.args, work.path());
        EXPECT_EQ(rank.wait(), 2);
        EXPECT_NE(rank.err().find(c.said), std::string::npos) << rank.err();
        EXPECT_EQ(rank.out(), "");
    }
    EXPECT_TRUE(sim->log("baidu").empty());
    EXPECT_FALSE(fs::exists(history::history_file(config_dir().string())));
}

TEST_F(VarnelRankTest, FailedLookupsAreRecordedAndGiveStatusOne)
{
    ASSERT_TRUE(sim->set_scenario("no_markers", "sogou"));
    RankProcess rank(args({"--keyword", "园林绿化"}), work.path());
    EXPECT_EQ(rank.wait(), 1) << rank.err();
    EXPECT_NE(rank.out().find("查询失败"), std::string::npos) << rank.out();
    const auto checks = recorded("园林绿化");
    ASSERT_EQ(checks.size(), 3u);
    // The engines answer side by side: their checks lie in the order they did.
    for (const auto& check : checks)
        EXPECT_EQ(check.state == ranking::RankState::Failed, check.engine == ranking::Engine::Sogou)
            << ranking::engine_key(check.engine);
}

TEST_F(VarnelRankTest, ANewerVersionIsNotedAndTheUpdaterNeverStarted)
{
    // An updater that leaves a mark if anyone starts it.
    const fs::path updater = run_dir() / "update";
    std::ofstream(updater) << "#!/bin/sh\ntouch \"" << (work.path() / "updater-ran").string()
                           << "\"\n";
    fs::permissions(updater, fs::perms::owner_all);
    ASSERT_TRUE(sim->set_scenario("newer_version", "service_site", {{"version", "V3.2.0"}}));

    RankProcess rank(args({"--keyword", "园林绿化"}), work.path());
    EXPECT_EQ(rank.wait(), 0) << rank.err();
    EXPECT_NE(rank.err().find("V3.2.0"), std::string::npos) << rank.err();
    EXPECT_EQ(recorded("园林绿化").size(), 3u);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(work.path() / "updater-ran"));
}

TEST_F(VarnelRankTest, ASignalStopsTheLookupsAndWhatFinishedIsKept)
{
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        testsupport::TempDir config;
        sim->reset_scenarios();
        sim->clear_log();
        // Sogou holds its answer back: Baidu and 360 have answered beside it
        // (the progress line names only Sogou) when the signal comes.
        ASSERT_TRUE(
            sim->set_scenario("stall", "sogou", {{"phase", "headers"}, {"max_ms", "60000"}}));
        RankProcess rank({"--run-dir", run_dir().string(), "--config-dir", config.str(), "--user",
                          "qinghe", "--password-file", (work.path() / "pw").string(), "--keyword",
                          "园林绿化", "--keyword", "绿化工程"},
                         work.path(), true);
        ASSERT_TRUE(rank.wait_for_terminal("[1/2] 园林绿化 · 搜狗 ·")) << rank.err();
        ASSERT_EQ(sim->wait_for_log("sogou", 1, 20s).size(), 1u);
        const auto sent = std::chrono::steady_clock::now();
        rank.signal(sig);
        ASSERT_EQ(rank.wait(20s), 3) << rank.err();
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 10s);

        EXPECT_EQ(rank.out(), "序号  关键词    百度   360         搜狗\n"
                              "1     园林绿化  第7个  第1页第4个  \n");
        EXPECT_NE(rank.err().find("stopped"), std::string::npos) << rank.err();
        history::OpenedStore opened =
            history::HistoryStore::open(history::history_file(config.str()));
        ASSERT_TRUE(opened.store);
        std::vector<std::string> kept = engines_of(
            opened.store->keyword_history("qinghe", sim->url("customer_site"), "园林绿化"));
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, (std::vector<std::string>{"360 第1页第4个", "baidu 第7个"}));
        EXPECT_TRUE(
            opened.store->keyword_history("qinghe", sim->url("customer_site"), "绿化工程").empty());
    }
}

// The client and varnel-rank may write at once; two runs side by side lose
// nothing either.
TEST_F(VarnelRankTest, TwoRunsAtOnceShareTheHistory)
{
    testsupport::TempDir second_out;
    RankProcess one(args(), work.path());
    RankProcess two(args(), second_out.path());
    EXPECT_EQ(one.wait(), 0) << one.err();
    EXPECT_EQ(two.wait(), 0) << two.err();
    for (const char* keyword : {"园林绿化", "苗木基地", "无锡绿化养护"})
        EXPECT_EQ(recorded(keyword).size(), 6u) << keyword << "\n"
                                                << one.err() << "\n"
                                                << two.err();
}

TEST_F(VarnelRankTest, OnATerminalProgressIsShownAndClearedAway)
{
    ASSERT_TRUE(sim->set_scenario("slow", "baidu", {{"ms", "1300"}}));
    RankProcess rank(
        args({"--keyword", "园林绿化", "--keyword", "绿化工程", "--engines", "baidu,sogou"}),
        work.path(), true);
    ASSERT_EQ(rank.wait(), 0) << rank.err();
    const std::string terminal = rank.err();
    // Both engines are asked at once; Sogou answers while Baidu is slow.
    EXPECT_NE(terminal.find("[1/2] 园林绿化 · 百度, 搜狗 · 0:0"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("[1/2] 园林绿化 · 百度 · 0:0"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("[2/2] 绿化工程 · 百度, 搜狗"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find(" left"), std::string::npos) << terminal;
    // The line is cleared at the end, so the table starts clean.
    EXPECT_EQ(terminal.substr(terminal.size() - 4), "\r\x1b[K");
    EXPECT_EQ(rank.out().rfind("序号", 0), 0u);
}

}  // namespace
