// The exported workbook, unpacked and read back from its sheet XML.
#include "client/ranking/results_export.h"

#include "support/temp_dir.h"
#include "support/xlsx_sheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

using testsupport::Sheet;

// The titles expected in row 2, indexed like kColumns, which gives each index its column letter.
const char* const kTitles[] = {"关键词", "百度排名", "360排名", "谷歌排名", "搜狗排名", "必应排名"};
const char* const kColumns = "ABCDEF";

// Checks the head every export writes, rows included or not: the note merged across A1:F1, red
// (ARGB FFFF0000) in each of A1 to F1, and row 1 at a custom height of 25. The titles sit in row 2
// with no colour of their own. The ASSERTs stop the helper before .at() would throw on a missing
// cell.
void expect_head(const Sheet& sheet)
{
    ASSERT_EQ(sheet.merges, std::vector<std::string>{"A1:F1"});
    ASSERT_TRUE(sheet.cells.count("A1"));
    EXPECT_EQ(sheet.cells.at("A1").text, "此内容仅为您选择的引擎搜索结果，其他末选择皆为’-‘显示");
    for (const char* ref : {"A1", "B1", "C1", "D1", "E1", "F1"}) {
        SCOPED_TRACE(ref);
        EXPECT_EQ(sheet.colour_of(ref), "FFFF0000");
    }
    // The pattern lets other attributes stand between r="1" and ht="25".
    EXPECT_TRUE(std::regex_search(sheet.sheet_xml,
                                  std::regex(R"re(<row r="1"[^>]* ht="25" customHeight="1")re")));
    for (int col = 0; col < 6; ++col) {
        const std::string ref = std::string(1, kColumns[col]) + "2";
        SCOPED_TRACE(ref);
        ASSERT_TRUE(sheet.cells.count(ref));
        EXPECT_EQ(sheet.cells.at(ref).text, kTitles[col]);
        EXPECT_EQ(sheet.colour_of(ref), "");  // titles keep the default colour
    }
}

TEST(ResultsExport, EmptyListGivesNoteAndTitlesWithDefaultWidths)
{
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "空.xlsx").string();
    const ranking::ExportResult result = ranking::export_results(path, {});
    ASSERT_TRUE(result.ok) << result.error;

    const Sheet sheet = Sheet::read(path);
    expect_head(sheet);
    // With no <cols> element the columns keep their default widths, and no row 3 is written.
    EXPECT_EQ(sheet.cells.size(), 7u);  // the note and six titles, nothing else
    EXPECT_EQ(sheet.sheet_xml.find("<cols>"), std::string::npos);
    EXPECT_EQ(sheet.sheet_xml.find("<row r=\"3\""), std::string::npos);
}

TEST(ResultsExport, TwoRowsFillA3ToF4AndWidenTheColumns)
{
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "results.xlsx").string();
    const std::vector<ranking::ExportRow> rows = {
        {"水泵", "第7个", "第3页第4个", "-", "第1个", "-"},
        {"0571 阀门", "查询失败", "100名以外", "-", "-", "-"},
    };
    ASSERT_TRUE(ranking::export_results(path, rows).ok);

    const Sheet sheet = Sheet::read(path);
    expect_head(sheet);
    // The seven head cells plus six cells for each of the two rows.
    EXPECT_EQ(sheet.cells.size(), 7u + 12u);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int col = 0; col < 6; ++col) {
            // Data row r lands on sheet row r + 3 because rows 1 and 2 are the head: r = 0 fills
            // A3 to F3 and r = 1 fills A4 to F4.
            const std::string ref = std::string(1, kColumns[col]) + std::to_string(r + 3);
            SCOPED_TRACE(ref);
            ASSERT_TRUE(sheet.cells.count(ref));
            EXPECT_EQ(sheet.cells.at(ref).text, rows[r][static_cast<std::size_t>(col)]);
        }
    }
    // Width 20 as a spreadsheet stores it (with its cell padding), for A to F only.
    EXPECT_NE(sheet.sheet_xml.find(
                  R"(<cols><col min="1" max="6" width="20.7109375" customWidth="1"/></cols>)"),
              std::string::npos);
}

