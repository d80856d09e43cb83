// The logs keep no secret: a sign-in and a rank search by varnel-rank and a
// signed update by the updater, all against the simulator, and then every
// line of every log is searched for what the simulator and the customer
// hold secret: the password, the account's key, the cookie values handed
// out and the query strings sent.
#include "support/files.h"
#include "support/log_lines.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kPassword = "demo2024";

// Runs `program` with `args` in a test environment (its own home, state and
// runtime folders, offscreen), stderr into `err`; the exit code, -1 when it
// did not end within the limit.
int run_program(const std::string& program, const std::vector<std::string>& args,
                const fs::path& root, const fs::path& err)
{
    fs::create_directories(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all);
    fs::create_directories(root / "tmp");
    std::vector<std::string> env_text = {"QT_QPA_PLATFORM=offscreen",
                                         "HOME=" + root.string(),
                                         "TMPDIR=" + (root / "tmp").string(),
                                         "XDG_STATE_HOME=" + (root / "state").string(),
                                         "XDG_CONFIG_HOME=" + (root / "xdg").string(),
                                         "XDG_RUNTIME_DIR=" + (root / "runtime").string()};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (name != "DISPLAY=" && name != "WAYLAND_DISPLAY=" &&
            std::none_of(env_text.begin(), env_text.end(),
                         [&](const std::string& set) { return set.starts_with(name); }))
            env_text.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : env_text)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& argument : argv_text)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, program.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return -1;
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(50ms);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

// What the simulator's traffic holds that no log may: each query string as
// sent and each of its values, each cookie value sent back, and the
// customer's key. Values shorter than six characters are left out: they
// cannot be told from the numbers a log line holds anyway.
std::set<std::string> secrets_of(const testsupport::SimProcess& sim)
{
    std::set<std::string> secrets = {kPassword};
    const auto add = [&secrets](const std::string& value) {
        if (value.size() >= 6)
            secrets.insert(value);
    };
    std::ifstream customer(fs::path(SIMULATOR_FIXTURES) / "customer.ini");
    for (std::string line; std::getline(customer, line);)
        if (line.starts_with("auth=") || line.starts_with("stat_key="))
            add(line.substr(line.find('=') + 1));
    for (const auto& entry : sim.log()) {
        if (const std::size_t query = entry.target.find('?'); query != std::string::npos) {
            const std::string text = entry.target.substr(query + 1);
            add(text);
            std::stringstream fields(text);
            for (std::string field; std::getline(fields, field, '&');)
                add(field.substr(field.find('=') + 1));
        }
        std::stringstream cookies(entry.header("Cookie"));
        for (std::string cookie; std::getline(cookies, cookie, ';');)
            add(cookie.substr(cookie.find('=') + 1));
    }
    return secrets;
}

TEST(LogSecrets, SignInRankSearchAndUpdateLeaveNoSecretInAnyLog)
{
    testsupport::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    testsupport::TempDir root;
    const fs::path run_dir = root.path() / "run";
    fs::create_directories(run_dir);
    fs::copy_file(fs::path(sim.run_dir()) / "endpoints.ini", run_dir / "endpoints.ini");
    testsupport::write_file(root.path() / "pw", std::string(kPassword) + "\n");
    fs::permissions(root.path() / "pw", fs::perms::owner_read | fs::perms::owner_write);

    // A sign-in and a rank search, its log copied to stderr as well.
    const int ranked = run_program(VARNEL_RANK,
                                   {"--run-dir", run_dir.string(), "--config-dir",
                                    (root.path() / "config").string(), "--user", "qinghe",
                                    "--password-file", (root.path() / "pw").string(), "--verbose"},
                                   root.path(), root.path() / "rank.err");
    EXPECT_EQ(ranked, 0) << testsupport::read_file(root.path() / "rank.err");

    // A signed update into a client folder, the updater beside its key.
    const fs::path apps = root.path() / "Apps";
    fs::create_directories(apps / "client");
    testsupport::write_file(apps / "client" / "varnel", "old");
    fs::create_directories(root.path() / "updater");
    fs::copy_file(UPDATE_PROGRAM, root.path() / "updater" / "update");
    fs::copy_file(fs::path(SIMULATOR_FIXTURES) / "downloads" / "update-key.pub",
                  root.path() / "updater" / "update-key.pub");
    const std::string address = sim.url("downloads") + "/Download/client.zip";
    const std::string task = "自动更新<#>官网下载<#>" + address + "<#>" +
                             (apps / "client").string() + "<#>" + address + "<#>不提示<#>假";
    const int updated = run_program((root.path() / "updater" / "update").string(), {task},
                                    root.path(), root.path() / "update.err");
    EXPECT_EQ(updated, 0) << testsupport::read_file(root.path() / "update.err");

    const fs::path logs = root.path() / "state" / "varnel" / "log";
    const auto lines = testsupport::log_lines(logs);
    // The runs were logged: their start, their requests, the sign-in and the update chain.
    for (const std::vector<std::string>& parts : std::vector<std::vector<std::string>>{
             {"info varnel.cli: start: varnel-rank ", "servers account_server="},
             {"info varnel.web: POST " + sim.url("account_server") + "/index.php 200 ("},
             {"info varnel.account: signed in"},
             {"info varnel.update: start: update "},
             {"info varnel.update: release statement: signature good"},
             {"info varnel.update: GET " + address + " ("},
             {"info varnel.update: update installed"}})
        EXPECT_TRUE(testsupport::logged(lines, parts)) << testsupport::shown(lines);

    std::vector<std::string> searched = lines;
    // --verbose copied the log to stderr: that copy is searched too.
    const std::string rank_err = testsupport::read_file(root.path() / "rank.err");
    EXPECT_NE(rank_err.find("varnel.web: POST "), std::string::npos) << rank_err;
    searched.push_back(rank_err);

    const std::set<std::string> secrets = secrets_of(sim);
    ASSERT_TRUE(secrets.count(kPassword));
    ASSERT_GT(secrets.size(), 5u);  // the traffic did carry queries and cookies
    const std::regex query(R"(\?[^ ]*=)");
    for (const std::string& line : searched) {
        for (const std::string& secret : secrets)
            EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in: " << line;
        EXPECT_FALSE(std::regex_search(line, query)) << line;
    }
}

}  // namespace
