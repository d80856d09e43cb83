#pragma once
// One updater at a time: an exclusive lock on the private folder,
// held for the life of the object. A second updater (the client restarted
// while the first one downloads) must not remove the first one's files.

#include <filesystem>
#include <optional>

namespace update {

class InstanceLock {
public:
    // Nothing when another process holds the lock or the folder cannot be opened.
    static std::optional<InstanceLock> take(const std::filesystem::path& folder);
    ~InstanceLock();
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    explicit InstanceLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

}  // namespace update
