/*
 * Reads and writes single keys of config.ini by loading the whole file on every call and editing
 * it with IniDocument. Names and values are UTF-8 for callers and are converted to GBK bytes on
 * disk. write replaces the whole file with the edited bytes, and nothing except the path is kept
 * between calls. access() judges whether the file's settings may be used at all.
 */
#include "client/settings/config_file.h"

#include "client/settings/ini_document.h"
#include "platform/platform.h"
#include "text/charset.h"

#include <filesystem>

namespace settings {

ConfigFile::ConfigFile(std::string run_dir) : m_path(std::move(run_dir) + "/config.ini") {}

std::string ConfigFile::read(const std::string& section, const std::string& key) const
{
    const std::optional<std::string> bytes = platform::read_file(m_path);
    // A missing file and an unreadable one both read as empty.
    if (!bytes)
        return {};
    const IniDocument doc(*bytes);
    const std::optional<std::string> value =
        doc.value(text::utf8_to_gbk(section), text::utf8_to_gbk(key));
    if (!value)
        return {};
    return text::gbk_to_utf8(*value);
}

bool ConfigFile::write(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string gbk_section = text::utf8_to_gbk(section);
    const std::string gbk_key = text::utf8_to_gbk(key);
    const std::string gbk_value = text::utf8_to_gbk(value);
    // Line breaks or NULs would split the line and could plant other keys.
    if (!IniDocument::valid_name(gbk_section) || !IniDocument::valid_name(gbk_key) ||
        !IniDocument::valid_value(gbk_value))
        return false;
    std::optional<std::string> bytes = platform::read_file(m_path);
    if (!bytes) {
        std::error_code ec;
        // An error while checking is treated as "there", so a file whose state cannot be learned
        // is never overwritten.
        if (std::filesystem::exists(m_path, ec) || ec)
            return false;  // there but unreadable: do not overwrite it
        // An absent file starts as an empty document; set() then adds the section header and the
        // key.
        bytes.emplace();
    }
    IniDocument doc(std::move(*bytes));
    doc.set(gbk_section, gbk_key, gbk_value);
    return platform::replace_file(m_path, doc.bytes());
}

void ConfigFile::remove()
{
    std::error_code ec;
    // symlink_status judges the link itself, so a link is deleted but a real folder at the path is
    // left alone.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(m_path, ec)))
        std::filesystem::remove(m_path, ec);
}

ConfigFile::Access ConfigFile::access() const
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(m_path, ec);
    // Only a definite not_found counts as Absent. Any other status error falls through to
    // Unreadable.
    if (status.type() == std::filesystem::file_type::not_found)
        return Access::Absent;
    if (ec || !platform::read_file(m_path))
        return Access::Unreadable;
    // Writability is checked last, only for a file that could be read.
    return platform::can_replace_file(m_path) ? Access::Usable : Access::Unwritable;
}

}  // namespace settings
