#pragma once
// Moving a damaged history out of the way: the file, its write-ahead log
// and its shared-memory index keep their bytes under one new name
// "<file>.broken-<UTC time>[-n]". Nothing is ever deleted, and nothing that
// exists is ever replaced: a name that is taken is passed over.

#include "client/ranking/history/file_identity.h"

#include <cstdint>
#include <optional>
#include <string>

namespace history {

// The new name of the file; empty, with `error` set, when it could not be
// moved (it is then where it was).
std::string move_aside(const std::string& path, std::int64_t time_ms, std::string* error);

// Renames `from` to `to` unless `to` exists (renameat2 RENAME_NOREPLACE, or
// a hard link and an unlink where the file system lacks it). errno-style
// code, 0 on success, EEXIST when `to` is taken.
int rename_no_replace(const std::string& from, const std::string& to);

// Where a file of `path`'s folder that was moved aside went: the
// "<file>.broken-*" name that now stands for `file`; empty when none does.
std::string moved_name_of(const std::string& path, const FileIdentity& file);

}  // namespace history
