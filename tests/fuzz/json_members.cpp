// The member reader of the account server's replies and the version
// manifest: only one whole JSON object counts, and each member's raw text is
// itself JSON that reads back to the same member.
//
// Input: the reply text.

#include "client/account/json_members.h"
#include "client/account/update_check.h"
#include "fuzz/fuzz_support.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using account::JsonMembers;
using fuzzsupport::require;

bool is_json_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void check_members(const JsonMembers& members)
{
    for (const std::string& name : members.names()) {
        const std::string raw = members.raw(name);
        require(!raw.empty());
        require(!is_json_blank(raw.front()) && !is_json_blank(raw.back()));
        if (raw.front() != '"')
            require(members.text(name) == raw);

        const JsonMembers again = JsonMembers::parse("{\"m\": " + raw + " }");
        require(again.is_object());
        require(again.raw("m") == raw);
        require(again.text("m") == members.text(name));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const JsonMembers members = JsonMembers::parse(text);
    const account::VersionManifest manifest = account::parse_manifest(text);
    require(manifest.version == members.text("version"));
    require(manifest.softurl == members.text("softurl"));

    if (!members.is_object()) {
        require(members.names().empty());
        require(members.raw("status").empty() && members.text("status").empty());
        return 0;
    }
    check_members(members);

    // Blanks around the object change nothing; anything else after it
    // spoils the whole reply, and so does wrapping it.
    const JsonMembers padded = JsonMembers::parse("\n " + text + " \r\n");
    require(padded.is_object() && padded.names() == members.names());
    require(!JsonMembers::parse(text + "}").is_object());
    require(!JsonMembers::parse(text + ",").is_object());
    require(!JsonMembers::parse("[" + text + "]").is_object());
    return 0;
}
