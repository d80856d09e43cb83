#pragma once
// A thin owner of an SQLite connection and its prepared statements. Errors
// are values: every call reports SQLite's result code, and `message` says
// what went wrong in words.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace history {

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens (creating when `create`) the file read-write. The connection
    // waits up to `busy_ms` for another writer before it gives up.
    int open(const std::string& path, bool create, int busy_ms);
    void close();
    // Closes without touching any file by name. SQLite removes the log and
    // the shared-memory index by their names when the last connection
    // closes; once the file has been moved aside and another made in its
    // place, those names are the new file's.
    void close_leaving_files();
    bool is_open() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }

    // One or more statements without results.
    int exec(const char* sql);
    // The first column of the first row of a one-value query; `code` gets
    // SQLITE_OK when the query ran (with or without a row).
    std::optional<std::int64_t> integer(const char* sql, int* code = nullptr);

    std::string message() const;

private:
    sqlite3* m_db = nullptr;
};

class Statement {
public:
    Statement(SqliteDb& db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int prepared() const { return m_code; }
    bool ok() const { return m_stmt != nullptr; }

    // Parameters count from 1.
    void bind(int index, std::int64_t value);
    void bind(int index, std::string_view value);
    void bind(int index, std::optional<int> value);  // NULL when empty
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    void reset();

    std::int64_t column_integer(int column) const;
    std::optional<int> column_optional_int(int column) const;
    std::string column_text(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_code = 0;
};

}  // namespace history
