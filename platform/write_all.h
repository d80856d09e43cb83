#pragma once
// Writing every byte to a file descriptor, for the folder's own files.

#include <string_view>

namespace platform {

// Retries short writes and interruptions; false on any other failure.
bool write_all(int fd, std::string_view bytes);

}  // namespace platform
