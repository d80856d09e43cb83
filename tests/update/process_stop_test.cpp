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

TEST(ProcessStopTest, ProgramNameIsTheLastComponentWithoutExtension)
{
    const struct {
        const char* install_path;
        const char* name;
    } cases[] = {
        {"/home/u/Apps/Client", "Client"},
        {"/home/u/Apps/Client/client.exe", "client"},
        {"/home/u/my.apps/varnel", "varnel"},
        {"/home/u/archive.tar.gz", "archive.tar"},
        {"/home/u/Apps/", ""},
        {"Client", "Client"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.install_path);
        EXPECT_EQ(update::program_name_for(c.install_path), c.name);
    }
}

// Waits up to `limit` for the child to end; its wait status, or -1.
int wait_for_exit(pid_t child, std::chrono::milliseconds limit)
{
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
        if (uid != ::getuid() && ::setresuid(uid, uid, uid) != 0)
            ::_exit(126);
        ::execl(program.c_str(), argv0.c_str(), "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// Processes started here, ended with the test whatever happens.
class Sleepers {
public:
    ~Sleepers()
    {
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

TEST(ProcessStopTest, OnlyTheSameUsersProgramInsideTheInstallPathIsStopped)
{
    testsupport::TempDir dir;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const std::string folder_name = "vt-target-" + std::to_string(::getpid());
    // Matched without extension and ignoring case, as before.
    const std::string name = "VT-Target-" + std::to_string(::getpid()) + ".bin";
    // The install path is a folder named like the program, as the client's run folder is.
    const fs::path install = dir.path() / "Apps" / folder_name;
    const fs::path elsewhere = dir.path() / "Elsewhere" / folder_name;
    const fs::path prefix = dir.path() / "Apps" / (folder_name + "-old");  // shares its text
    for (const fs::path& folder : {install, elsewhere, prefix}) {
        fs::create_directories(folder);
        fs::copy_file("/bin/sleep", folder / name);
    }

    Sleepers sleepers;
    // Decoys first, so that they come first in the process list.
    const pid_t decoy = sleepers.add(start_sleeper(elsewhere / name, name));
    const pid_t neighbour = sleepers.add(start_sleeper(prefix / name, name));
    const pid_t impostor = sleepers.add(start_sleeper("/bin/sleep", (install / name).string()));
    pid_t stranger = 0;
    if (::getuid() == 0)
        stranger = sleepers.add(start_sleeper(install / name, name, 65534));
    // Let exec replace the images before the process list is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    EXPECT_FALSE(update::stop_program_for(install.string()));
    const pid_t target = sleepers.add(start_sleeper(install / name, name));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(update::stop_program_for(install.string()));
    const int status = wait_for_exit(target, std::chrono::seconds(10));
    ASSERT_NE(status, -1) << "the program was not stopped";
    sleepers.forget(target);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    for (const pid_t pid : {decoy, neighbour, impostor})
        EXPECT_TRUE(still_running(pid)) << pid;
    if (stranger != 0) {
        EXPECT_TRUE(still_running(stranger)) << "another user's process was stopped";
    }
}

}  // namespace
