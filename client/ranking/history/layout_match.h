#pragma once
// Recognising the layout of a history that lost its marks: a file restored
// from `sqlite3 .dump` has our tables but neither the application id nor
// the schema version.

#include <optional>

namespace history {

class SqliteDb;

// The schema version whose tables (names, columns, keys, WITHOUT ROWID)
// the file holds exactly, nothing more and nothing less; nothing when no
// version's do. Read inside the caller's transaction.
std::optional<int> matching_layout(SqliteDb& db);

}  // namespace history
