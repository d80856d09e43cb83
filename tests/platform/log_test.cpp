// The log sink: where its files go and with which modes, what a line looks
// like, how the folder is kept small, and that a refusing disk or a full
// queue loses lines (counted) and nothing else.
#include "platform/log.h"

#include "support/files.h"
#include "support/log_lines.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using testsupport::log_lines;
using testsupport::logged;

std::string day(int days_ago)
{
    const auto when = std::chrono::system_clock::now() - std::chrono::hours(24) * days_ago;
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// A log file of `bytes` that takes no room (the limits count its size).
void make_log(const fs::path& file, std::uintmax_t bytes = 10)
{
    std::ofstream(file) << "x\n";
    fs::resize_file(file, bytes);
}

unsigned mode_of(const fs::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(Log, WritesOneFilePerProgramAndDayClosedToOthers)
{
    testsupport::TempDir root;
    const fs::path folder = root.path() / "state" / "varnel" / "log";
    {
        platform::LogSession session("varnel-rank", folder.string());
        EXPECT_EQ(session.folder(), folder.string());
        platform::log_info("varnel.web", "GET http://127.0.0.1:1/a 200 (3 ms)");
        platform::log_warning("varnel.update", "two\nlines");
        platform::log_debug("varnel.web", "not kept by default");
    }
    const fs::path file = folder / ("varnel-rank-" + day(0) + ".log");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(folder), 0700u);
    const auto lines = log_lines(folder);
    ASSERT_EQ(lines.size(), 2u) << testsupport::shown(lines);
    // "YYYY-MM-DD HH:MM:SS.mmm level category: text"
    EXPECT_EQ(lines[0].substr(0, 10), day(0));
    EXPECT_EQ(lines[0].substr(23), " info varnel.web: GET http://127.0.0.1:1/a 200 (3 ms)");
    EXPECT_EQ(lines[1].substr(23), " warning varnel.update: two lines");
}

TEST(Log, KeepsFourteenDaysOfEveryProgramAndLeavesOtherFilesAlone)
{
    testsupport::TempDir root;
    const fs::path folder = root.path() / "log";
    fs::create_directories(folder);
    const std::vector<std::string> kept = {"update-" + day(13) + ".log",
                                           "varnel-" + day(1) + ".log", "notes.txt",
                                           "varnel-latest.log"};
    const std::vector<std::string> gone = {"update-" + day(14) + ".log",
                                           "varnel-rank-" + day(40) + ".log"};
    for (const auto& name : kept)
        make_log(folder / name);
    for (const auto& name : gone)
        make_log(folder / name);
    {
        platform::LogSession session("varnel", folder.string());
        platform::log_info("varnel.shell", "start");
    }
    for (const auto& name : kept)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    for (const auto& name : gone)
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::exists(folder / ("varnel-" + day(0) + ".log")));
}

TEST(Log, KeepsTwentyMebibytesInAllRemovingTheOldestFirst)
{
    testsupport::TempDir root;
    const fs::path folder = root.path() / "log";
    fs::create_directories(folder);
    constexpr std::uintmax_t MiB = 1024 * 1024;
    make_log(folder / ("varnel-" + day(3) + ".log"), 8 * MiB);
    make_log(folder / ("update-" + day(2) + ".log"), 8 * MiB);
    make_log(folder / ("varnel-" + day(1) + ".log"), 8 * MiB);
    {
        platform::LogSession session("varnel", folder.string());
        platform::log_info("varnel.shell", "start");
    }
    EXPECT_FALSE(fs::exists(folder / ("varnel-" + day(3) + ".log")));
    EXPECT_TRUE(fs::exists(folder / ("update-" + day(2) + ".log")));
    EXPECT_TRUE(fs::exists(folder / ("varnel-" + day(1) + ".log")));
    EXPECT_TRUE(logged(log_lines(folder), {"start"}));
}

TEST(Log, LinesOverTheLimitAreLostCountedAndToldOfOnceThereIsRoom)
{
    testsupport::TempDir root;
    const fs::path folder = root.path() / "log";
    const std::uint64_t lost_before = platform::log_lines_lost();
    {
        platform::LogLimits limits;
        limits.bytes = 2000;
        platform::LogSession session("varnel", folder.string(), limits);
        for (int i = 0; i < 100; ++i) {
            platform::log_info("varnel.web", "line " + std::to_string(i) + std::string(40, '.'));
            platform::log_flush();
        }
    }
    const std::uint64_t lost = platform::log_lines_lost() - lost_before;
    EXPECT_GT(lost, 0u);
    EXPECT_LE(fs::file_size(folder / ("varnel-" + day(0) + ".log")), 2000u);
    // What was written before the limit is there, in order.
    const auto lines = log_lines(folder);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("line 0."), std::string::npos);
    EXPECT_EQ(lines.size() + lost, 100u);
}

