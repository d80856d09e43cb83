// config.ini, whatever bytes the file holds: an accepted key reads back as
// set, only the bytes of its own line change and every other key keeps its
// value; a refused write leaves the file as it was. The per-user key store
// keeps the same promises for its own file.
//
// Input: section, key, value, another section and key (each a
// FuzzedDataProvider string, "\" ends it), then the file's bytes.

#include "client/settings/config_file.h"
#include "client/settings/ini_document.h"
#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "text/charset.h"
#include "text/fold.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzzsupport::require;
using settings::IniDocument;

constexpr std::size_t kNameLimit = 200;

// The old bytes that differ from the new ones: what lies between the
// longest common prefix and the longest common suffix of the two.
std::string_view changed_part(std::string_view before, std::string_view after)
{
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return before.substr(prefix, before.size() - prefix - suffix);
}

bool same_key(std::string_view section, std::string_view key, std::string_view other_section,
              std::string_view other_key)
{
    // Names match ignoring ASCII case (never inside a wider character, so
    // this folds more than the document does and errs on the safe side).
    return text::to_lower_ascii(section) == text::to_lower_ascii(other_section) &&
           text::to_lower_ascii(key) == text::to_lower_ascii(other_key);
}

void check_document(const std::string& bytes, const std::string& section, const std::string& key,
                    const std::string& value, const std::string& other_section,
                    const std::string& other_key)
{
    IniDocument doc(bytes);
    const auto other_before = doc.value(other_section, other_key);
    if (!IniDocument::valid_name(section) || !IniDocument::valid_name(key) ||
        !IniDocument::valid_value(value))
        return;
    doc.set(section, key, value);
    require(doc.value(section, key) == value);
    require(changed_part(bytes, doc.bytes()).find('\n') == std::string_view::npos);
    if (!same_key(section, key, other_section, other_key))
        require(doc.value(other_section, other_key) == other_before);

    IniDocument again(doc.bytes());
    require(again.value(section, key) == value);
    again.set(section, key, value);
    require(again.bytes() == doc.bytes());
}

void put_file(const std::string& path, const std::string& bytes)
{
    require(platform::replace_file(path, bytes));
}

// The UTF-8 face of the file, as the client uses it.
void check_config_file(const std::string& bytes, const std::string& section, const std::string& key,
                       const std::string& value)
{
    const std::string dir = fuzzsupport::scratch_dir().string();
    settings::ConfigFile config(dir);
    put_file(config.path(), bytes);
    const bool written = config.write(section, key, value);
    const std::string after = platform::read_file(config.path()).value_or("<unreadable>");
    if (!written) {
        require(after == bytes);
        return;
    }
    if (text::gbk_to_utf8(text::utf8_to_gbk(value)) == value)
        require(config.read(section, key) == value);
}

void check_key_store(const std::string& bytes, const std::string& name,
                     const std::string& other_name, std::uint32_t number)
{
    const std::string dir = fuzzsupport::scratch_dir().string();
    const std::string path = dir + "/keys.ini";
    put_file(path, bytes);
    platform::KeyStore store(dir);
    const auto other_before = store.read(other_name);
    if (!store.write(name, number)) {
        require(platform::read_file(path) == bytes);
        return;
    }
    require(store.read(name) == number);
    if (other_name != name)
        require(store.read(other_name) == other_before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(kNameLimit);
    const std::string key = input.ConsumeRandomLengthString(kNameLimit);
    const std::string value = input.ConsumeRandomLengthString(kNameLimit);
    const std::string other_section = input.ConsumeRandomLengthString(kNameLimit);
    const std::string other_key = input.ConsumeRandomLengthString(kNameLimit);
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    check_document(bytes, section, key, value, other_section, other_key);
    check_config_file(bytes, section, key, value);
    check_key_store(bytes, key, other_key, static_cast<std::uint32_t>(value.size() * 2654435761u));
    return 0;
}
