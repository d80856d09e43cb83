/*
 * Names log files by program and local day, finds the folder's files whose names end in a valid
 * date, and prunes them. prune reads each such file's size with lstat and sorts them oldest day
 * first, with `keep` always last. It then removes from the front while a file lies outside the day
 * window or the total is over the byte limit, and returns the bytes left, which the caller keeps
 * as a running count. open_for_append opens or creates a file and checks the opened file itself
 * before returning its descriptor.
 */
#include "platform/log_files.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::log_files {

namespace {

constexpr std::size_t kDayLength = 10;  // YYYY-MM-DD

// The day a log file's name ends in, as days since 1970.
std::optional<int> day_number(const std::string& day)
{
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    char tail = 0;
    // The length check rejects short forms. Exactly three conversions are required, because a
    // fourth (tail) would mean characters follow the date.
    if (day.size() != kDayLength ||
        std::sscanf(day.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(m),
                                           std::chrono::day(d)};
    // Rejects dates that parse but do not exist, such as "2026-02-30".
    if (!date.ok())
        return std::nullopt;
    // "1970-01-02" gives 1.
    return std::chrono::sys_days(date).time_since_epoch().count();
}

struct LogFile {
    std::string name;
    int day = 0;
    std::uint64_t bytes = 0;
};

// "<program>-YYYY-MM-DD.log" and nothing else.
std::optional<int> day_of_name(const std::string& name)
{
    constexpr std::string_view suffix = ".log";
    // 16 characters are the least: a one-character program, the dash, the date and ".log".
    // "-2026-12-13.log" (15) is refused, so the dash check below always has a character before it.
    if (name.size() < kDayLength + suffix.size() + 2 || !name.ends_with(suffix))
        return std::nullopt;
    const std::size_t at = name.size() - suffix.size() - kDayLength;
    if (name[at - 1] != '-')
        return std::nullopt;
    return day_number(name.substr(at, kDayLength));
}

std::vector<LogFile> log_files_in(const std::string& folder)
{
    std::vector<LogFile> files;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::optional<int> day = day_of_name(name);
        struct stat st {};
        // Entries whose names do not parse, links and anything other than a regular file are
        // passed over and never counted.
        if (!day || ::lstat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.push_back({name, *day, static_cast<std::uint64_t>(st.st_size)});
    }
    ::closedir(dir);
    return files;
}

}  // namespace

std::string local_day(std::chrono::system_clock::time_point when)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string file_name(const std::string& program, const std::string& day)
{
    return program + "-" + day + ".log";
}

std::uint64_t prune(const std::string& folder, const std::string& today, const LogLimits& limits,
                    const std::string& keep)
{
    std::vector<LogFile> files = log_files_in(folder);
    // Oldest first; the file being written last of all.
    std::sort(files.begin(), files.end(), [&keep](const LogFile& a, const LogFile& b) {
        // When exactly one of the two is `keep`, a sorts first exactly when b is `keep`, so `keep`
        // ends up after every other file.
        if ((a.name == keep) != (b.name == keep))
            return b.name == keep;
        return a.day != b.day ? a.day < b.day : a.name < b.name;
    });
    // With today "2026-12-13" and 14 days, files from "2026-11-30" on are in the window. An
    // unparsable today gives -13, so every dated file passes the day test.
    const int first_kept_day = day_number(today).value_or(0) - (limits.days - 1);
    std::uint64_t total = 0;
    for (const LogFile& file : files)
        total += file.bytes;
    for (const LogFile& file : files) {
        if (file.name == keep)
            break;
        // Files are sorted oldest first, so the first file that is in the window while the total
        // is within the limit ends the loop. Every file after it is newer. A failed unlink leaves
        // the total unchanged and moves on to the next file.
        if (file.day >= first_kept_day && total <= limits.bytes)
            break;
        if (::unlink((folder + "/" + file.name).c_str()) == 0)
            total -= file.bytes;
    }
    return total;
}

int open_for_append(const std::string& path)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    // fstat on the descriptor checks the very file that was opened: it must be a regular file
    // owned by this user.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    // A file found with other permissions, such as 0644, is narrowed to 0600. A failure of fchmod
    // is ignored.
    if ((st.st_mode & 07777) != 0600)
        ::fchmod(fd, 0600);
    return fd;
}

}  // namespace platform::log_files
