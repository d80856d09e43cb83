// varnel-rank end to end: the real program against varnel-sim, signing in,
// asking the three engines, recording in the rank history, its output and
// its exit status.
#include "client/ranking/history/history_store.h"
#include "client/settings/config_file.h"
#include "client/settings/credentials.h"

#include "support/files.h"
#include "support/loopback.h"
#include "support/session_bus.h"
#include "support/sim_suite.h"
#include "support/temp_dir.h"
#include "support/xlsx_sheet.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <sys/resource.h>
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
    // How the program is started, beyond its arguments.
    struct Launch {
        bool terminal = false;         // stderr on a terminal of the test's own
        std::string out;               // stdout's file; empty: "stdout" in the output folder
        std::vector<std::string> env;  // NAME=value added to (or replacing) the test's own
        long file_size_limit = -1;     // RLIMIT_FSIZE in bytes: a full disk; -1: none
    };

    RankProcess(const std::vector<std::string>& args, const fs::path& out_dir,
                bool terminal = false)
        : RankProcess(args, out_dir, Launch{terminal, {}, {}, -1})
    {
    }
    RankProcess(const std::vector<std::string>& args, const fs::path& out_dir, const Launch& launch)
        : m_out(launch.out.empty() ? out_dir / "stdout" : fs::path(launch.out)),
          m_err(out_dir / "stderr")
    {
        int slave = -1;
        if (launch.terminal) {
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
        std::vector<std::string> environment = launch.env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            const bool replaced =
                std::any_of(launch.env.begin(), launch.env.end(),
                            [&name](const std::string& mine) { return mine.rfind(name, 0) == 0; });
            if (!replaced)
                environment.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const rlimit size_limit{static_cast<rlim_t>(launch.file_size_limit),
                                static_cast<rlim_t>(launch.file_size_limit)};
        const int out = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = slave >= 0
                            ? slave
                            : ::open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out, 1);
            ::dup2(err, 2);
            if (launch.file_size_limit >= 0) {
                // A write past the limit then fails as on a full disk.
                ::signal(SIGXFSZ, SIG_IGN);
                ::setrlimit(RLIMIT_FSIZE, &size_limit);
            }
            ::execve(argv[0], argv.data(), envp.data());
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
    std::string out() const { return m_out == "/dev/full" ? std::string() : read_file(m_out); }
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
        // A password file is the user's alone; others' reading it is warned about.
        fs::permissions(work.path() / "pw", fs::perms::owner_read | fs::perms::owner_write);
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
    // SIGHUP is the terminal closing: the finished look-ups are kept too.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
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

// A history of 60 keywords whose pages 3 to 6 are then overwritten, as `dd`
// does: the header is whole, the damage shows only when a page is read.
void damaged_history(const fs::path& path)
{
    history::OpenedStore opened = history::HistoryStore::open(path.string());
    ASSERT_TRUE(opened.store) << opened.error;
    for (int k = 0; k < 60; ++k) {
        std::vector<history::Check> batch;
        for (int i = 0; i < 20; ++i) {
            history::Check c;
            c.time_ms = 1715480100000 + i;
            c.user = "qinghe";
            c.site = "http://www.qinghe.cn";
            c.keyword = "k" + std::to_string(100 + k);
            c.rank_text = "第7个";
            c.position = 7;
            c.address = std::string(60, 'a');
            batch.push_back(c);
        }
        ASSERT_TRUE(opened.store->add(batch));
    }
    opened.store.reset();
    const fs::path pattern = path.string() + ".pattern";
    std::ofstream(pattern, std::ios::binary) << std::string(4 * 4096, '\x5a');
    const std::string command = "dd if='" + pattern.string() + "' of='" + path.string() +
                                "' bs=4096 seek=2 conv=notrunc status=none";
    ASSERT_EQ(std::system(command.c_str()), 0);
    fs::remove(pattern);
}

// Under a timer nobody reads the output: a run whose results were not all
// saved must say so in its exit status.
TEST_F(VarnelRankTest, ResultsThatWereNotSavedGiveStatusOne)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& config)> prepare;
        const char* said;
        long file_size_limit;
    } const cases[] = {
        {"a history of a later version",
         [](const fs::path& config) {
             fs::create_directories(config);
             sqlite3* db = nullptr;
             sqlite3_open((config / "history.sqlite").c_str(), &db);
             sqlite3_exec(db,
                          "PRAGMA application_id = 1448234572; PRAGMA user_version = 99;"
                          "CREATE TABLE checks (x);",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "later version", -1},
        {"a folder that cannot be made",
         [](const fs::path& config) { std::ofstream(config.parent_path() / "plain-file") << "x"; },
         "排名历史未能保存", -1},
        {"a full disk",
         [](const fs::path& config) {
             ASSERT_TRUE(history::HistoryStore::open(history::history_file(config.string())).store);
         },
         "排名历史未能保存", 8192},
        {"pages 3 to 6 overwritten",
         [](const fs::path& config) {
             fs::create_directories(config);
             damaged_history(config / "history.sqlite");
         },
         "已改名为", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir home;
        fs::path config = home.path() / "varnel";
        c.prepare(config);
        if (std::string(c.name) == "a folder that cannot be made")
            config = home.path() / "plain-file" / "varnel";
        RankProcess rank({"--run-dir", run_dir().string(), "--config-dir", config.string(),
                          "--user", "qinghe", "--password-file", (work.path() / "pw").string(),
                          "--keyword", "园林绿化"},
                         home.path(), RankProcess::Launch{false, {}, {}, c.file_size_limit});
        EXPECT_EQ(rank.wait(), 1) << rank.err();
        EXPECT_NE(rank.err().find(c.said), std::string::npos) << rank.err();
        // The look-ups themselves were answered and printed.
        EXPECT_NE(rank.out().find("第7个"), std::string::npos) << rank.out();
    }
}

// The damaged file goes aside whole, and this run's checks go into a fresh one.
TEST_F(VarnelRankTest, ADamagedHistoryIsMovedAsideAndTheRunRecordedAfresh)
{
    fs::create_directories(config_dir());
    damaged_history(history::history_file(config_dir().string()));
    const std::string damaged = read_file(history::history_file(config_dir().string()));
    RankProcess rank(args({"--keyword", "园林绿化"}), work.path());
    EXPECT_EQ(rank.wait(), 1) << rank.err();
    EXPECT_EQ(recorded("园林绿化").size(), 3u);
    std::vector<fs::path> moved;
    for (const auto& entry : fs::directory_iterator(config_dir())) {
        const std::string name = entry.path().filename().string();
        if (name.find(".broken-") != std::string::npos && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            moved.push_back(entry.path());
    }
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(read_file(moved[0]) == damaged);
    EXPECT_NE(rank.err().find(moved[0].string()), std::string::npos) << rank.err();
}

// Another writer holding the history longer than the busy wait: the
// keyword's checks are written once more at the end, not lost.
TEST_F(VarnelRankTest, AWriterHoldingTheHistoryIsOutwaitedAndNothingLost)
{
    const std::string path = history::history_file(config_dir().string());
    ASSERT_TRUE(history::HistoryStore::open(path).store);
    std::atomic<bool> holding{false};
    std::thread writer([&] {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        holding = true;
        std::this_thread::sleep_for(8s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    while (!holding)
        std::this_thread::sleep_for(10ms);
    RankProcess rank(args({"--keyword", "园林绿化", "--keyword", "绿化工程"}), work.path());
    const int code = rank.wait();
    writer.join();
    EXPECT_EQ(code, 0) << rank.err();
    EXPECT_EQ(recorded("园林绿化").size(), 3u) << rank.err();
    EXPECT_EQ(recorded("绿化工程").size(), 3u) << rank.err();
}

// A stop while the service keeps the program waiting at the sign-in ends
// it at once, and no request goes out after it.
TEST_F(VarnelRankTest, ASignalDuringTheSignInStopsItAtOnceAndNothingMoreIsSent)
{
    struct Case {
        const char* stalled;  // the role that holds its answer back
        int sig;
        const char* never_asked;  // the role the next step would have asked
    } const cases[] = {
        {"service_site", SIGINT, "account_server"},
        {"account_server", SIGTERM, "customer_site"},
        {"account_server", SIGHUP, "customer_site"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stalled) + " " + std::to_string(c.sig));
        sim->reset_scenarios();
        sim->clear_log();
        ASSERT_TRUE(
            sim->set_scenario("stall", c.stalled, {{"phase", "headers"}, {"max_ms", "20000"}}));
        testsupport::TempDir out;
        RankProcess rank(args({"--keyword", "园林绿化"}), out.path());
        ASSERT_EQ(sim->wait_for_log(c.stalled, 1, 20s).size(), 1u);
        rank.signal(c.sig);
        // The service would keep it for the whole request time-out (15 s).
        EXPECT_EQ(rank.wait(5s), 3) << rank.err();
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(sim->log(c.never_asked).empty());
        EXPECT_TRUE(sim->log("baidu").empty());
    }
}

// A service that cannot be reached is worth another try later (status 4);
// a refused sign-in is not (status 2).
TEST_F(VarnelRankTest, AServiceThatCannotBeReachedGivesStatusFour)
{
    struct Case {
        const char* name;
        bool closed_port;
        const char* scenario;
        int code;
    } const cases[] = {
        {"nothing listens", true, nullptr, 4},
        {"the service answers 503", false, "fail_times", 4},
        {"the sign-in is refused", false, "login_refused", 2},
    };
    const std::string endpoints = read_file(run_dir() / "endpoints.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim->reset_scenarios();
        std::string changed = endpoints;
        if (c.closed_port) {
            const std::size_t key = changed.find("account_server=");
            ASSERT_NE(key, std::string::npos) << changed;
            changed.replace(key, changed.find('\n', key) - key,
                            "account_server=" + testsupport::closed_loopback_host());
        }
        ASSERT_TRUE(testsupport::write_file(run_dir() / "endpoints.ini", changed));
        if (c.scenario) {
            ASSERT_TRUE(sim->set_scenario(c.scenario, "account_server", {{"count", "9"}}));
        }
        RankProcess rank(args({"--keyword", "园林绿化"}), work.path());
        EXPECT_EQ(rank.wait(), c.code) << rank.err();
        EXPECT_NE(rank.err().find("登录失败"), std::string::npos) << rank.err();
    }
    ASSERT_TRUE(testsupport::write_file(run_dir() / "endpoints.ini", endpoints));
}

// A keyword typed on a GBK terminal is sent and recorded as the UTF-8 text
// it is; bytes that are not text of the locale's charset are refused.
TEST_F(VarnelRankTest, KeywordsComeInTheLocalesCharsetAndAreKeptAsUtf8)
{
    testsupport::TempDir locales;
    const std::string make = "localedef -i zh_CN -f GBK '" +
                             (locales.path() / "zh_CN.GBK").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "localedef (package locales) makes zh_CN.GBK";
    const std::string gbk = "\xD4\xB0\xC1\xD6\xC2\xCC\xBB\xAF";  // 园林绿化 in GBK
    struct Case {
        const char* name;
        std::vector<std::string> env;
        int code;
    } const cases[] = {
        {"GBK terminal", {"LOCPATH=" + locales.str(), "LC_ALL=zh_CN.GBK"}, 0},
        {"UTF-8 terminal", {"LC_ALL=C.UTF-8"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim->clear_log();
        testsupport::TempDir out;
        RankProcess rank(args({"--keyword", gbk, "--engines", "sogou", "--json"}), out.path(),
                         RankProcess::Launch{false, {}, c.env, -1});
        EXPECT_EQ(rank.wait(), c.code) << rank.err();
        if (c.code != 0) {
            EXPECT_NE(rank.err().find("--keyword"), std::string::npos) << rank.err();
            EXPECT_TRUE(sim->log("account_server").empty());
            continue;
        }
        const auto asked = sim->log("sogou");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].target.find("query=%E5%9B%AD%E6%9E%97%E7%BB%BF%E5%8C%96&"),
                  std::string::npos)
            << asked[0].target;
        EXPECT_NE(rank.out().find("\"keyword\":\"园林绿化\""), std::string::npos) << rank.out();
        EXPECT_EQ(recorded("园林绿化").size(), 1u);
    }
}

TEST_F(VarnelRankTest, OutputThatCannotBeWrittenGivesStatusOne)
{
    for (const bool json : {true, false}) {
        SCOPED_TRACE(json ? "json" : "table");
        std::vector<std::string> extra = {"--keyword", "园林绿化", "--engines", "baidu"};
        if (json)
            extra.push_back("--json");
        RankProcess rank(args(extra), work.path(), RankProcess::Launch{false, "/dev/full", {}, -1});
        EXPECT_EQ(rank.wait(), 1) << rank.err();
        EXPECT_NE(rank.err().find("standard output"), std::string::npos) << rank.err();
    }
}

// A note written while the progress line stands starts on a line of its
// own: the progress line is cleared first.
TEST_F(VarnelRankTest, NotesOnATerminalClearTheProgressLineFirst)
{
    std::ofstream(work.path() / "plain-file") << "x";
    ASSERT_TRUE(sim->set_scenario("slow", "baidu", {{"ms", "1300"}}));
    RankProcess rank({"--run-dir", run_dir().string(), "--config-dir",
                      (work.path() / "plain-file" / "varnel").string(), "--user", "qinghe",
                      "--password-file", (work.path() / "pw").string(), "--keyword", "园林绿化",
                      "--keyword", "绿化工程", "--engines", "baidu"},
                     work.path(), true);
    EXPECT_EQ(rank.wait(), 1) << rank.err();
    const std::string terminal = rank.err();
    EXPECT_NE(terminal.find("[2/2]"), std::string::npos) << terminal;
    std::size_t notes = 0;
    for (std::size_t at = terminal.find("varnel-rank: "); at != std::string::npos;
         at = terminal.find("varnel-rank: ", at + 1)) {
        ++notes;
        const bool line_start = at == 0 || terminal[at - 1] == '\n';
        const bool cleared = at >= 4 && terminal.compare(at - 4, 4, "\r\x1b[K") == 0;
        EXPECT_TRUE(line_start || cleared) << terminal.substr(at >= 40 ? at - 40 : 0, 80);
    }
    EXPECT_GE(notes, 1u) << terminal;
}

// A keyword longer than a workbook cell holds: the workbook is still
// written, the cell cut with "…", and stderr says how many cells were cut.
TEST_F(VarnelRankTest, TheWorkbookCutsCellsLongerThanExcelHoldsAndSaysSo)
{
    const fs::path workbook = work.path() / "long.xlsx";
    const std::string keyword(33000, 'k');
    RankProcess rank(
        args({"--keyword", keyword, "--engines", "sogou", "--xlsx", workbook.string()}),
        work.path());
    rank.wait();
    EXPECT_NE(rank.err().find("1 cell(s) longer than Excel's 32767 characters were cut short"),
              std::string::npos)
        << rank.err();
    const testsupport::Sheet sheet = testsupport::Sheet::read(workbook.string());
    EXPECT_TRUE(sheet.cells.at("A3").text == std::string(32766, 'k') + "…");
}

// Competitors are saved for the account and looked for on the same pages;
// each run's alerts reach the desktop as one notification on the session
// bus, or stderr when there is none. The simulator's drift moves the site
// and its rivals at every look-up.
TEST_F(VarnelRankTest, CompetitorsAreSavedAndEachRunsAlertsReachTheDesktopOnce)
{
    testsupport::SessionBus bus;
    ASSERT_TRUE(bus.ok()) << bus.error();
    ASSERT_TRUE(sim->set_scenario("drift"));
    const RankProcess::Launch on_bus{false, {}, {"DBUS_SESSION_BUS_ADDRESS=" + bus.address()}, -1};
    auto run = [&](std::vector<std::string> extra, const RankProcess::Launch& launch) {
        std::vector<std::string> all = {"--keyword", "绿化工程", "--json"};
        all.insert(all.end(), extra.begin(), extra.end());
        auto rank = std::make_unique<RankProcess>(args(all), work.path(), launch);
        EXPECT_EQ(rank->wait(), 0) << rank->err();
        return rank;
    };
    simdjson::dom::parser parser;
    auto parse = [&parser](const std::string& out) {
        simdjson::dom::element doc;
        EXPECT_EQ(parser.parse(out).get(doc), simdjson::SUCCESS) << out;
        return doc;
    };
    auto competitor = [](simdjson::dom::element doc, std::size_t i, const char* engine) {
        return std::string(std::string_view(doc["results"].at(0)["competitors"].at(i)[engine]));
    };

    // The first run saves the list; nothing to compare with yet.
    auto first =
        run({"--competitors", "http://www.lvhua-rival.cn, http://www.absent-rival.cn"}, on_bus);
    simdjson::dom::element doc = parse(first->out());
    EXPECT_EQ(std::string_view(doc["results"].at(0)["competitors"].at(0)["site"]),
              "http://www.lvhua-rival.cn");
    EXPECT_EQ(competitor(doc, 0, "baidu"), "第4个");
    EXPECT_EQ(competitor(doc, 0, "360"), "第1页第2个");
    EXPECT_EQ(competitor(doc, 0, "sogou"), "第6个");
    EXPECT_EQ(competitor(doc, 1, "baidu"), "100名以外");
    EXPECT_EQ(competitor(doc, 1, "360"), "-");  // 360 stopped at the site's page 3
    EXPECT_EQ(doc["alerts"].get_array().size(), 0u);
    EXPECT_EQ(first->err(), "");

    // The saved list is used; moves of two places now alert: Baidu 3 → 1,
    // 360 page 3 place 1 → 6, Sogou 15 → 13, in one notification.
    auto second = run({"--alert-move", "2"}, on_bus);
    doc = parse(second->out());
    EXPECT_EQ(competitor(doc, 0, "baidu"), "第9个");
    simdjson::dom::array alerts = doc["alerts"];
    ASSERT_EQ(alerts.size(), 3u) << second->out();
    EXPECT_EQ(std::string_view(alerts.at(0)["kind"]), "moved");
    ASSERT_TRUE(bus.wait_for(1)) << second->err();
    std::vector<testsupport::SessionBus::Notice> notices = bus.notices();
    EXPECT_EQ(notices[0].summary, "Varnel 排名提醒");
    EXPECT_EQ(notices[0].icon, "varnel");
    for (const char* line :
         {"绿化工程 · 百度 第3个 → 第1个", "绿化工程 · 360 第3页第1个 → 第3页第6个",
          "绿化工程 · 搜狗 第15个 → 第13个"})
        EXPECT_NE(notices[0].body.find(line), std::string::npos) << notices[0].body;
    EXPECT_EQ(second->err(), "");

    // Alerts switched off and the list cleared: none raised, none sent.
    auto third = run({"--no-alerts", "--competitors", ""}, on_bus);
    doc = parse(third->out());
    EXPECT_EQ(doc["results"].at(0)["competitors"].get_array().size(), 0u);
    EXPECT_EQ(doc["alerts"].get_array().size(), 0u);

    // Back on, without a session bus: the summary goes to stderr, and the
    // run is as good as ever (Baidu 4 → 1).
    const RankProcess::Launch no_bus{
        false, {}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (work.path() / "no-bus").string()}, -1};
    auto fourth = run({"--alert-move", "1"}, no_bus);
    EXPECT_NE(fourth->err().find("Varnel 排名提醒"), std::string::npos) << fourth->err();
    EXPECT_NE(fourth->err().find("绿化工程 · 百度 第4个 → 第1个"), std::string::npos)
        << fourth->err();
    EXPECT_EQ(bus.notices().size(), 1u) << "one notification per run, none while alerts were off";

    history::OpenedStore opened =
        history::HistoryStore::open(history::history_file(config_dir().string()));
    ASSERT_TRUE(opened.store);
    const std::string site = sim->url("customer_site");
    EXPECT_EQ(opened.store->competitors(site), std::vector<std::string>{});
    EXPECT_EQ(opened.store->alert_rules(site)->move_places, 1);
    EXPECT_EQ(opened.store->competitor_history("qinghe", site, "绿化工程").size(), 2u * 3u * 2u);
    EXPECT_EQ(opened.store->keyword_alerts("qinghe", site, "绿化工程").size(), 3u + 3u);
}

}  // namespace
