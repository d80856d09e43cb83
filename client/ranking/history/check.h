#pragma once
// One remembered look-up: a row of the rank history.

#include "client/ranking/engine_id.h"
#include "client/ranking/lookup.h"
#include "client/ranking/rank_reading.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace history {

struct Check {
    std::int64_t time_ms = 0;  // UTC, milliseconds since 1970-01-01
    std::string user;          // the account's user name, trimmed
    std::string site;          // the account's site_url
    std::string keyword;
    ranking::Engine engine = ranking::Engine::Baidu;
    std::string rank_text;  // exactly as the results list showed it
    std::optional<int> position;
    ranking::RankState state = ranking::RankState::Ranked;
    std::string address;  // the matching result's address; empty when none
    // Empty for the site's own check; a competitor's site for its check,
    // made by the same look-up at the same time.
    std::string competitor;

    bool has_result() const
    {
        return state == ranking::RankState::Ranked || state == ranking::RankState::NotInTop100;
    }
};

// The address as a history shows it: one engine gives its results without
// "http://", the others with it; an address without a scheme gets it.
std::string shown_address(std::string_view address);

// Milliseconds since 1970 (UTC); replaceable in tests.
using Clock = std::function<std::int64_t()>;
std::int64_t utc_now_ms();

// The row a finished look-up gives; nothing for an engine that was not asked.
std::optional<Check> check_of(const ranking::Lookup& lookup, const std::string& user,
                              const std::string& site, std::int64_t time_ms);
// The rows of its competitors, at the same time.
std::vector<Check> competitor_checks_of(const ranking::Lookup& lookup, const std::string& user,
                                        const std::string& site, std::int64_t time_ms);

// "2024-05-12 10:15:00" in the local time zone; "2024-05-12T02:15:00Z" in UTC.
std::string local_time_text(std::int64_t time_ms);
std::string utc_time_text(std::int64_t time_ms);

}  // namespace history
