// What varnel-rank prints: the table, the JSON, the workbook rows, the exit
// status.
#include "client/cli/progress.h"
#include "client/cli/rank_report.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <string>

namespace {

using ranking::Engine;

// Two rows: the first has both engines, the second only Baidu, so 360 has no look-up for it even
// though it is among the report's engines.
cli::RankReport sample()
{
    cli::RankReport report;
    report.user = "qinghe";
    report.site = "http://www.qinghe.cn";
    // The JSON writes the start time from these milliseconds in UTC, ending in Z.
    report.started_ms = 1715480100000;
    report.engines = {Engine::Baidu, Engine::So360};
    report.rows = {
        {1,
         "园林绿化",
         {{Engine::Baidu, {"第7个", "www.qinghe.cn/a"}},
          {Engine::So360, {"第2页第4个", "http://x/\"q\""}}}},
        {2, "abc", {{Engine::Baidu, {"100名以外", ""}}}},
    };
    return report;
}

TEST(RankReport, TableColumnsLineUpWithWideCharacters)
{
    // Each column is padded to its widest cell plus two spaces, and a Chinese character counts as
    // two columns: 园林绿化 is 8 wide, so the keyword column is 10 and 关键词 (6) gets four spaces. The
    // last column is not padded, so the second row ends with the Baidu column's two spaces and an
    // empty 360 cell.
    const std::string expected = "序号  关键词    百度       360\n"
                                 "1     园林绿化  第7个      第2页第4个\n"
                                 "2     abc       100名以外  \n";
    EXPECT_EQ(cli::report_table(sample()), expected);
    // 园 and 林 count 2 each, a and b 1 each: 2+2+1+1 = 6.
    EXPECT_EQ(cli::display_width("园林ab"), 6u);
    EXPECT_EQ(cli::display_width("第2页"), 5u);
}

TEST(RankReport, JsonCarriesStatePositionAndAddress)
{
    const std::string json = cli::report_json(sample());
    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    ASSERT_EQ(parser.parse(json).get(doc), simdjson::SUCCESS) << json;
    EXPECT_EQ(std::string_view(doc["user"]), "qinghe");
    EXPECT_EQ(std::string_view(doc["started"]), "2024-05-12T02:15:00Z");
    EXPECT_FALSE(bool(doc["interrupted"]));
    simdjson::dom::array results = doc["results"];
    ASSERT_EQ(results.size(), 2u);
    simdjson::dom::element first = results.at(0);
    EXPECT_EQ(int64_t(first["number"]), 1);
    EXPECT_EQ(std::string_view(first["360"]["rank"]), "第2页第4个");
    // 第2页第4个 gives position 14, which fits ten results a page: (2 − 1) × 10 + 4.
    EXPECT_EQ(int64_t(first["360"]["position"]), 14);
    EXPECT_EQ(std::string_view(first["360"]["address"]), "http://x/\"q\"");
    EXPECT_EQ(std::string_view(first["baidu"]["state"]), "ranked");
    simdjson::dom::element second = results.at(1);
    // A row outside the top 100 gets its own state and a null position; an engine with no look-up
    // for the row has no field at all.
    EXPECT_EQ(std::string_view(second["baidu"]["state"]), "not_in_top_100");
    EXPECT_TRUE(second["baidu"]["position"].is_null());
    EXPECT_EQ(second["360"].error(), simdjson::NO_SUCH_FIELD);
}

// Whatever bytes a keyword or an address holds, the JSON is valid UTF-8 and
// reads back as the text with each byte that is not UTF-8 replaced.
TEST(RankReport, JsonStringsAreValidUtf8WhateverTheBytes)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string read_back;
    } const cases[] = {
        {"plain", "abc", "abc"},
        {"Chinese", "园林绿化", "园林绿化"},
        {"beyond the first plane", "\xF0\x9F\x8C\xB3", "\xF0\x9F\x8C\xB3"},
        {"quotes and controls", "a\"b\\c\n\x01", "a\"b\\c\n\x01"},
        {"a stray byte",
         "a\xFF"
         "b",
         "a\uFFFDb"},
        {"cut short", "\xE5\x9B", "\uFFFD\uFFFD"},
        // 园林 typed on a GBK terminal and passed on as it came.
        {"GBK bytes", "\xD4\xB0\xC1\xD6", "\u0530\uFFFD\uFFFD"},
        {"an encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cli::RankReport report = sample();
        // The same bytes go into the keyword and the Baidu address. A byte that starts no valid
        // UTF-8 sequence becomes one U+FFFD each: the cut-short pair gives two and the encoded
        // surrogate three, while in the GBK bytes the first two form a valid sequence and are
        // kept.
        report.rows[0].keyword = c.bytes;
        report.rows[0].lookups[Engine::Baidu].address = c.bytes;
        const std::string json = cli::report_json(report);
        simdjson::dom::parser parser;
        simdjson::dom::element doc;
        ASSERT_EQ(parser.parse(json).get(doc), simdjson::SUCCESS) << json;
        simdjson::dom::element first = doc["results"].at(0);
        EXPECT_EQ(std::string_view(first["keyword"]), c.read_back);
        EXPECT_EQ(std::string_view(first["baidu"]["address"]), c.read_back);
    }
}

