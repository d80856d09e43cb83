#include "client/ranking/page_scan.h"

#include "client/ranking/marker_search.h"
#include "client/ranking/rank_markers.h"
#include "client/ranking/rank_text.h"
#include "client/ranking/site_key.h"
#include "text/cut.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace ranking {

namespace m = markers;

namespace {

// An address as a reader would copy it: tags (engines bold the words of the
// query) dropped, the entities of an HTML attribute decoded.
std::string plain_address(std::string_view text)
{
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            const std::size_t close = text.find('>', i);
            if (close == std::string_view::npos)
                break;
            i = close + 1;
            continue;
        }
        bool decoded = false;
        if (text[i] == '&') {
            for (const auto& [entity, c] : entities) {
                if (text.substr(i, entity.size()) == entity) {
                    out += c;
                    i += entity.size();
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded)
            out += text[i++];
    }
    return text::trim(out);
}

// A Baidu block's display address: the text after its first address marker
// up to the next address end, both within the block. `marker_at` is where
// the page's first address marker after the block's start begins.
std::string block_address(std::string_view page, std::string_view block, std::size_t marker_at)
{
    namespace baidu = m::baidu;
    const std::size_t block_at = static_cast<std::size_t>(block.data() - page.data());
    // The marker lies wholly inside the trimmed block whenever it begins
    // before the block's end marker; should it not, the block is read anew.
    if (marker_at < block_at || marker_at + baidu::address_start.size() > block_at + block.size())
        return text::text_between(block, baidu::address_start, baidu::address_end);
    const std::string_view rest = block.substr(marker_at - block_at + baidu::address_start.size());
    const std::size_t stop = rest.find(baidu::address_end);
    if (stop == std::string_view::npos)
        return {};
    return std::string(rest.substr(0, stop));
}

// Which byte values (modulo 64) a text holds: a text holding a byte the
// other lacks cannot stand in it.
std::uint64_t byte_mask(std::string_view text)
{
    std::uint64_t mask = 0;
    for (const char c : text)
        mask |= std::uint64_t{1} << (static_cast<unsigned char>(c) & 63u);
    return mask;
}

// The sites one pass looks for: the customer's (index 0) and the
// competitors'. Each takes its own first match; an empty key matches nothing
// and is never waited for.
class Wanted {
public:
    Wanted(PageScan& scan, std::string_view site_key, std::span<const std::string> competitors)
        : m_scan(scan)
    {
        m_keys.reserve(competitors.size() + 1);
        m_keys.push_back(site_key);
        for (const std::string& key : competitors)
            m_keys.emplace_back(key);
        m_found.resize(m_keys.size());
        // With competitors each block's address meets many keys: most are
        // told apart by the bytes they hold, without a search.
        m_sifted = m_keys.size() > 1;
        for (const std::string_view key : m_keys)
            m_masks.push_back(m_sifted ? byte_mask(key) : 0);
        for (std::size_t k = 0; k < m_keys.size(); ++k) {
            m_found[k] = m_keys[k].empty();
            m_open += m_found[k] ? 0 : 1;
        }
        m_scan.competitors.resize(competitors.size());
    }

    // Whether some key has not matched yet.
    bool open() const { return m_open > 0; }

    // A result whose address (as matched) is `matched`: every key still open
    // that it matches takes it, when `rank_of` gives a rank text. A match
    // without one is passed over, for every key alike.
    template <typename RankOf, typename AddressOf>
    void offer(std::string_view matched, RankOf rank_of, AddressOf address_of)
    {
        std::string rank;
        std::string address;
        bool read = false;
        const std::uint64_t mask = m_sifted ? byte_mask(matched) : 0;
        for (std::size_t k = 0; k < m_keys.size(); ++k) {
            if (m_found[k])
                continue;
            // Neither can hold the other when each has a byte the other lacks.
            if (m_sifted && (m_masks[k] & ~mask) != 0 && (mask & ~m_masks[k]) != 0)
                continue;
            if (!address_matches(matched, m_keys[k]))
                continue;
            if (!read) {
                rank = rank_of();
                if (rank.empty())
                    return;
                address = address_of();
                read = true;
            }
            if (k == 0) {
                m_scan.rank = rank;
                m_scan.address = address;
            } else {
                m_scan.competitors[k - 1] = {rank, address};
            }
            m_found[k] = true;
            --m_open;
        }
    }

