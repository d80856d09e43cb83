#pragma once
// The log folder's files: their names by program and local day, and keeping
// the folder within its limits. Used by the log's writer thread.

#include "platform/log.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace platform::log_files {

// The local date of `when`, "YYYY-MM-DD".
std::string local_day(std::chrono::system_clock::time_point when);

// "<program>-<day>.log".
std::string file_name(const std::string& program, const std::string& day);

// Removes the log files of days older than `limits.days` counted back from
// `today` (every program's), then the oldest others until the folder holds
// at most `limits.bytes`. `keep` (a file name) is never removed. Files that
// are not named like a log are left alone. The bytes the logs hold after.
std::uint64_t prune(const std::string& folder, const std::string& today, const LogLimits& limits,
                    const std::string& keep);

// Opens (or makes, 0600) a log file for appending; -1 on failure.
int open_for_append(const std::string& path);

}  // namespace platform::log_files
