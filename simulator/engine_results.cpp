/*
 * Builds simulated result lists from fixture tables and fixed walks. find_rank_rule turns a
 * rankings.tsv row into a RankRule, and filler_result, customer_result and rival_result each make
 * one ResultItem. drifted_rank and rival_places shift places by a look-up number, which
 * lookup_number keeps per engine and keyword behind one process-wide mutex.
 */
#include "simulator/engine_results.h"

#include "simulator/template_text.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>

namespace sim {
namespace {

// from_chars leaves value at 0 when the text does not start with digits and stops at the first
// non-digit, so "" and "-3" give 0 and "12x" gives 12.
std::size_t number_or_zero(const std::string& text)
{
    std::size_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Splits on commas and drops empty pieces, so "a,,b," gives {a, b} and "" gives no flags.
std::set<std::string> flag_set(const std::string& text)
{
    std::set<std::string> flags;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        std::string one = text.substr(start, comma - start);
        if (!one.empty())
            flags.insert(one);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return flags;
}

}  // namespace

// An exact keyword row wins wherever it stands; the first "*" row is used only when no exact row
// exists. With no row at all the rule stays rank 0, not listed.
RankRule find_rank_rule(const SimWorld& world, const std::string& engine,
                        const std::string& keyword, bool paged)
{
    const auto rows = world.fixtures().table(engine + "/rankings.tsv");
    const std::vector<std::string>* chosen = nullptr;
    for (const auto& row : rows) {
        if (row.empty())
            continue;
        if (row[0] == keyword) {
            chosen = &row;
            break;
        }
        if (row[0] == "*" && !chosen)
            chosen = &row;
    }
    RankRule rule;
    if (!chosen)
        return rule;
    // Missing cells read as empty, so a short row yields 0 and no flags.
    const auto cell = [&](std::size_t i) {
        return i < chosen->size() ? (*chosen)[i] : std::string();
    };
    if (paged) {
        rule.page = number_or_zero(cell(1));
        rule.rank = number_or_zero(cell(2));
        rule.flags = flag_set(cell(3));
    } else {
        rule.rank = number_or_zero(cell(1));
        rule.flags = flag_set(cell(2));
    }
    return rule;
}

ResultItem filler_result(const SimWorld& world, const std::string& engine,
                         const std::string& keyword, std::size_t index)
{
    const auto rows = world.fixtures().table(engine + "/results.tsv");
    ResultItem item;
    if (rows.empty())
        return item;
    // Rows repeat in a cycle: with 3 rows, index 1 and index 4 both use the first row. The keyword
    // is HTML-escaped before it is expanded into the row's templates.
    const auto& row = rows[(index - 1) % rows.size()];
    const TextValues values{{"keyword", html_escape(keyword)}, {"n", std::to_string(index)}};
    const auto cell = [&](std::size_t i) {
        return i < row.size() ? world.expand(row[i], values) : std::string();
    };
    item.title = cell(0);
    item.link = cell(1);
    item.display = cell(2);
    item.abstract = cell(3);
    item.date = "2024-0" + std::to_string(1 + index % 9) + "-1" + std::to_string(index % 10);
    return item;
}

ResultItem customer_result(const SimWorld& world, const std::string& keyword)
{
    ResultItem item;
    const std::string host = world.host("customer_site");
    item.title = html_escape(keyword) + "_" + html_escape(world.customer("web_name"));
    item.link = world.url("customer_site") + "/product/";
    item.display = host + "/product/";
    item.abstract = html_escape(world.customer("seo_description"));
    item.date = "2024-05-12";
    item.customer = true;
    return item;
}

// Example: rank 5 on "so360" at look-up 1 uses phase 3 and walk[4] = 2, giving 7. Results are
// clamped to 1..100, and any engine other than baidu and so360 starts at phase 6.
std::size_t drifted_rank(std::size_t rank, std::size_t lookup, const std::string& engine)
{
    static constexpr int walk[] = {0, -2, 1, -3, 2, -1, 3, 1};
    constexpr std::size_t steps = std::size(walk);
    if (rank == 0)
        return 0;
    const std::size_t phase = engine == "baidu" ? 0 : engine == "so360" ? 3 : 6;
    const long moved = static_cast<long>(rank) + walk[(lookup + phase) % steps];
    return static_cast<std::size_t>(std::clamp(moved, 1L, 100L));
}

// Each rival starts at its column for the engine (the sogou column for any other engine), moves by
// walk[(lookup + 3k) % 8] and is kept at 1 or more. Example: baidu at look-up 0 leaves the first
// rival at 3, or at 4 if the customer holds 3.
std::vector<RivalPlace> rival_places(const std::string& engine, std::size_t lookup,
                                     std::size_t customer_place, std::size_t listed)
{
    struct Rival {
        const char* host;
        std::size_t baidu, so360, sogou;
    };
    static constexpr Rival rivals[] = {
        {"www.lvhua-rival.cn", 3, 2, 6},
        {"www.miaomu-rival.cn", 12, 8, 15},
        {"www.yuanyi-rival.cn", 40, 45, 94},
    };
    static constexpr long walk[] = {0, 6, -3, 9, -5, 2, -8, 4};
    std::vector<RivalPlace> places;
    for (std::size_t k = 0; k < std::size(rivals); ++k) {
        const Rival& r = rivals[k];
        const std::size_t base = engine == "baidu"   ? r.baidu
                                 : engine == "so360" ? r.so360
                                                     : r.sogou;
        const long moved = static_cast<long>(base) + walk[(lookup + k * 3) % std::size(walk)];
        std::size_t place = static_cast<std::size_t>(std::max(1L, moved));
        auto taken = [&](std::size_t p) {
            if (p == customer_place)
                return true;
            return std::any_of(places.begin(), places.end(),
                               [p](const RivalPlace& other) { return other.place == p; });
        };
        // Rivals are placed in table order, so an earlier rival keeps its place and later ones
        // step past it. Past `listed` a rival gets 0.
        while (place <= listed && taken(place))
            ++place;
        places.push_back({r.host, place <= listed ? place : 0});
    }
    return places;
}

ResultItem rival_result(const std::string& host, const std::string& keyword)
{
    ResultItem item;
    item.title = html_escape(keyword) + "_" + host;
    item.link = "http://" + host + "/" + url_encode(keyword) + ".html";
    item.display = host + "/";
    item.abstract = host + " " + html_escape(keyword);
    item.date = "2024-05-11";
    return item;
}

// Place 0 never matches, so an unlisted rival is never returned.
std::string rival_at(const std::vector<RivalPlace>& rivals, std::size_t place)
{
    for (const RivalPlace& rival : rivals)
        if (rival.place == place && place != 0)
            return rival.host;
    return {};
}

// The key joins engine and keyword with a newline. With `count` the current number is returned and
// then raised: the first look-up is 0, the next 1. Without it, the number of the last counted
// look-up is returned, or 0 when there was none.
std::size_t lookup_number(const std::string& engine, const std::string& keyword, bool count)
{
    static std::mutex mutex;
    static std::map<std::string, std::size_t> served;
    std::lock_guard lock(mutex);
    std::size_t& n = served[engine + '\n' + keyword];
    if (!count)
        return n == 0 ? 0 : n - 1;
    return n++;
}

// Keeps everything after the first dot; a host without a dot comes back whole.
std::string host_tail(const std::string& host)
{
    const auto dot = host.find('.');
    return dot == std::string::npos ? host : host.substr(dot + 1);
}

}  // namespace sim
