#pragma once
// The lock every program takes beside the history ("<file>.lock") while it
// opens the file, moves a damaged one aside or closes its connection. So the
// finding "this file is damaged" and the move that follows are one step: two
// programs never both move it, and none moves a fresh file another has
// just made in its place.
//
// The lock file itself is never removed: a program waiting on it would
// otherwise hold a lock nobody else sees.

#include <string>

namespace history {

// How long a program waits for another to finish opening or moving; and,
// when it only closes its connection, at most.
inline constexpr int kLockWaitMs = 15000;
inline constexpr int kCloseWaitMs = 2000;

class HistoryLock {
public:
    // Waits up to `wait_ms`. In a folder where the lock file cannot be made
    // (read-only) nothing can be moved either, and the lock is not held.
    explicit HistoryLock(const std::string& history_path, int wait_ms = kLockWaitMs);
    ~HistoryLock();
    HistoryLock(const HistoryLock&) = delete;
    HistoryLock& operator=(const HistoryLock&) = delete;

    bool held() const { return m_held; }
    // Another program held it for the whole wait.
    bool busy() const { return m_fd >= 0 && !m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

std::string lock_file_of(const std::string& history_path);

}  // namespace history
