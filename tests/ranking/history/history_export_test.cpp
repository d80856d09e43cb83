// A keyword's checks written as a workbook and read back.
#include "client/ranking/history/history_export.h"

#include "support/temp_dir.h"
#include "support/xlsx_sheet.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Rows follow the given order, newest first here, not time order; the older check's empty address
// leaves no E3 cell at all.
TEST(HistoryExport, TitlesThenOneRowPerCheckInTheOrderGiven)
{
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "走势.xlsx").string();
    history::Check newer;
    newer.time_ms = 1715480100000;
    newer.keyword = "0571 园林";
    newer.engine = ranking::Engine::So360;
    newer.rank_text = "第2页第4个";
    newer.address = "http://www.qinghe.cn/product/";
    history::Check older = newer;
    // One day earlier: 24 × 3600 × 1000 = 86,400,000 ms, computed as long long.
    older.time_ms -= 24 * 3600 * 1000LL;
    older.engine = ranking::Engine::Sogou;
    older.rank_text = "查询失败";
    older.address.clear();

    const ranking::ExportResult result = history::export_history(path, {newer, older});
    ASSERT_TRUE(result.ok) << result.error;

    const testsupport::Sheet sheet = testsupport::Sheet::read(path);
    // Times are compared through local_time_text so the test holds in any time zone, and engines
    // appear under their shown names.
    const std::map<std::string, std::string> expected = {
        {"A1", "关键词"},
        {"B1", "时间"},
        {"C1", "引擎"},
        {"D1", "排名"},
        {"E1", "匹配地址"},
        {"A2", "0571 园林"},
        {"B2", history::local_time_text(newer.time_ms)},
        {"C2", "360"},
        {"D2", "第2页第4个"},
        {"E2", "http://www.qinghe.cn/product/"},
        {"A3", "0571 园林"},
        {"B3", history::local_time_text(older.time_ms)},
        {"C3", "搜狗"},
        {"D3", "查询失败"},
    };
    // Only the text of each cell is compared; anything else the sheet holds is ignored.
    std::map<std::string, std::string> cells;
    for (const auto& [ref, cell] : sheet.cells)
        cells[ref] = cell.text;
    EXPECT_EQ(cells, expected);
}

TEST(HistoryExport, AFolderThatIsNotThereWritesNothing)
{
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "missing" / "h.xlsx").string();
    // The export fails without making the missing folder or the file.
    EXPECT_FALSE(history::export_history(path, {}).ok);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

namespace {

TEST(HistoryExport, CompetitorsFollowTheSitesChecksWithTheirSiteInOneMoreColumn)
{
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "走势.xlsx").string();
    history::Check own;
    own.time_ms = 1715480100000;
    own.keyword = "园林绿化";
    own.engine = ranking::Engine::Baidu;
    own.rank_text = "第5个";
    history::Check rival = own;
    rival.rank_text = "第2个";
    rival.competitor = "http://www.rival.cn";
    history::Check unseen = rival;
    unseen.engine = ranking::Engine::So360;
    // A not-seen competitor result keeps its "-" text in the sheet.
    unseen.rank_text = "-";

    // Competitor checks go as a second list and are written after every own check, each with its
    // site in column F under the F1 title; own rows leave F empty.
    ASSERT_TRUE(history::export_history(path, {own}, {rival, unseen}).ok);
    const testsupport::Sheet sheet = testsupport::Sheet::read(path);
    std::map<std::string, std::string> cells;
    for (const auto& [ref, cell] : sheet.cells)
        if (ref[0] != 'B')  // the local time, as above
            cells[ref] = cell.text;
    const std::map<std::string, std::string> expected = {
        {"A1", "关键词"},   {"C1", "引擎"},     {"D1", "排名"},  {"E1", "匹配地址"},
        {"F1", "竞争对手"}, {"A2", "园林绿化"}, {"C2", "百度"},  {"D2", "第5个"},
        {"A3", "园林绿化"}, {"C3", "百度"},     {"D3", "第2个"}, {"F3", "http://www.rival.cn"},
        {"A4", "园林绿化"}, {"C4", "360"},      {"D4", "-"},     {"F4", "http://www.rival.cn"},
    };
    EXPECT_EQ(cells, expected);
}

}  // namespace
