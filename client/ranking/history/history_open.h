#pragma once
// Opening the history file: looking at it before changing anything, then
// bringing it to the latest layout. Moving a damaged file aside is the
// store's, under the history's lock.

#include <string>

namespace history {

class SqliteDb;

enum class Verdict {
    Usable,
    Broken,    // damaged, or not a history of ours: to be moved aside
    Unusable,  // left as it is: a later version, a folder we may not write, ...
};

struct Attempt {
    Verdict verdict = Verdict::Unusable;
    std::string why;
};

// SQLITE_CORRUPT or SQLITE_NOTADB, whatever the extended code.
bool damaged(int code);
Attempt failed_with(int code, const SqliteDb& db);

// Opens `path` (creating it when missing) and judges it. A file that lost
// its marks but holds our tables exactly (a dump restored by hand) is ours.
Attempt try_open(SqliteDb& db, const std::string& path, int busy_ms);

}  // namespace history
