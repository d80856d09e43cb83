#pragma once
// The programs' log: one file per program per day in log_dir(), written by
// one thread of its own. A caller only queues its line; when the queue is
// full or the disk refuses, lines are lost and counted, nothing else
// happens. Nothing here can fail the program. No Qt here: Qt programs route
// their messages in through platform/qt.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Debug, Info, Warning, Error };

// $XDG_STATE_HOME/varnel/log, default ~/.local/state/varnel/log (made 0700
// when a session opens).
std::string log_dir();

struct LogLimits {
    int days = 14;                           // today and the 13 days before
    std::uint64_t bytes = 20 * 1024 * 1024;  // every program's files together
    std::size_t queued_lines = 4096;
};

// The program's log is open while a session lives: `<program>-YYYY-MM-DD.log`
// (local date, 0600) in `folder`, older days and other programs' files
// pruned to the limits, whichever is smaller. Lines logged outside a session
// go nowhere (unless echoed). Destruction writes what is queued.
class LogSession {
public:
    explicit LogSession(std::string program, std::string folder = log_dir(), LogLimits limits = {});
    ~LogSession();
    LogSession(const LogSession&) = delete;
    LogSession& operator=(const LogSession&) = delete;

    // The folder when it could be made private; otherwise why not (lines
    // are then lost and counted).
    const std::string& folder() const { return m_folder; }
    const std::string& error() const { return m_error; }

private:
    std::string m_folder;
    std::string m_error;
};

// Whether a line of this level and category is kept: by default Info and
// above. Set the filter before other threads log.
bool log_enabled(LogLevel level, std::string_view category);
using LogFilter = std::function<bool(LogLevel, std::string_view category)>;
void set_log_filter(LogFilter filter);  // empty: the default

// Copies every line written to stderr as well (a command line's --verbose).
void set_log_echo(bool echo);

// Queues a line without asking the filter (for messages already filtered).
void log_write(LogLevel level, std::string_view category, std::string_view text);

inline void log(LogLevel level, std::string_view category, std::string_view text)
{
    if (log_enabled(level, category))
        log_write(level, category, text);
}
inline void log_debug(std::string_view category, std::string_view text)
{
    log(LogLevel::Debug, category, text);
}
inline void log_info(std::string_view category, std::string_view text)
{
    log(LogLevel::Info, category, text);
}
inline void log_warning(std::string_view category, std::string_view text)
{
    log(LogLevel::Warning, category, text);
}

// Lines lost since the program started (queue full, disk refused, over the limit).
std::uint64_t log_lines_lost();

// An address as a log may hold it: without user and password before the
// host, without query and fragment ("http://host:8080/path").
std::string address_for_log(std::string_view address);

// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-28-amd64 x86_64": what a
// program's first log line says it runs on.
std::string system_description();

// Waits (bounded, never on the GUI thread's way) until what was queued
// before is written: for tests, and for a program about to abort.
void log_flush();

}  // namespace platform
