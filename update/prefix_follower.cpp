/*
 * Runs a reader thread that reads a file from its first byte as far as the writer reports it
 * whole, and hands the bytes in order to a sink. The writer's calls change shared counters under
 * one mutex and wake the reader; the reader drops the lock for each read and sink call, then
 * compares pass numbers so that a rewind in between never advances the handed count. finish()
 * joins the thread.
 */
#include "update/prefix_follower.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace update {

namespace {

// Read and handed over in stretches of this size; the reader sleeps until as
// much is ready (or the end), so the writer's many small writes cost it nothing.
constexpr std::int64_t kStretch = 256 * 1024;

bool read_at(int fd, unsigned char* data, std::size_t size, std::int64_t offset)
{
    // A short read continues from the new offset; an error other than EINTR, or end of file, gives
    // false.
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

}  // namespace

PrefixFollower::PrefixFollower(int fd, Sink sink, std::function<void()> restarted)
    : m_fd(fd), m_sink(std::move(sink)), m_restarted(std::move(restarted)),
      m_thread([this] { run(); })
{
}

PrefixFollower::~PrefixFollower()
{
    stop();
    // After finish() joined, the thread is no longer joinable.
    if (m_thread.joinable())
        m_thread.join();
}

bool PrefixFollower::ready() const
{
    const std::int64_t ahead = m_whole - m_handed;
    // With 100 KiB ahead and kStretch 256 KiB, the reader sleeps unless finishing.
    return ahead >= kStretch || (m_finishing && ahead > 0);
}

void PrefixFollower::advance(std::int64_t whole)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        // A smaller report never shrinks the known prefix.
        if (whole <= m_whole)
            return;
        m_whole = whole;
        // Most small advances cost only the lock.
        wake = m_waiting && ready();
    }
    if (wake)
        m_wake.notify_one();
}

void PrefixFollower::rewind()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_pass;
        m_whole = 0;
        m_handed = 0;
    }
    m_wake.notify_one();
}

void PrefixFollower::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_progress.notify_all();
}

bool PrefixFollower::finish(std::int64_t size)
{
    std::unique_lock lock(m_mutex);
    m_whole = std::max(m_whole, size);
    m_finishing = true;
    m_wake.notify_one();
    m_progress.wait(lock, [&] { return m_stopping || m_failed || m_handed >= size; });
    const bool whole = !m_stopping && !m_failed && m_handed == size;
    // Set even on success so the reader leaves its loop and the join returns.
    m_stopping = true;
    lock.unlock();
    m_wake.notify_one();
    m_thread.join();
    return whole;
}

void PrefixFollower::run()
{
    std::vector<unsigned char> buffer(static_cast<std::size_t>(kStretch));
    std::uint64_t pass = 0;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_waiting = true;
        m_wake.wait(lock, [&] { return m_stopping || m_pass != pass || ready(); });
        m_waiting = false;
        if (m_stopping)
            return;
        // A differing pass means rewind() ran; restarted runs outside the lock.
        if (m_pass != pass) {
            pass = m_pass;
            lock.unlock();
            if (m_restarted)
                m_restarted();
            lock.lock();
            continue;
        }
        const std::int64_t from = m_handed;
        const auto size = static_cast<std::size_t>(std::min(kStretch, m_whole - from));
        lock.unlock();
        const bool read = read_at(m_fd, buffer.data(), size, from);
        lock.lock();
        if (m_pass != pass)
            continue;  // rewound while reading: those bytes may be stale
        if (!read) {
            m_failed = true;
            m_progress.notify_all();
            return;
        }
        lock.unlock();
        m_sink(buffer.data(), size);
        lock.lock();
        if (m_pass != pass)
            continue;
        // Counted only after the sink took the bytes, which finish() waits for.
        m_handed = from + static_cast<std::int64_t>(size);
        if (m_finishing)
            m_progress.notify_all();
    }
}

}  // namespace update
