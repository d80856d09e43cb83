/*
 * Holds an exclusive flock on a file beside the history for the lifetime of a HistoryLock,
 * retrying a non-blocking attempt every 5 ms until the wait runs out.
 */
#include "client/ranking/history/history_lock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace history {

std::string lock_file_of(const std::string& history_path)
{
    return history_path + ".lock";
}

HistoryLock::HistoryLock(const std::string& history_path, int wait_ms)
{
    // O_NOFOLLOW refuses a symbolic link at the lock path, and O_CLOEXEC keeps the descriptor out
    // of child processes.
    m_fd =
        ::open(lock_file_of(history_path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return;
    // Polled rather than blocking: a holder that hangs must not hang us.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (true) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return;
        }
        // Any error other than contention or an interrupt gives up at once, without the lock.
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

HistoryLock::~HistoryLock()
{
    if (m_fd >= 0)
        ::close(m_fd);  // releases the lock
}

}  // namespace history
