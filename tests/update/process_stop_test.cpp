/*
 * Tests that stop_programs_in sends SIGTERM to this user's processes whose program file lies
 * inside the install folder, and that wait_for_end tells whether they ended by a deadline. The
 * fixture copies sleep and sh into the install folder, into a folder elsewhere and into a
 * neighbour whose path starts with the install path's text. Children are forked and exec'd from
 * these copies, and a Sleepers guard kills and reaps every process still tracked when the test
 * ends, so a failed assertion leaves no process behind.
 */
#include "update/process_stop.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Waits up to `limit` for the child to end; its wait status, or -1.
int wait_for_exit(pid_t child, std::chrono::milliseconds limit)
{
    // Polls every 20 ms with WNOHANG; a zero limit never enters the loop and gives -1 at once.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// A sleeping process of `program`, calling itself `argv0`, as `uid` when given.
pid_t start_sleeper(const fs::path& program, const std::string& argv0, uid_t uid = ::getuid())
{
    const pid_t child = ::fork();
    if (child == 0) {
        // Exit code 126 marks a failed switch of user and 127 a failed exec, so a child that could
        // not start ends instead of running the test's own code; _exit skips the parent's exit
        // handlers.
        if (uid != ::getuid() && ::setresuid(uid, uid, uid) != 0)
            ::_exit(126);
        ::execl(program.c_str(), argv0.c_str(), "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// A copy of the shell that ignores SIGTERM and runs until it is killed.
pid_t start_stubborn(const fs::path& shell)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(shell.c_str(), "sh", "-c", "trap '' TERM; while :; do sleep 1; done",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// Processes started here, ended with the test whatever happens.
class Sleepers {
public:
    ~Sleepers()
    {
        // kill returns 0 only while the pid exists; only then is it reaped, so a child already
        // forgotten or reaped is not waited on.
        for (const pid_t pid : m_pids)
            if (::kill(pid, SIGKILL) == 0)
                ::waitpid(pid, nullptr, 0);
    }
    pid_t add(pid_t pid)
    {
        m_pids.push_back(pid);
        return pid;
    }
    void forget(pid_t pid)
    {
        m_pids.erase(std::remove(m_pids.begin(), m_pids.end(), pid), m_pids.end());
    }

private:
    std::vector<pid_t> m_pids;
};

bool still_running(pid_t pid)
{
    return wait_for_exit(pid, std::chrono::milliseconds(0)) == -1 && ::kill(pid, 0) == 0;
}

class ProcessStopTest : public ::testing::Test {
protected:
    ProcessStopTest()
    {
        // Others may read and enter the temporary directory, so a child switched to another uid
        // can still exec the copies inside it.
        fs::permissions(m_dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
        for (const fs::path& folder : {install(), elsewhere(), neighbour()}) {
            fs::create_directories(folder / "bin");
            // Each of the three folders gets the target program, a helper under bin and a shell
            // copy, so the same programs exist inside and outside the install folder.
            fs::copy_file("/bin/sleep", folder / name());
            fs::copy_file("/bin/sleep", folder / "bin" / "helper");
            fs::copy_file("/bin/sh", folder / "bin" / "sh");
        }
    }
    std::string name() const { return "vt-target-" + std::to_string(::getpid()); }
    // The install path is a folder, as the client's run folder is.
    fs::path install() const { return m_dir.path() / "Apps" / name(); }
    fs::path elsewhere() const { return m_dir.path() / "Elsewhere" / name(); }
    // Its path starts with the install path's text plus "-old", so its processes must survive and
    // matching by a plain string prefix is ruled out.
    fs::path neighbour() const { return m_dir.path() / "Apps" / (name() + "-old"); }

    testsupport::TempDir m_dir;
};

TEST_F(ProcessStopTest, EveryProgramOfThisUserInsideTheInstallPathIsStoppedAndAwaited)
{
    Sleepers sleepers;
    // Decoys first, so that they come first in the process list.
    const pid_t decoy = sleepers.add(start_sleeper(elsewhere() / name(), name()));
    const pid_t next_door = sleepers.add(start_sleeper(neighbour() / name(), name()));
    // Runs /bin/sleep but names itself with the install path, so selection must go by the
    // executable, not by argv[0].
    const pid_t impostor = sleepers.add(start_sleeper("/bin/sleep", (install() / name()).string()));
    pid_t stranger = 0;
    // Only root can start a process as another uid; that process runs a program inside the install
    // folder and must still be left running.
    if (::getuid() == 0)
        stranger = sleepers.add(start_sleeper(install() / name(), name(), 65534));
    // Let exec replace the images before the process list is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // With only decoys running, nothing lies inside the install folder, so nothing is stopped.
    EXPECT_TRUE(update::stop_programs_in(install().string()).empty());

    const struct {
        const char* name;
        std::vector<fs::path> programs;
    } cases[] = {
        {"the program", {install() / name()}},
        {"two of it and a helper below",
         {install() / name(), install() / name(), install() / "bin" / "helper"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<pid_t> targets;
        for (const fs::path& program : c.programs)
            targets.push_back(sleepers.add(start_sleeper(program, name())));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto stopped = update::stop_programs_in(install().string());
        // Every target is counted, including two processes of the same program and a helper in a
        // subfolder.
        EXPECT_EQ(stopped.size(), targets.size());
        EXPECT_TRUE(update::wait_for_end(stopped, std::chrono::steady_clock::now() +
                                                      std::chrono::seconds(10)));
        for (const pid_t target : targets) {
            const int status = wait_for_exit(target, std::chrono::seconds(10));
            ASSERT_NE(status, -1) << "a program was not stopped";
            sleepers.forget(target);
            // Each target must have ended by SIGTERM, not by the guard's SIGKILL or its own exit.
            EXPECT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGTERM);
        }
    }
    for (const pid_t pid : {decoy, next_door, impostor})
        EXPECT_TRUE(still_running(pid)) << pid;
    if (stranger != 0) {
        EXPECT_TRUE(still_running(stranger)) << "another user's process was stopped";
    }
}

TEST_F(ProcessStopTest, AProgramThatDoesNotEndIsReported)
{
    Sleepers sleepers;
    const pid_t stubborn = sleepers.add(start_stubborn(install() / "bin" / "sh"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stopped = update::stop_programs_in(install().string());
    ASSERT_EQ(stopped.size(), 1u);
    // The shell ignores SIGTERM, so by the 500 ms deadline wait_for_end reports that not
    // everything ended.
    EXPECT_FALSE(update::wait_for_end(stopped, std::chrono::steady_clock::now() +
                                                   std::chrono::milliseconds(500)));
    EXPECT_TRUE(still_running(stubborn));
    ASSERT_EQ(::kill(stubborn, SIGKILL), 0);
    ASSERT_NE(wait_for_exit(stubborn, std::chrono::seconds(10)), -1);
    sleepers.forget(stubborn);
    // Ended now: nothing is left to wait for.
    EXPECT_TRUE(update::wait_for_end(stopped, std::chrono::steady_clock::now()));
}

}  // namespace
