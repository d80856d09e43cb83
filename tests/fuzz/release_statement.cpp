// The release statement parser: whatever it takes has exactly one form (what
// is read is written back byte for byte), stays within its limits, and the
// signature covers everything but the signature line.
//
// Input: the bytes of a .sig file.

#include "update/release_statement.h"
#include "fuzz/fuzz_support.h"

#include <cstdint>
#include <string_view>

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const update::StatementFile parsed = update::parse_statement_file(file);
    if (!parsed.statement) {
        require(!parsed.error.empty());
        return 0;
    }
    const update::ReleaseStatement& statement = *parsed.statement;
    require(size <= update::kStatementFileMax);
    require(update::usable_file_name(statement.file_name));
    require(statement.size >= 1 && statement.size <= update::kMaxPackageSize);
    require(statement.release >= 1 && statement.release <= update::kMaxRelease);
    require(static_cast<std::int64_t>(statement.pieces.size()) ==
            update::piece_count(statement.size));
    const std::string text = update::statement_text(statement);
    require(text == parsed.signed_text);
    require(update::statement_file_text(text, parsed.signature) == file);
    return 0;
}
