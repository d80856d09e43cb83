#pragma once
// Result lists of the simulated search engines: filler results from
// fixtures/<engine>/results.tsv and, for the keywords listed in
// fixtures/<engine>/rankings.tsv, the demo customer's own result at its rank.

#include "simulator/sim_world.h"

#include <set>
#include <string>
#include <vector>

namespace sim {

struct ResultItem {
    std::string title;
    std::string link;
    std::string display;
    std::string abstract;
    std::string date;
    bool customer = false;
};

struct RankRule {
    std::size_t rank = 0;  // 1-based position; 0: the site is not listed
    std::size_t page = 0;  // for paged engines
    std::set<std::string> flags;
};

// The rankings.tsv row for `keyword` (the "*" row otherwise). Columns:
// keyword, rank, flags (comma separated); with `paged`: keyword, page,
// position, flags.
RankRule find_rank_rule(const SimWorld& world, const std::string& engine,
                        const std::string& keyword, bool paged);

// Filler result number `index` (1-based) for `keyword`.
ResultItem filler_result(const SimWorld& world, const std::string& engine,
                         const std::string& keyword, std::size_t index);

// The demo customer's own result for `keyword`.
ResultItem customer_result(const SimWorld& world, const std::string& keyword);

// The "drift" scenario: the customer's place moves with every new look-up
// of a keyword on an engine, along a fixed walk of a few places up and
// down, so that a rank history has shape. Each engine walks from its own
// point. A site that is not listed (rank 0) stays so.
std::size_t drifted_rank(std::size_t rank, std::size_t lookup, const std::string& engine);
// Look-ups of `keyword` on `engine` served so far; `count` adds this one.
std::size_t lookup_number(const std::string& engine, const std::string& keyword, bool count);

// Rival sites every engine lists besides the customer's: each at its own
// place, which "drift" moves with every look-up of a keyword (`lookup`, 0
// without it) along a fixed walk of up to nine places, into and out of the
// top ten and off the list, so competitors and alerts have something to see. A rival never takes
// the customer's place or another rival's; one pushed past the list's end is not listed.
struct RivalPlace {
    std::string host;
    std::size_t place = 0;  // 1-based; 0: not listed
};
std::vector<RivalPlace> rival_places(const std::string& engine, std::size_t lookup,
                                     std::size_t customer_place, std::size_t listed);
ResultItem rival_result(const std::string& host, const std::string& keyword);
// The host of the rival at `place`, empty when none stands there.
std::string rival_at(const std::vector<RivalPlace>& rivals, std::size_t place);

// Host of the customer's site without its first label ("0.0.1:8080" for
// "127.0.0.1:8080"): the shortened address some engines display.
std::string host_tail(const std::string& host);

}  // namespace sim
