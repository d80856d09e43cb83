/*
 * Builds history rows from a finished look-up and formats their times. check_of and
 * competitor_checks_of read each rank text and fill a Check through check_at. The site's row and
 * its competitors' rows therefore share the same time, user, site, keyword and engine.
 * shown_address and the time texts prepare rows for display.
 */
#include "client/ranking/history/check.h"

#include "text/cut.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace history {

std::int64_t utc_now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

// The row of one rank text a look-up gave, the site's or a competitor's.
Check check_at(const ranking::Lookup& lookup, const std::string& user, const std::string& site,
               std::int64_t time_ms, const std::string& rank, const std::string& address,
               const ranking::RankReading& reading)
{
    Check check;
    check.time_ms = time_ms;
    // Only the user name is trimmed here; site is stored as given.
    check.user = text::trim(user);
    check.site = site;
    check.keyword = lookup.keyword;
    check.engine = lookup.engine;
    check.rank_text = rank;
    check.position = reading.position;
    check.state = reading.state;
    // An address is kept only for a Ranked reading; every other state leaves it empty even when
    // the look-up gave one.
    if (reading.state == ranking::RankState::Ranked)
        check.address = address;
    return check;
}

}  // namespace

std::optional<Check> check_of(const ranking::Lookup& lookup, const std::string& user,
                              const std::string& site, std::int64_t time_ms)
{
    const ranking::RankReading reading = ranking::read_rank(lookup.engine, lookup.result.rank);
    // Only an engine that was not asked gives no row; a Failed or NotSeen reading still gives one.
    if (reading.state == ranking::RankState::NotQueried)
        return std::nullopt;
    return check_at(lookup, user, site, time_ms, lookup.result.rank, lookup.result.address,
                    reading);
}

std::vector<Check> competitor_checks_of(const ranking::Lookup& lookup, const std::string& user,
                                        const std::string& site, std::int64_t time_ms)
{
    std::vector<Check> checks;
    for (const ranking::CompetitorRank& competitor : lookup.result.competitors) {
        // Competitor ranks go through read_competitor_rank, and unlike check_of no state is
        // filtered out here.
        Check check = check_at(lookup, user, site, time_ms, competitor.rank, competitor.address,
                               ranking::read_competitor_rank(lookup.engine, competitor.rank));
        check.competitor = competitor.site;
        checks.push_back(std::move(check));
    }
    return checks;
}

std::string shown_address(std::string_view address)
{
    if (address.empty() || address.find("://") != std::string_view::npos)
        return std::string(address);
    return "http://" + std::string(address);
}

namespace {

std::string time_text(std::int64_t time_ms, bool utc)
{
    // Floor division: times before 1970 still land in the right second.
    std::int64_t seconds = time_ms / 1000;
    // For -1 ms, -1 / 1000 is 0 and -1 % 1000 is -1, so seconds becomes -1, the last second of
    // 1969.
    if (time_ms % 1000 < 0)
        --seconds;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // A time the C library cannot convert gives an empty text.
    if (utc ? !gmtime_r(&t, &parts) : !localtime_r(&t, &parts))
        return {};
    char out[32];
    std::snprintf(out, sizeof out,
                  utc ? "%04d-%02d-%02dT%02d:%02d:%02dZ" : "%04d-%02d-%02d %02d:%02d:%02d",
                  parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return out;
}

}  // namespace

std::string local_time_text(std::int64_t time_ms)
{
    return time_text(time_ms, false);
}

std::string utc_time_text(std::int64_t time_ms)
{
    return time_text(time_ms, true);
}

}  // namespace history