TEST(ResultsExport, FailedWriteReportsAndLeavesNothing)
{
    testsupport::TempDir dir;
    // The parent folder does not exist, so the write fails with an error text and creates no file.
    const std::string missing_folder = (dir.path() / "no-such-folder" / "r.xlsx").string();
    const ranking::ExportResult result = ranking::export_results(missing_folder, {});
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(std::filesystem::exists(missing_folder));

    // A target that cannot be replaced keeps its old content and no scratch file stays.
    const std::filesystem::path blocked = dir.path() / "blocked.xlsx";
    // The target is a directory holding a file, so no workbook file can take its place.
    std::filesystem::create_directory(blocked);
    std::ofstream(blocked / "keep") << "x";
    EXPECT_FALSE(ranking::export_results(blocked.string(), {}).ok);
    EXPECT_TRUE(std::filesystem::exists(blocked / "keep"));
    // Only blocked.xlsx may remain in the temporary folder. A second entry would be a scratch file
    // left by the failed export.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(ResultsExport, ReplacesAnExistingFileWhole)
{
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "r.xlsx").string();
    // Content that is not a workbook; reading the sheet back afterwards shows the file was
    // replaced whole.
    std::ofstream(path) << "old";
    ASSERT_TRUE(ranking::export_results(path, {{"k", "-", "-", "-", "-", "-"}}).ok);
    EXPECT_EQ(Sheet::read(path).cells.at("A3").text, "k");
}

// UTF-16 units of a UTF-8 text, as Excel counts a cell's characters.
std::size_t utf16_units(const std::string& text)
{
    // Each byte that is not a UTF-8 continuation byte (10xxxxxx) starts a character. A lead byte
    // of 0xF0 or more starts a four-byte character, which takes a surrogate pair, so it counts 2.
    // "园" (three bytes) counts 1.
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A cell longer than Excel holds (32 767 UTF-16 units) no longer sinks the
// whole export: it is cut after its last whole character, "…" at its end,
// and the result says how many were cut.
TEST(ResultsExport, CellsLongerThanExcelHoldsAreCutAndCounted)
{
    // The cut keeps as many whole characters as fit in 32 766 units, then adds "…", which takes
    // one unit. With 32 768 a's, 32 766 are kept plus "…", which makes 32 767 units. In the last
    // case "a" plus 16 384 pairs is 32 769 units. Keeping "a" and 16 382 pairs gives 32 765 units,
    // and the ellipsis brings it to 32 766. One more pair would need 32 768 units, so the text
    // ends one unit short rather than split a pair.
    const std::string ellipsis = "…";
    struct Case {
        const char* name;
        std::string keyword;
        std::string kept;  // the cell read back
        int cut;
    } const cases[] = {
        {"exactly the limit", std::string(32767, 'a'), std::string(32767, 'a'), 0},
        {"one more", std::string(32768, 'a'), std::string(32766, 'a') + ellipsis, 1},
        {"Chinese, one unit each", repeated("园", 32768), repeated("园", 32766) + ellipsis, 1},
        // Two units each: 16 384 of them are 32 768 units.
        {"beyond the first plane", repeated("\xF0\x9F\x8C\xB3", 16384),
         repeated("\xF0\x9F\x8C\xB3", 16383) + ellipsis, 1},
        {"a pair never split", "a" + repeated("\xF0\x9F\x8C\xB3", 16384),
         "a" + repeated("\xF0\x9F\x8C\xB3", 16382) + ellipsis, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string path = (dir.path() / "r.xlsx").string();
        const std::vector<ranking::ExportRow> rows = {
            {c.keyword, "第7个", "-", "-", c.keyword, "-"},
            {"水泵", "第1个", "-", "-", "-", "-"},
        };
        const ranking::ExportResult result = ranking::export_results(path, rows);
        ASSERT_TRUE(result.ok) << result.error;
        // The long keyword fills two cells of the first row (A3 and E3), so the count is twice the
        // per-case cut. The second row's short cells are never cut.
        EXPECT_EQ(result.cut_cells, 2 * c.cut);
        const Sheet sheet = Sheet::read(path);
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing two texts of about 32
        // 000 characters each.
        EXPECT_TRUE(sheet.cells.at("A3").text == c.kept);
        EXPECT_TRUE(sheet.cells.at("E3").text == c.kept);
        EXPECT_LE(utf16_units(sheet.cells.at("A3").text), 32767u);
        EXPECT_EQ(sheet.cells.at("B3").text, "第7个");
        EXPECT_EQ(sheet.cells.at("A4").text, "水泵");
    }
}

// A name without an extension gets .xlsx. Names ending in .xlsx or .xls are kept as they are, and
// an empty name stays empty.
TEST(ResultsExport, WorkbookNameGetsTheDefaultExtension)
{
    EXPECT_EQ(ranking::workbook_file_name("/tmp/排名"), "/tmp/排名.xlsx");
    EXPECT_EQ(ranking::workbook_file_name("/tmp/r.xlsx"), "/tmp/r.xlsx");
    EXPECT_EQ(ranking::workbook_file_name("/tmp/r.xls"), "/tmp/r.xls");
    EXPECT_EQ(ranking::workbook_file_name(""), "");
}

}  // namespace
