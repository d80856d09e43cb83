#include "client/ranking/history/move_aside.h"

#include "client/ranking/history/check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace history {

namespace fs = std::filesystem;

namespace {

// The companions SQLite keeps beside a database, named after it.
constexpr const char* kCompanions[] = {"-wal", "-shm"};

std::string compact_utc(std::int64_t time_ms)
{
    std::string out;
    for (const char c : utc_time_text(time_ms)) {  // 2024-05-12T02:15:00Z
        if (c == 'T')
            out += '-';
        else if (c >= '0' && c <= '9')
            out += c;
    }
    return out;  // 20240512-021500
}

bool exists(const std::string& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

}  // namespace

int rename_no_replace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a link is made only where no name is.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    return 0;
}

std::string move_aside(const std::string& path, std::int64_t time_ms, std::string* error)
{
    const std::string base = path + ".broken-" + compact_utc(time_ms);
    for (int n = 1; n < 1000; ++n) {
        const std::string target = n == 1 ? base : base + "-" + std::to_string(n);
        // The companions move under the same name, so none may be taken.
        bool taken = false;
        for (const char* companion : kCompanions)
            taken = taken || exists(target + companion);
        if (taken)
            continue;
        const int code = rename_no_replace(path, target);
        if (code == EEXIST)
            continue;
        if (code != 0) {
            *error = "cannot move " + path + " aside: " + std::strerror(code);
            return {};
        }
        for (const char* companion : kCompanions) {
            if (!exists(path + companion))
                continue;
            const int moved = rename_no_replace(path + companion, target + companion);
            if (moved != 0) {
                // A log left behind would be read into the fresh file: put
                // the file back rather than start one beside it.
                rename_no_replace(target, path);
                *error = "cannot move " + path + companion + " aside: " + std::strerror(moved);
                return {};
            }
        }
        return target;
    }
    *error = "cannot move " + path + " aside: no free name";
    return {};
}

std::string moved_name_of(const std::string& path, const FileIdentity& file)
{
    const fs::path name(path);
    const std::string prefix = name.filename().string() + ".broken-";
    std::error_code ec;
    for (fs::directory_iterator
             it(name.parent_path().empty() ? fs::path(".") : name.parent_path(), ec),
         end;
         !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.rfind(prefix, 0) != 0)
            continue;
        if (identity_of(it->path().string()) == file)
            return it->path().string();
    }
    return {};
}

}  // namespace history
