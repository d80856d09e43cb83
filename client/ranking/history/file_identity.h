#pragma once
// Which file a name stands for now: a connection keeps the file it opened
// after the name has been given to another (a damaged history moved aside).

#include <optional>
#include <string>
#include <sys/types.h>

namespace history {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// Nothing when there is no file by that name.
std::optional<FileIdentity> identity_of(const std::string& path);

}  // namespace history
