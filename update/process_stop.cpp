#include "update/process_stop.h"

#include "platform/platform.h"
#include "text/fold.h"

#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <sstream>

namespace update {

namespace {

namespace fs = std::filesystem;

std::string stem_of(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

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

}  // namespace

std::string program_name_for(std::string_view install_path)
{
    const std::size_t slash = install_path.rfind('/');
    const std::string_view last =
        slash == std::string_view::npos ? install_path : install_path.substr(slash + 1);
    return stem_of(last);
}

bool stop_program_for(std::string_view install_path)
{
    const std::string wanted = text::to_lower_ascii(program_name_for(install_path));
    if (wanted.empty() || !install_path.starts_with('/'))
        return false;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(install_path), ec);
    if (ec)
        return false;
    const int self = ::getpid();
    for (const platform::ProcessInfo& process : platform::running_processes()) {
        if (process.pid == self)
            continue;
        // The name comes from the executable itself, never from what the
        // process says it is called.
        const fs::path exe = executable_of(process.pid);
        if (exe.empty() || text::to_lower_ascii(stem_of(exe.filename().string())) != wanted ||
            !runs_as_this_user(process.pid) || !lies_within(exe, root))
            continue;
        // By its number: a name looked up again could be another process by now.
        return ::kill(process.pid, SIGTERM) == 0;
    }
    return false;
}

}  // namespace update
