#include "update/process_stop.h"

#include "platform/platform.h"

#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace update {

namespace {

namespace fs = std::filesystem;

// The executable as the kernel knows it; empty when it may not be read.
std::string executable_of(int pid)
{
    char buffer[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<std::size_t>(n));
    // A program whose file was replaced still runs from the old one.
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted))
        path.resize(path.size() - deleted.size());
    return path;
}

// Real and effective user both ours.
bool runs_as_this_user(int pid)
{
    const auto status = platform::read_file("/proc/" + std::to_string(pid) + "/status");
    if (!status)
        return false;
    const std::size_t at = status->find("\nUid:");
    if (at == std::string::npos)
        return false;
    std::istringstream fields(status->substr(at + 5, status->find('\n', at + 1) - at - 5));
    long real = -1;
    long effective = -1;
    fields >> real >> effective;
    const auto me = static_cast<long>(::getuid());
    return fields && real == me && effective == me;
}

struct ProcessState {
    char state = 0;
    unsigned long long start_time = 0;
};

// From /proc/PID/stat: the state letter and the start time, which follow
// the name in brackets (a name may hold brackets and spaces itself).
std::optional<ProcessState> state_of(int pid)
{
    const auto stat = platform::read_file("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return std::nullopt;
    const std::size_t close = stat->rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat->substr(close + 1));
    ProcessState out;
    fields >> out.state;
    std::string skipped;
    for (int field = 4; field < 22 && fields; ++field)
        fields >> skipped;  // ppid .. itrealvalue
    fields >> out.start_time;
    if (!fields)
        return std::nullopt;
    return out;
}

// `path` is `root` itself or lies below it, component by component.
bool lies_within(const fs::path& path, const fs::path& root)
{
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty() && std::next(r) == root.end())
            break;  // a trailing "/" on the root
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}

bool has_ended(const SignalledProcess& process)
{
    const auto state = state_of(process.pid);
    return !state || state->start_time != process.start_time || state->state == 'Z' ||
           state->state == 'X';
}

}  // namespace

std::vector<SignalledProcess> stop_programs_in(std::string_view install_path)
{
    std::vector<SignalledProcess> signalled;
    if (!install_path.starts_with('/'))
        return signalled;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(install_path), ec);
    if (ec)
        return signalled;
    const int self = ::getpid();
    for (const platform::ProcessInfo& process : platform::running_processes()) {
        if (process.pid == self)
            continue;
        const fs::path exe = executable_of(process.pid);
        if (exe.empty() || !runs_as_this_user(process.pid) || !lies_within(exe, root))
            continue;
        const auto state = state_of(process.pid);
        if (!state)
            continue;
        // By its number: a name looked up again could be another process by now.
        if (::kill(process.pid, SIGTERM) == 0)
            signalled.push_back({process.pid, state->start_time});
    }
    return signalled;
}

bool wait_for_end(const std::vector<SignalledProcess>& processes,
                  std::chrono::steady_clock::time_point deadline)
{
    for (const SignalledProcess& process : processes) {
        while (!has_ended(process)) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return true;
}

}  // namespace update
