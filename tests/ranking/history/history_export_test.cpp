// A keyword's checks written as a workbook and read back.
#include "client/ranking/history/history_export.h"

#include "support/temp_dir.h"
#include "support/xlsx_sheet.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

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
    older.time_ms -= 24 * 3600 * 1000LL;
    older.engine = ranking::Engine::Sogou;
    older.rank_text = "查询失败";
    older.address.clear();

    const ranking::ExportResult result = history::export_history(path, {newer, older});
    ASSERT_TRUE(result.ok) << result.error;

    const testsupport::Sheet sheet = testsupport::Sheet::read(path);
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
    std::map<std::string, std::string> cells;
    for (const auto& [ref, cell] : sheet.cells)
        cells[ref] = cell.text;
    EXPECT_EQ(cells, expected);
}

TEST(HistoryExport, AFolderThatIsNotThereWritesNothing)
{
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "missing" / "h.xlsx").string();
    EXPECT_FALSE(history::export_history(path, {}).ok);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