TEST(Log, ADiskThatRefusesLosesLinesAndNothingElse)
{
    testsupport::TempDir root;
    const fs::path folder = root.path() / "log";
    const std::uint64_t lost_before = platform::log_lines_lost();
    // A file size limit stands in for a full disk: writes past it fail.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    {
        platform::LogSession session("update", folder.string());
        platform::log_info("varnel.update", "before the disk filled");
        platform::log_flush();
        rlimit full = old_limit;
        full.rlim_cur = fs::file_size(folder / ("update-" + day(0) + ".log"));
        ::setrlimit(RLIMIT_FSIZE, &full);
        for (int i = 0; i < 10; ++i)
            platform::log_info("varnel.update", "while the disk is full");
        platform::log_flush();
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        platform::log_info("varnel.update", "after room was made");
    }
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(platform::log_lines_lost() - lost_before, 10u);
    const auto lines = log_lines(folder);
    EXPECT_TRUE(logged(lines, {"before the disk filled"}));
    EXPECT_FALSE(logged(lines, {"while the disk is full"}));
    EXPECT_TRUE(logged(lines, {"warning varnel.log: 10 log lines were lost"}))
        << testsupport::shown(lines);
    EXPECT_TRUE(logged(lines, {"after room was made"}));
}

TEST(Log, AFolderThatCannotBeMadeLosesLinesAndNothingElse)
{
    testsupport::TempDir root;
    testsupport::write_file(root.path() / "file", "a file where the folder should be");
    const std::uint64_t lost_before = platform::log_lines_lost();
    {
        platform::LogSession session("varnel", (root.path() / "file" / "log").string());
        EXPECT_TRUE(session.folder().empty());
        EXPECT_FALSE(session.error().empty());
        platform::log_info("varnel.shell", "nowhere to go");
        platform::log_flush();
    }
    EXPECT_EQ(platform::log_lines_lost() - lost_before, 1u);
}

TEST(Log, AFullQueueLosesLinesInsteadOfWaiting)
{
    testsupport::TempDir root;
    platform::LogLimits limits;
    limits.queued_lines = 0;
    const std::uint64_t lost_before = platform::log_lines_lost();
    {
        platform::LogSession session("varnel", root.str(), limits);
        platform::log_info("varnel.shell", "no room in the queue");
    }
    EXPECT_EQ(platform::log_lines_lost() - lost_before, 1u);
    EXPECT_FALSE(logged(log_lines(root.path()), {"no room in the queue"}));
}

TEST(Log, TheFilterDecidesWhichLinesAreKeptAndEchoCopiesThemToStderr)
{
    testsupport::TempDir root;
    platform::set_log_filter(
        [](platform::LogLevel, std::string_view category) { return category == "varnel.web"; });
    platform::set_log_echo(true);
    testing::internal::CaptureStderr();
    {
        platform::LogSession session("varnel-rank", root.str());
        platform::log_debug("varnel.web", "debug asked for");
        platform::log_warning("varnel.update", "filtered out");
    }
    const std::string stderr_text = testing::internal::GetCapturedStderr();
    platform::set_log_echo(false);
    platform::set_log_filter({});
    const auto lines = log_lines(root.path());
    EXPECT_TRUE(logged(lines, {"debug varnel.web: debug asked for"}));
    EXPECT_FALSE(logged(lines, {"filtered out"}));
    EXPECT_NE(stderr_text.find("debug varnel.web: debug asked for"), std::string::npos);
    EXPECT_EQ(stderr_text.find("filtered out"), std::string::npos);
}

TEST(Log, AddressesLoseWhatMayCarryASecret)
{
    const struct {
        const char* address;
        const char* logged;
    } cases[] = {
        {"http://127.0.0.1:8080/index.php?g=User&password=x", "http://127.0.0.1:8080/index.php"},
        {"https://user:secret@www.qinghe.cn/a/b#token", "https://www.qinghe.cn/a/b"},
        {"http://host/path/with@sign", "http://host/path/with@sign"},
        {"http://host?q=1", "http://host"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::address_for_log(c.address), c.logged) << c.address;
}

TEST(Log, LinesOutsideASessionGoNowhere)
{
    testsupport::TempDir root;
    platform::log_info("varnel.shell", "before");
    {
        platform::LogSession session("varnel", root.str());
    }
    platform::log_info("varnel.shell", "after");
    EXPECT_TRUE(log_lines(root.path()).empty());
}

}  // namespace