TEST(RankReport, WorkbookRowsHaveTheResultsExportsColumns)
{
    const std::vector<ranking::ExportRow> rows = cli::report_workbook_rows(sample());
    ASSERT_EQ(rows.size(), 2u);
    // After the keyword come the Baidu and 360 columns, then three columns of "-"; an engine in
    // the report with no look-up for the row gives an empty cell, not "-".
    EXPECT_EQ(rows[0], (ranking::ExportRow{"园林绿化", "第7个", "第2页第4个", "-", "-", "-"}));
    EXPECT_EQ(rows[1], (ranking::ExportRow{"abc", "100名以外", "", "-", "-", "-"}));
}

TEST(RankReport, ExitStatusSaysHowTheRunWent)
{
    cli::RankReport report = sample();
    EXPECT_EQ(cli::report_exit_code(report), cli::ExitCode::Done);
    report.rows[1].lookups[Engine::So360] = {"查询失败", ""};
    // One failed look-up anywhere makes the run Incomplete.
    EXPECT_EQ(cli::report_exit_code(report), cli::ExitCode::Incomplete);
    report.interrupted = true;
    // An interrupted run is Stopped even with a failed look-up present.
    EXPECT_EQ(cli::report_exit_code(report), cli::ExitCode::Stopped);
}

TEST(Progress, LineShowsKeywordEngineTimeAndEstimate)
{
    cli::ProgressState state;
    state.keyword_number = 2;
    state.keyword_count = 6;
    state.keyword = "绿化工程";
    state.engines = {Engine::Baidu, Engine::So360};
    state.lookups_total = 18;
    // With no look-up done yet, no estimate is shown.
    EXPECT_EQ(cli::progress_line(state, 4000), "[2/6] 绿化工程 · 百度, 360 · 0:04 elapsed");
    state.engines = {Engine::So360};
    state.lookups_done = 4;
    // Four look-ups took 12 s, 3 s each, so the 14 left of 18 take 42 s, shown as 0:42.
    EXPECT_EQ(cli::progress_line(state, 12000),
              "[2/6] 绿化工程 · 360 · 0:12 elapsed · about 0:42 left");
    state.engines.clear();
    // With no engine in progress, the engine part and its separator are left out.
    EXPECT_EQ(cli::progress_line(state, 12000), "[2/6] 绿化工程 · 0:12 elapsed · about 0:42 left");
    // 3723000 ms is 3723 s: 1 hour, 2 minutes, 3 seconds.
    EXPECT_EQ(cli::duration_text(3723000), "1:02:03");
}

}  // namespace
