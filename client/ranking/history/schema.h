#pragma once
// The layout of history.sqlite, version by version. `PRAGMA user_version`
// holds the number of the last step applied; a file is brought forward one
// step at a time, so a file of any earlier version opens in a later client.
// Steps are only ever appended.

#include <cstdint>
#include <span>

namespace history {

// "VRNL" in `PRAGMA application_id`: the file is ours.
inline constexpr std::int64_t kApplicationId = 0x56524E4C;

struct SchemaStep {
    int version;      // user_version once the step is applied
    const char* sql;  // statements run inside the migration's transaction
};

std::span<const SchemaStep> schema_steps();
int latest_schema_version();

}  // namespace history
