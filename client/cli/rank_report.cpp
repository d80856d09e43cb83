/*
 * Turns a finished RankReport into what varnel-rank outputs: an aligned text table, a JSON
 * document, rows for the workbook, and the exit status. Table cells and JSON ranks are the
 * look-ups' rank texts. A look-up that is missing becomes an empty cell. JSON also gives each rank
 * a state and position, read with read_rank, and then lists the competitors and alerts.
 */
#include "client/cli/rank_report.h"

#include "client/ranking/history/check.h"
#include "client/ranking/rank_reading.h"
#include "client/ranking/rank_text.h"
#include "text/json_quote.h"

#include <algorithm>

namespace cli {

namespace {

// East Asian wide and full-width characters take two columns.
bool wide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

const char* state_name(ranking::RankState state)
{
    switch (state) {
    case ranking::RankState::Ranked: return "ranked";
    case ranking::RankState::NotInTop100: return "not_in_top_100";
    case ranking::RankState::Failed: return "failed";
    case ranking::RankState::NotSeen: return "not_seen";
    // NotQueried, like any value not listed here, falls through to "not_queried".
    case ranking::RankState::NotQueried: break;
    }
    return "not_queried";
}

std::string cell(const KeywordResult& row, ranking::Engine engine)
{
    const auto it = row.lookups.find(engine);
    // No entry means the look-up for that engine did not finish, so the cell is empty.
    return it == row.lookups.end() ? std::string() : it->second.rank;
}

// JSON is UTF-8: a byte that is not part of a character of it is written as
// the replacement character, never passed on.
std::string quoted(std::string_view bytes)
{
    return text::json_quote(bytes, {.replace_invalid_utf8 = true});
}

// [{"site":…,"baidu":…,"360":…,"sogou":…}], each engine whose look-up
// finished.
std::string competitors_json(const RankReport& report, const KeywordResult& row)
{
    std::string out = "[";
    for (std::size_t i = 0; i < report.competitors.size(); ++i) {
        out += (i ? "," : "") + std::string("{\"site\":") + quoted(report.competitors[i]);
        for (const auto& [engine, result] : row.lookups)
            if (i < result.competitors.size())
                out += "," + quoted(ranking::engine_key(engine)) + ":" +
                       quoted(result.competitors[i].rank);
        out += "}";
    }
    return out + "]";
}

std::string alerts_json(const std::vector<history::AlertEvent>& alerts)
{
    std::string out = "[";
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        const history::AlertEvent& a = alerts[i];
        out += i ? ",\n" : "\n";
        out += "{\"keyword\":" + quoted(a.keyword) +
               ",\"engine\":" + quoted(ranking::engine_key(a.engine)) +
               ",\"kind\":" + quoted(history::alert_kind_key(a.kind));
        // The "competitor" key is written only for alerts that name a competitor.
        if (!a.competitor.empty())
            out += ",\"competitor\":" + quoted(a.competitor);
        out += ",\"from\":" + quoted(a.from) + ",\"to\":" + quoted(a.to) + "}";
    }
    // An empty list gives "[]". Otherwise each alert sits on its own line between "[" and "]".
    return out + (alerts.empty() ? "]" : "\n]");
}

}  // namespace

std::size_t display_width(std::string_view utf8)
{
    std::size_t width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The byte count of a character is taken from its leading byte. A stray continuation byte
        // or an invalid byte counts as one byte and one column.
        std::size_t length = b < 0x80           ? 1
                             : (b >> 5) == 0x6  ? 2
                             : (b >> 4) == 0xE  ? 3
                             : (b >> 3) == 0x1E ? 4
                                                : 1;
        // A sequence cut off at the end of the text is measured one byte at a time.
        if (i + length > utf8.size())
            length = 1;
        // The mask keeps the payload bits of the leading byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For example, "关" (E5 85 B3) decodes to U+5173, so it is wide and takes 2
        // columns.
        char32_t c = length == 1 ? b : b & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        width += wide(c) ? 2 : 1;
        i += length;
    }
    return width;
}

ExitCode report_exit_code(const RankReport& report)
{
    // A stopped run reports Stopped even if some look-ups failed.
    if (report.interrupted)
        return ExitCode::Stopped;
    for (const KeywordResult& row : report.rows)
        for (const auto& [engine, result] : row.lookups)
            if (result.rank == ranking::kQueryFailed)
                return ExitCode::Incomplete;
    return ExitCode::Done;
}

std::string report_table(const RankReport& report)
{
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> head = {"序号", "关键词"};
    for (const ranking::Engine engine : report.engines)
        head.emplace_back(ranking::engine_caption(engine));
    lines.push_back(head);
    for (const KeywordResult& row : report.rows) {
        std::vector<std::string> line = {std::to_string(row.number), row.keyword};
        for (const ranking::Engine engine : report.engines)
            line.push_back(cell(row, engine));
        lines.push_back(std::move(line));
    }
    // Widths are in columns, not bytes. "关键词" is 9 bytes but 6 columns.
    std::vector<std::size_t> widths(head.size(), 0);
    for (const auto& line : lines)
        for (std::size_t c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], display_width(line[c]));
    std::string out;
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t c = 0; c < line.size(); ++c) {
            text += line[c];
            if (c + 1 < line.size())
                text.append(widths[c] - display_width(line[c]) + 2, ' ');
        }
        out += text + "\n";
    }
    return out;
}

std::string report_json(const RankReport& report)
{
    std::string out = "{\"user\":" + quoted(report.user) + ",\"site\":" + quoted(report.site) +
                      ",\"started\":" + quoted(history::utc_time_text(report.started_ms)) +
                      ",\"interrupted\":" + (report.interrupted ? "true" : "false") +
                      ",\"results\":[";
    for (std::size_t r = 0; r < report.rows.size(); ++r) {
        const KeywordResult& row = report.rows[r];
        out += r ? ",\n" : "\n";
        out += "{\"number\":" + std::to_string(row.number) + ",\"keyword\":" + quoted(row.keyword);
        for (const auto& [engine, result] : row.lookups) {
            const ranking::RankReading reading = ranking::read_rank(engine, result.rank);
            out += "," + quoted(ranking::engine_key(engine)) + ":{\"rank\":" + quoted(result.rank) +
                   ",\"state\":" + quoted(state_name(reading.state)) + ",\"position\":" +
                   (reading.position ? std::to_string(*reading.position) : std::string("null")) +
                   ",\"address\":" + quoted(result.address) + "}";
        }
        out += ",\"competitors\":" + competitors_json(report, row) + "}";
    }
    return out + "\n],\"alerts\":" + alerts_json(report.alerts) + "}\n";
}

std::vector<ranking::ExportRow> report_workbook_rows(const RankReport& report)
{
    const std::string not_queried(ranking::kNotQueried);
    std::vector<ranking::ExportRow> rows;
    for (const KeywordResult& row : report.rows) {
        auto text = [&](ranking::Engine engine) {
            const bool asked = std::find(report.engines.begin(), report.engines.end(), engine) !=
                               report.engines.end();
            // An engine that wasn't asked in this run shows kNotQueried. One that was asked but
            // has no result shows an empty cell.
            return asked ? cell(row, engine) : not_queried;
        };
        // Six columns in a fixed order. The fourth and sixth always hold kNotQueried, whatever
        // engines were asked.
        rows.push_back({row.keyword, text(ranking::Engine::Baidu), text(ranking::Engine::So360),
                        not_queried, text(ranking::Engine::Sogou), not_queried});
    }
    return rows;
}

}  // namespace cli
