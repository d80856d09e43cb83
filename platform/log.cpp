// The log's queue and its writer thread. Callers hold the queue's lock only
// to move their line in; formatting, file changes at midnight, pruning and
// every write happen on the writer.

#include "platform/log.h"

#include "platform/log_files.h"
#include "platform/platform.h"
#include "platform/write_all.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::system_clock;

// How long an info line may wait for the writer: short enough that a log
// read after a failure holds what led to it.
constexpr auto kBatchPause = std::chrono::milliseconds(200);

struct Line {
    Clock::time_point when;
    LogLevel level;
    std::string category;
    std::string text;
};

const char* level_name(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

// "2026-12-13 06:01:02.345 info varnel.web: text", one line whatever the text holds.
void format_line(const Line& line, std::string& out)
{
    // The writer's own: the local time of the last second it formatted.
    thread_local std::time_t last_second = -1;
    thread_local char seconds[24] = "";
    const std::time_t t = Clock::to_time_t(line.when);
    if (t != last_second) {
        std::tm local{};
        ::localtime_r(&t, &local);
        std::strftime(seconds, sizeof seconds, "%Y-%m-%d %H:%M:%S", &local);
        last_second = t;
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(line.when.time_since_epoch()) % 1000;
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03d", static_cast<int>(ms.count()));
    out += seconds;
    out += millis;
    out += ' ';
    out += level_name(line.level);
    out += ' ';
    out += line.category;
    out += ": ";
    for (const char c : line.text)
        out += c == '\n' || c == '\r' ? ' ' : c;
    out += '\n';
}

// What the writer thread owns while a session is open.
struct Target {
    std::string program;
    std::string folder;  // empty: no usable folder, lines are lost
    LogLimits limits;
    std::string day;
    std::string file;  // name inside the folder
    int fd = -1;
    std::uint64_t folder_bytes = 0;
};

class Log {
public:
    static Log& instance()
    {
        // Never destroyed: threads may still log while statics go away.
        static Log* log = new Log;
        return *log;
    }

    bool accepting() const { return m_open.load(std::memory_order_relaxed); }

    void open(Target target)
    {
        std::lock_guard lock(m_mutex);
        if (m_open)
            return;
        m_capacity = target.limits.queued_lines;
        m_open = true;
        m_stopping = false;
        m_writer = std::thread([this, target = std::move(target)]() mutable { run(target); });
    }

    void close()
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_open)
                return;
            m_open = false;
            m_stopping = true;
        }
        m_wake.notify_one();
        m_writer.join();
    }

    void push(Line line)
    {
        // Lines go out in batches: the writer is woken at once only for a
        // warning or a queue half full, else it comes by itself shortly.
        bool wake = line.level >= LogLevel::Warning;
        {
            std::lock_guard lock(m_mutex);
            if (!m_open)
                return;
            if (m_queue.size() >= m_capacity) {
                m_lost.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            m_queue.push_back(std::move(line));
            ++m_queued;
            wake = wake || m_queue.size() == m_capacity / 2 + 1;
            m_hurry = m_hurry || wake;
        }
        if (wake)
            m_wake.notify_one();
    }

    void flush()
    {
        std::unique_lock lock(m_mutex);
        const std::uint64_t target = m_queued;
        m_hurry = true;
        m_wake.notify_one();
        m_done_signal.wait_for(lock, std::chrono::seconds(5),
                               [&] { return !m_open || m_written >= target; });
    }

    std::uint64_t lost() const { return m_lost.load(); }

    std::atomic<bool> echo{false};
    LogFilter filter;

private:
    void run(Target& target)
    {
        std::vector<Line> batch;
        std::string bytes;
        std::uint64_t lost_told = 0;
        while (true) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait_for(lock, kBatchPause, [this] { return m_stopping || m_hurry; });
                m_hurry = false;
                if (m_queue.empty() && m_stopping)
                    break;
                if (m_queue.empty())
                    continue;
                batch.assign(std::make_move_iterator(m_queue.begin()),
                             std::make_move_iterator(m_queue.end()));
                m_queue.clear();
            }
            bytes.clear();
            if (const std::uint64_t lost = m_lost.load(); lost != lost_told) {
                format_line({batch.front().when, LogLevel::Warning, "varnel.log",
                             std::to_string(lost - lost_told) + " log lines were lost"},
                            bytes);
                lost_told = lost;
            }
            for (const Line& line : batch)
                format_line(line, bytes);
            if (!store(target, batch.back().when, bytes))
                m_lost.fetch_add(batch.size());
            if (echo.load())
                std::fwrite(bytes.data(), 1, bytes.size(), stderr);
            {
                std::lock_guard lock(m_mutex);
                m_written += batch.size();
            }
            m_done_signal.notify_all();
            batch.clear();
        }
        if (target.fd >= 0)
            ::close(target.fd);
        m_done_signal.notify_all();
    }

    // Appends to the day's file; a new day opens a new file and prunes.
    static bool store(Target& target, Clock::time_point when, const std::string& bytes)
    {
        if (target.folder.empty())
            return false;
        const std::string day = log_files::local_day(when);
        if (day != target.day || target.fd < 0) {
            if (target.fd >= 0)
                ::close(target.fd);
            target.day = day;
            target.file = log_files::file_name(target.program, day);
            target.fd = log_files::open_for_append(target.folder + "/" + target.file);
            target.folder_bytes = log_files::prune(target.folder, day, target.limits, target.file);
        }
        if (target.fd < 0)
            return false;
        if (target.folder_bytes + bytes.size() > target.limits.bytes) {
            target.folder_bytes = log_files::prune(target.folder, day, target.limits, target.file);
            if (target.folder_bytes + bytes.size() > target.limits.bytes)
                return false;
        }
        if (!write_all(target.fd, bytes))
            return false;
        target.folder_bytes += bytes.size();
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done_signal;
    std::deque<Line> m_queue;
    std::size_t m_capacity = 0;
    std::uint64_t m_queued = 0;
    std::uint64_t m_written = 0;
    bool m_stopping = false;
    bool m_hurry = false;
    std::atomic<bool> m_open{false};
    std::atomic<std::uint64_t> m_lost{0};
    std::thread m_writer;
};

}  // namespace

std::string log_dir()
{
    return user_state_dir() + "/log";
}

LogSession::LogSession(std::string program, std::string folder, LogLimits limits)
{
    Target target;
    target.program = std::move(program);
    target.limits = limits;
    // The state folder above is made private too, as every folder of ours is.
    if (const std::string parent = folder.substr(0, folder.rfind('/')); !parent.empty())
        ensure_private_dir(parent);
    if (const PrivateDir dir = ensure_private_dir(folder); dir) {
        m_folder = dir.path;
        target.folder = dir.path;
    } else {
        m_error = dir.error;
    }
    Log::instance().open(std::move(target));
}

LogSession::~LogSession()
{
    Log::instance().close();
}

bool log_enabled(LogLevel level, std::string_view category)
{
    const Log& log = Log::instance();
    if (!log.accepting())
        return false;
    return log.filter ? log.filter(level, category) : level >= LogLevel::Info;
}

void set_log_filter(LogFilter filter)
{
    Log::instance().filter = std::move(filter);
}

void set_log_echo(bool echo)
{
    Log::instance().echo = echo;
}

void log_write(LogLevel level, std::string_view category, std::string_view text)
{
    Log& log = Log::instance();
    if (!log.accepting())
        return;
    log.push({Clock::now(), level, std::string(category), std::string(text)});
}

std::uint64_t log_lines_lost()
{
    return Log::instance().lost();
}

void log_flush()
{
    Log::instance().flush();
}

}  // namespace platform
