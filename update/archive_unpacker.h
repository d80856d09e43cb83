#pragma once
// Unpacks a whole .zip archive below one folder, or nothing counts: an entry
// that would land outside the folder, a symbolic link, a name with a NUL, an
// encrypted entry, a CRC or length mismatch, or an archive over the limits
// fails the whole archive. Names flagged UTF-8 must be valid UTF-8; the
// others are read as UTF-8 when they are valid UTF-8 with non-ASCII bytes
// (what Linux `zip` writes) and as GBK otherwise (the other platform's).

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace update {

struct UnpackLimits {
    std::uint64_t max_total_bytes = std::uint64_t{4} << 30;
    std::uint64_t max_entries = 100000;
};

enum class UnpackError {
    None,
    CannotOpen,        // not an archive, or its directory is damaged
    BadName,           // NUL inside, flagged UTF-8 but not UTF-8, or not GBK either
    UnsafePath,        // absolute, drive-qualified or with a ".." segment
    UnsupportedEntry,  // symbolic link, device, encrypted
    OverLimit,         // too many entries or too many bytes
    CorruptData,       // CRC error, length mismatch, truncated data
    WriteFailed,
};

// Permission bits (0777) of the files whose entries carry Unix attributes,
// by their path below the target ("/"-separated). An entry made elsewhere
// has none: the install then keeps the mode of the file it replaces.
using ArchiveModes = std::map<std::string, unsigned>;

struct UnpackResult {
    UnpackError error = UnpackError::None;
    std::string entry;  // the entry that failed, as far as it could be read
    ArchiveModes modes;
    bool ok() const { return error == UnpackError::None; }
};

UnpackResult unpack_archive(const std::filesystem::path& archive,
                            const std::filesystem::path& target, const UnpackLimits& limits = {});

}  // namespace update
