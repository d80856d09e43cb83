/*
 * Turns a rank text back into a state and a number. The fixed texts map to their own states, and
 * anything else counts as ranked, with the number cut from between its markers.
 */
#include "client/ranking/rank_reading.h"

#include "client/ranking/rank_text.h"
#include "text/cut.h"

#include <charconv>

namespace ranking {

namespace {

// A whole positive number and nothing else.
std::optional<int> whole_number(std::string_view text)
{
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars accepts no leading sign or blank, and end != last turns away trailing text, so "
    // 12", "+3" and "3a" all give nothing.
    if (text.empty() || error != std::errc{} || end != last || value <= 0)
        return std::nullopt;
    return value;
}

}  // namespace

RankReading read_rank(Engine engine, std::string_view text)
{
    if (text.empty() || text == kNotQueried)
        return {};
    if (text == kNotInTop100)
        return {RankState::NotInTop100, std::nullopt};
    if (text == kQueryFailed)
        return {RankState::Failed, std::nullopt};

    RankReading reading{RankState::Ranked, std::nullopt};
    if (engine == Engine::So360) {
        const std::optional<int> page = whole_number(text::text_between(text, "第", "页"));
        const std::optional<int> pos = whole_number(text::text_between(text, "页第", "个"));
        if (page && pos) {
            // For "第3页第4个": page 3 and pos 4 give (3 − 1) × 10 + 4 = 24. The page bound keeps that
            // sum inside an int; a larger page stays ranked with no position.
            if (*pos > kSo360ResultsPerPage)
                reading.position = *pos;
            else if (*page <= 1000000)
                reading.position = (*page - 1) * kSo360ResultsPerPage + *pos;
        }
        return reading;
    }
    reading.position = whole_number(text::text_between(text, "第", "个"));
    return reading;
}

RankReading read_competitor_rank(Engine engine, std::string_view rank_text)
{
    // kNotSeen is the same text as kNotQueried, so this test has to come before read_rank, which
    // would read "-" as not queried.
    if (rank_text == kNotSeen)
        return {RankState::NotSeen, std::nullopt};
    return read_rank(engine, rank_text);
}

}  // namespace ranking
