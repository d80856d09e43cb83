#include "client/ranking/history/layout_match.h"

#include "client/ranking/history/schema.h"
#include "client/ranking/history/sqlite_db.h"

#include <sqlite3.h>

#include <string>

namespace history {

namespace {

// Every table and index of the main schema as one text: names, whether a
// table has a rowid, its columns with their types, constraints, defaults
// and key positions, each index's definition.
std::optional<std::string> layout_of(SqliteDb& db)
{
    std::string out;
    // Ordering by name makes two files with the same tables give the same text whatever order they
    // were created in; SQLite's own `sqlite_` tables are left out.
    Statement tables(db, "SELECT name, wr FROM pragma_table_list WHERE schema = 'main' AND type = "
                         "'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    int code;
    while ((code = tables.step()) == SQLITE_ROW) {
        const std::string name = tables.column_text(0);
        out += "table " + name + (tables.column_integer(1) ? " without rowid\n" : "\n");
        // `notnull` is quoted because it is a keyword; `quote(dflt_value)` keeps a default of ''
        // apart from no default, which `column_text` would render as empty for both.
        Statement columns(db, "SELECT name, type, \"notnull\", quote(dflt_value), pk FROM "
                              "pragma_table_info(?) ORDER BY cid");
        columns.bind(1, std::string_view(name));
        int column_code;
        while ((column_code = columns.step()) == SQLITE_ROW) {
            out += "  " + columns.column_text(0) + " " + columns.column_text(1) + " " +
                   columns.column_text(2) + " " + columns.column_text(3) + " " +
                   columns.column_text(4) + "\n";
        }
        // A failed column read gives no layout at all rather than a partial text.
        if (column_code != SQLITE_DONE)
            return std::nullopt;
    }
    if (code != SQLITE_DONE)
        return std::nullopt;
    // Automatic indexes have NULL sql; coalesce renders them with an empty definition.
    Statement indexes(db, "SELECT name, tbl_name, coalesce(sql, '') FROM sqlite_schema WHERE type "
                          "= 'index' ORDER BY name");
    while ((code = indexes.step()) == SQLITE_ROW)
        out += "index " + indexes.column_text(0) + " on " + indexes.column_text(1) + " " +
               indexes.column_text(2) + "\n";
    if (code != SQLITE_DONE)
        return std::nullopt;
    return out;
}

// The layout a fresh file has at `version`.
std::optional<std::string> layout_at(int version)
{
    SqliteDb memory;
    if (memory.open(":memory:", true, 0) != SQLITE_OK)
        return std::nullopt;
    for (const SchemaStep& step : schema_steps()) {
        // Steps ascend by version, so the first one past `version` ends the replay; for version 1
        // only step 1 runs.
        if (step.version > version)
            break;
        if (memory.exec(step.sql) != SQLITE_OK)
            return std::nullopt;
    }
    return layout_of(memory);
}

}  // namespace

std::optional<int> matching_layout(SqliteDb& db)
{
    const std::optional<std::string> found = layout_of(db);
    if (!found)
        return std::nullopt;
    // Each version tried costs one fresh in-memory build. A file with extra or missing tables,
    // columns or indexes matches no version and gives nothing.
    for (int version = latest_schema_version(); version >= 1; --version) {
        if (layout_at(version) == found)
            return version;
    }
    return std::nullopt;
}

}  // namespace history
