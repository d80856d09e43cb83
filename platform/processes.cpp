// The running processes, read from /proc.

#include "platform/platform.h"

#include "text/fold.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <unistd.h>

namespace platform {

namespace {

std::string base_name(std::string path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The executable's file name: from the exe link when we may read it, else
// from the command line, else the kernel's (possibly shortened) name.
std::string exe_name_of(const std::string& proc_dir)
{
    char buffer[PATH_MAX];
    // The exe link of another user's process is usually unreadable, which is when the fallbacks
    // below are used.
    const ssize_t n = ::readlink((proc_dir + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n > 0) {
        std::string path(buffer, static_cast<std::size_t>(n));
        constexpr std::string_view deleted = " (deleted)";
        // The kernel appends " (deleted)" once the executable file is gone. Stripping it keeps the
        // name comparable.
        if (path.ends_with(deleted))
            path.resize(path.size() - deleted.size());
        return base_name(path);
    }
    if (const auto cmdline = read_file(proc_dir + "/cmdline"); cmdline && !cmdline->empty()) {
        // cmdline holds the arguments separated by NULs. The first one is whatever argv[0] the
        // process was given.
        const std::string first = cmdline->substr(0, cmdline->find('\0'));
        if (!first.empty())
            return base_name(first);
    }
    if (auto comm = read_file(proc_dir + "/comm")) {
        if (!comm->empty() && comm->back() == '\n')
            comm->pop_back();
        return *comm;
    }
    return {};
}

}  // namespace

std::vector<ProcessInfo> running_processes()
{
    std::vector<ProcessInfo> out;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return out;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string_view name = entry->d_name;
        // Only all-digit entries are processes. Names like "self" are skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        ProcessInfo info;
        // from_chars fails on a digit run too long for an int, and that entry is skipped.
        if (std::from_chars(name.data(), name.data() + name.size(), info.pid).ec != std::errc())
            continue;
        info.exe_name = exe_name_of("/proc/" + std::string(name));
        if (!info.exe_name.empty())  // gone meanwhile, or a kernel thread
            out.push_back(std::move(info));
    }
    ::closedir(proc);
    // readdir gives no particular order. Sorting by pid makes "first" in terminate_process_named
    // the lowest matching pid.
    std::sort(out.begin(), out.end(),
              [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    return out;
}

bool terminate_process_named(const std::string& name)
{
    if (name.empty())
        return false;
    const int self = ::getpid();
    for (const ProcessInfo& process : running_processes()) {
        if (process.pid == self || !text::equal_ignoring_case(process.exe_name, name))
            continue;
        // The search ends at the first match whatever kill returns, so a refused signal gives
        // false without trying other matches.
        return ::kill(process.pid, SIGTERM) == 0;
    }
    return false;
}

}  // namespace platform
