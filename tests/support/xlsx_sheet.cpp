/*
 * Reads an .xlsx file back by pulling entries out of the zip with minizip and scanning their XML
 * with regexes and plain searches. Sheet::read needs the first worksheet and the styles part,
 * takes shared strings when present, and fills in cells, styled blanks, merges and one font colour
 * per cell format. A cell's shared-string index is looked up in the list scanned here, and its
 * style number indexes font_colours, which colour_of relies on. A missing part reports a test
 * failure and returns an empty sheet.
 */
#include "support/xlsx_sheet.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <regex>

namespace testsupport {

std::optional<std::string> zip_entry(const std::string& zip_path, const std::string& name)
{
    unzFile zip = unzOpen(zip_path.c_str());
    if (!zip)
        return std::nullopt;
    std::optional<std::string> out;
    // The 1 asks minizip for a case-sensitive name match; an entry that cannot be found or opened
    // leaves out empty.
    if (unzLocateFile(zip, name.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        std::string data;
        char buffer[8192];
        int n = 0;
        // n ends at 0 on a clean end and below 0 on a read error; only a clean end with a
        // successful close, which also checks the CRC after a full read, yields the entry.
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            data.append(buffer, static_cast<std::size_t>(n));
        if (unzCloseCurrentFile(zip) == UNZ_OK && n == 0)
            out = std::move(data);
    }
    unzClose(zip);
    return out;
}

std::vector<std::string> all_matches(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> out;
    // Only group 1 of each match is taken, so `pattern` needs a capture group.
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        out.push_back((*it)[1].str());
    return out;
}

namespace {

// The texts of <si><t ...>text</t></si>, in order. Scanned rather than
// matched with std::regex, whose recursion overflows the stack on a cell of
// Excel's full 32 767 characters.
std::vector<std::string> shared_strings(const std::string& xml)
{
    std::vector<std::string> out;
    // Each search restarts one byte past the last hit, so each <si><t opening is visited once, in
    // document order.
    for (std::size_t at = xml.find("<si><t"); at != std::string::npos;
         at = xml.find("<si><t", at + 1)) {
        // Searching from at + 6 skips "<si><t" and finds the end of the <t> tag, with or without
        // attributes.
        const std::size_t open_end = xml.find('>', at + 6);  // the end of <t ...>
        if (open_end == std::string::npos)
            break;
        const std::size_t close = xml.find("</t></si>", open_end);
        if (close == std::string::npos)
            break;
        const std::string text = xml.substr(open_end + 1, close - open_end - 1);
        if (text.find('<') == std::string::npos)
            out.push_back(text);
    }
    return out;
}

}  // namespace

Sheet Sheet::read(const std::string& path)
{
    Sheet sheet;
    // Only the first worksheet is read; without a shared-strings part the list below is empty.
    const auto xml = zip_entry(path, "xl/worksheets/sheet1.xml");
    const auto strings_xml = zip_entry(path, "xl/sharedStrings.xml").value_or("");
    const auto styles_xml = zip_entry(path, "xl/styles.xml");
    if (!xml || !styles_xml) {
        ADD_FAILURE() << "not a workbook: " << path;
        return sheet;
    }
    sheet.sheet_xml = *xml;
    const std::vector<std::string> strings = shared_strings(strings_xml);
    // Group 1 is the reference, 3 the style, 4 the shared-string type and 6 the value, and the
    // attributes must come in the order r, s, t: <c r="B2" s="3" t="s"><v>0</v></c> gives
    // cells["B2"] = {strings[0], 3}, and <c r="C1" s="2"/> gives styled_blanks["C1"] = "2".
    const std::regex cell_re(
        R"re(<c r="([A-Z]+[0-9]+)"( s="([0-9]+)")?( t="s")?(/>|><v>([0-9]+)</v></c>))re");
    for (auto it = std::sregex_iterator(xml->begin(), xml->end(), cell_re);
         it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        // A cell without an s attribute gets style 0.
        const int style = m[3].matched ? std::stoi(m[3].str()) : 0;
        if (m[6].matched && m[4].matched) {
            sheet.cells[m[1].str()] = Cell{strings.at(std::stoul(m[6].str())), style};
        } else {
            sheet.styled_blanks[m[1].str()] = m[3].str();
        }
    }
    sheet.merges = all_matches(*xml, R"re(<mergeCell ref="([^"]+)"/>)re");
    // Fonts in order, then each cell format's font.
    const std::string fonts_block = all_matches(*styles_xml, "<fonts[^>]*>(.*)</fonts>").at(0);
    std::vector<std::string> font_colour;
    // A font without an rgb colour still gets an empty entry, so that font indexes stay aligned.
    for (const std::string& font : all_matches(fonts_block, "<font>(.*?)</font>")) {
        const auto rgb = all_matches(font, R"re(<color rgb="([0-9A-F]+)"/>)re");
        font_colour.push_back(rgb.empty() ? "" : rgb[0]);
    }
    const std::string xfs_block = all_matches(*styles_xml, "<cellXfs[^>]*>(.*)</cellXfs>").at(0);
    // The n-th xf of cellXfs becomes entry n, so a cell's s number indexes font_colours.
    for (const std::string& font_id : all_matches(xfs_block, R"re(<xf [^>]*fontId="([0-9]+)")re"))
        sheet.font_colours.push_back(font_colour.at(std::stoul(font_id)));
    return sheet;
}

std::string Sheet::colour_of(const std::string& ref) const
{
    const auto it = cells.find(ref);
    // A reference that holds a value uses its stored style; any other must be a styled blank, or
    // at() throws.
    const int style = it != cells.end() ? it->second.style : std::stoi(styled_blanks.at(ref));
    return font_colours.at(static_cast<std::size_t>(style));
}

}  // namespace testsupport
