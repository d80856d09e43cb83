// The user units that run varnel-rank daily: systemd accepts them as they
// are, the timer is daily, spread out and catches up after a day off, and
// an unreachable service is tried again soon.
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;

fs::path units_dir()
{
    return VARNEL_UNITS_DIR;
}

TEST(SystemdUnits, TheTimerRunsDailyAtARandomisedTimeAndCatchesUp)
{
    const std::string timer = read_file(units_dir() / "varnel-rank.timer");
    for (const char* line : {"\nOnCalendar=daily\n", "\nPersistent=true\n",
                             "\nRandomizedDelaySec=", "\nWantedBy=timers.target\n"})
        EXPECT_NE(timer.find(line), std::string::npos) << line;
    const std::string service = read_file(units_dir() / "varnel-rank.service");
    EXPECT_NE(service.find("\nType=oneshot\n"), std::string::npos);
    EXPECT_NE(service.find("\nExecStart=%h/.local/share/varnel/varnel-rank\n"), std::string::npos);
}

// A run that met no network (after boot or resume) is tried again minutes
// later, a bounded number of times; the other failures wait for the next
// day and show as failed.
TEST(SystemdUnits, OnlyAnUnreachableServiceIsTriedAgainSoon)
{
    const std::string service = read_file(units_dir() / "varnel-rank.service");
    for (const char* line :
         {"\nRestart=on-failure\n", "\nRestartPreventExitStatus=1 2 3\n", "\nRestartSec=10min\n",
          "\nStartLimitIntervalSec=2h\n", "\nStartLimitBurst=4\n"})
        EXPECT_NE(service.find(line), std::string::npos) << line;
    // Nothing turns a failure into a success.
    EXPECT_EQ(service.find("SuccessExitStatus"), std::string::npos);
}

TEST(SystemdUnits, SystemdAcceptsThemWithoutAWarning)
{
    if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "systemd-analyze is not installed";
    // Checked as they will run: the program they start must exist.
    testsupport::TempDir dir;
    std::string service = read_file(units_dir() / "varnel-rank.service");
    const std::string exec = "%h/.local/share/varnel/varnel-rank";
    const std::size_t at = service.find(exec);
    ASSERT_NE(at, std::string::npos) << service;
    service.replace(at, exec.size(), VARNEL_RANK);
    std::ofstream(dir.path() / "varnel-rank.service") << service;
    fs::copy_file(units_dir() / "varnel-rank.timer", dir.path() / "varnel-rank.timer");

    const std::string command =
        "cd '" + dir.str() +
        "' && systemd-analyze verify varnel-rank.timer varnel-rank.service 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        said += buffer.data();
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, "");
}

}  // namespace
