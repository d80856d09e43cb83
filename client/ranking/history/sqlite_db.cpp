/*
 * Wraps the SQLite C API so each call returns a result code. `SqliteDb` owns one connection,
 * opened with extended result codes and a busy timeout. `Statement` prepares against that
 * connection's handle, then binds, steps and reads columns. A `Statement` made on a closed
 * `SqliteDb` records `SQLITE_MISUSE`, and its `step` reports the same.
 */
#include "client/ranking/history/sqlite_db.h"

#include <sqlite3.h>

namespace history {

SqliteDb::~SqliteDb()
{
    close();
}

int SqliteDb::open(const std::string& path, bool create, int busy_ms)
{
    // Reopening drops any earlier connection first, so one `SqliteDb` never holds two.
    close();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    const int code = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        // A failed open still hands back a connection that must be closed.
        close();
        return code;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busy_ms);
    return SQLITE_OK;
}

void SqliteDb::close()
{
    if (m_db) {
        // `close_v2` defers the real close until statements still open are finalized, so closing
        // while `Statement`s live does not fail.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqliteDb::close_leaving_files()
{
    if (!m_db)
        return;
    int keep = 1;
    // Asks SQLite to leave the write-ahead log in place on close rather than remove it by name.
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    close();
}

int SqliteDb::exec(const char* sql)
{
    if (!m_db)
        return SQLITE_MISUSE;
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

std::optional<std::int64_t> SqliteDb::integer(const char* sql, int* code)
{
    Statement statement(*this, sql);
    // A failed prepare reports its own code instead of stepping a null statement.
    int result = statement.ok() ? statement.step() : statement.prepared();
    std::optional<std::int64_t> value;
    if (result == SQLITE_ROW) {
        value = statement.column_integer(0);
        result = SQLITE_OK;
    }
    // A query that ran but returned no row yields `SQLITE_OK` with an empty value; error codes
    // pass through unchanged.
    if (code)
        *code = result == SQLITE_DONE ? SQLITE_OK : result;
    return value;
}

std::string SqliteDb::message() const
{
    return m_db ? sqlite3_errmsg(m_db) : "no database";
}

Statement::Statement(SqliteDb& db, std::string_view sql)
{
    if (!db.handle()) {
        m_code = SQLITE_MISUSE;
        return;
    }
    // The length is passed, so the view need not be null-terminated.
    m_code =
        sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    if (m_code != SQLITE_OK) {
        // On failure `m_stmt` is left null, which `ok()` reports and `step()` turns into
        // `SQLITE_MISUSE`.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(m_stmt, index, value);
}

void Statement::bind(int index, std::string_view value)
{
    // `SQLITE_TRANSIENT` makes SQLite copy the text, so the view may go out of scope before
    // `step()`.
    sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
}

void Statement::bind(int index, std::optional<int> value)
{
    if (value)
        sqlite3_bind_int(m_stmt, index, *value);
    else
        sqlite3_bind_null(m_stmt, index);
}

int Statement::step()
{
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE;
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // Because bindings are cleared, a reused statement must be bound again; parameters left
    // unbound run as NULL.
    sqlite3_clear_bindings(m_stmt);
}

std::int64_t Statement::column_integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

std::optional<int> Statement::column_optional_int(int column) const
{
    if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int(m_stmt, column);
}

std::string Statement::column_text(int column) const
{
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    // The byte count is taken after `sqlite3_column_text` so it counts the text form; the explicit
    // length keeps embedded zero bytes. A NULL column gives an empty string.
    const int size = sqlite3_column_bytes(m_stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                : std::string();
}

}  // namespace history