    Wanted(const Wanted&) = delete;
    Wanted& operator=(const Wanted&) = delete;

private:
    PageScan& m_scan;
    std::vector<std::string_view> m_keys;
    std::vector<std::uint64_t> m_masks;
    bool m_sifted = false;
    std::vector<char> m_found;
    std::size_t m_open = 0;
};

}  // namespace

PageScan scan_baidu_page(std::string_view page, std::string_view site_key,
                         std::span<const std::string> competitor_keys)
{
    // The blocks collect_between would cut, read in place: one pass finds a
    // block's end and, until the site is found, its display address marker.
    static const PageMarker start(m::baidu::block_start, true);
    static const PageMarker end(m::baidu::block_end, true);
    static const PageMarker address_start(m::baidu::address_start, false);
    PageScan scan;
    Wanted wanted(scan, site_key, competitor_keys);
    // Once every key has matched (or all are empty) the blocks are only
    // counted.
    for (std::size_t pos = 0;;) {
        const bool looking = wanted.open();
        const std::size_t s = find_marker(page, start, pos);
        if (s == std::string_view::npos)
            break;
        const std::size_t inner = s + start.size();
        const MarkerPair found = looking ? find_marker_pair(page, end, address_start, inner)
                                         : MarkerPair{find_marker(page, end, inner)};
        if (found.end == std::string_view::npos)
            break;
        const std::string_view block =
            text::trim_block_spaces(page.substr(inner, found.end - inner));
        // A blank block ends the list: later blocks are not collected.
        if (block.empty())
            break;
        ++scan.blocks;
        pos = found.end;
        if (!looking || found.inner == std::string_view::npos)
            continue;
        const std::string address = block_address(page, block, found.inner);
        wanted.offer(
            address,
            [block] {
                const std::string id =
                    text::text_between(block, m::baidu::id_start, m::baidu::id_end);
                return id.empty() ? std::string() : rank_at(id);
            },
            [&address] { return plain_address(address); });
    }
    return scan;
}

PageScan scan_360_page(std::string_view page, std::string_view site_key, int page_number,
                       std::span<const std::string> competitor_keys)
{
    const std::vector<std::string> results =
        text::collect_between(page, m::so360::result_start, m::so360::result_end);
    PageScan scan{results.size(), {}, {}, {}};
    Wanted wanted(scan, site_key, competitor_keys);
    for (std::size_t i = 0; i < results.size() && wanted.open(); ++i) {
        const std::string& result = results[i];
        const std::string link =
            text::text_between(result, m::so360::link_start, m::so360::link_end);
        const std::string host = text::text_between(link, m::so360::host_start, m::so360::host_end);
        wanted.offer(
            host,
            [&] {
                return rank_on_page(
                    page_number,
                    text::text_between(result, m::so360::position_start, m::so360::position_end));
            },
            [&link] { return plain_address(link); });
    }
    return scan;
}

PageScan scan_sogou_page(std::string_view page, std::string_view site_key,
                         std::span<const std::string> competitor_keys)
{
    const std::vector<std::string> blocks =
        text::collect_between(page, m::sogou::block_start, m::sogou::block_end);
    PageScan scan{blocks.size(), {}, {}, {}};
    Wanted wanted(scan, site_key, competitor_keys);
    for (std::size_t i = 0; i < blocks.size() && wanted.open(); ++i) {
        const std::string& block = blocks[i];
        const std::string link =
            text::text_between(block, m::sogou::link_start, m::sogou::link_end);
        wanted.offer(
            link,
            [&block] {
                const int rank = leading_integer(
                    text::text_between(block, m::sogou::rank_start, m::sogou::rank_end, true));
                return rank_at(std::to_string(static_cast<long long>(rank) + 1));
            },
            [&link] { return plain_address(link); });
    }
    return scan;
}

}  // namespace ranking
