// Reading result pages: blocks, the matching rule and the rank texts.
#include "client/ranking/page_scan.h"
#include "client/ranking/rank_markers.h"
#include "client/ranking/rank_text.h"
#include "client/ranking/site_key.h"
#include "text/cut.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using ranking::PageScan;

// id_attr closes the class attribute with its leading quote. For example, R"(" id="7")" yields
// c-container " id="7" tpl=…. The address is the text between <span class="g"> and the first
// &nbsp;.
std::string baidu_block(const std::string& id_attr, const std::string& address)
{
    return R"(<div class="result c-container )" + id_attr +
           R"( tpl="se_com_default"><h3 class="t"><a href="http://www.baidu.com/link?url=x">T</a></h3>)"
           R"(<div class="f13"><span class="g">)" +
           address + "&nbsp;2016-05-07&nbsp;</span><div class=\"c-tools\">x</div></div>\n";
}

// The link becomes the href, and pos goes into the data-res JSON. A scan given page 3 reports a
// match at pos 4 as 第3页第4个, as the 360 cases show.
std::string so360_result(const std::string& link, int pos)
{
    return R"(<li class="res-list"><h3 class="res-title "><a href=")" + link +
           R"(" data-res='{"mdurl":"x","pos":)" + std::to_string(pos) +
           R"(,"m":"1"}'>T</a></h3></li>)"
           "\n";
}

// rank_comment is placed inside an HTML comment, for example "RANK:4", which the Sogou scan
// reports as 第5个. An empty rank_comment leaves the comment empty.
std::string sogou_block(const std::string& rank_comment, const std::string& link)
{
    return R"(<div class="rb"><h3 class="pt"><a name="dttl" href=")" + link +
           R"(" target="_blank">T</a></h3><div class="ft"><cite>x</cite><!--)" + rank_comment +
           R"(--></div><!-- z --></div>)"
           "\n";
}

// blocks is the count of cut blocks, and an empty rank means no block matched.
struct ScanCase {
    const char* name;
    std::string page;
    std::string site_url;
    std::size_t blocks;
    std::string rank;
};

TEST(BaiduPageScan, FindsTheFirstMatchingBlockWithAnId)
{
    const std::string site = "http://www.acme-pumps.cn";
    // In the blank case, the first start marker is followed only by spaces and then the end
    // marker. The first cut therefore holds only blanks, and the scan counts no blocks at all,
    // even though a full block follows.
    const ScanCase cases[] = {
        {"address with path holds the key",
         baidu_block(R"(" id="3")", "www.other.com/") +
             baidu_block(R"(" id="7")", "www.acme-pumps.cn/products/a.html"),
         site, 2, "第7个"},
        {"matching block without id is passed over",
         baidu_block(R"(")", "www.acme-pumps.cn/") +
             baidu_block(R"(" id="9")", "www.acme-pumps.cn/news/"),
         site, 2, "第9个"},
        {"empty id is passed over",
         baidu_block(R"(" id="")", "www.acme-pumps.cn/") +
             baidu_block(R"(" id="12")", "www.acme-pumps.cn/"),
         site, 2, "第12个"},
        {"address that is a tail of the key", baidu_block(R"(" id="4")", "acme-pumps.cn/"), site, 1,
         "第4个"},
        {"no match",
         baidu_block(R"(" id="1")", "www.other.com/") + baidu_block(R"(" id="2")", "acme.cn.evil/"),
         site, 2, ""},
        {"first block blank: no blocks at all",
         R"(<div class="result c-container   </span><div>)" +
             baidu_block(R"(" id="1")", "www.acme-pumps.cn/"),
         site, 0, ""},
        {"markers in another case still cut",
         R"(<DIV CLASS="RESULT C-CONTAINER " id="5"><span class="g">www.acme-pumps.cn/&nbsp;</SPAN><DIV)",
         site, 1, "第5个"},
        {"no markers", "<html><body>请输入验证码</body></html>", site, 0, ""},
        {"empty site matches nothing", baidu_block(R"(" id="1")", "www.acme-pumps.cn/"), "", 1, ""},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each engine derives its key from the site URL with its own function. An empty URL gives
        // an empty key, which matches no address.
        const PageScan scan = ranking::scan_baidu_page(c.page, ranking::baidu_site_key(c.site_url));
        EXPECT_EQ(scan.blocks, c.blocks);
        EXPECT_EQ(scan.rank, c.rank);
    }
}

// The Baidu scan as the rule reads: every block collect_between cuts, then
// each block's display address and id by text_between. The scan must give
// what this gives on any page, however hostile.
PageScan baidu_by_the_rule(std::string_view page, std::string_view site_key)
{
    namespace baidu = ranking::markers::baidu;
    const std::vector<std::string> blocks =
        text::collect_between(page, baidu::block_start, baidu::block_end);
    // blocks counts every cut, including blocks that later fail to match or that carry no id.
    PageScan scan{blocks.size(), {}, {}};
    for (const std::string& block : blocks) {
        const std::string address =
            text::text_between(block, baidu::address_start, baidu::address_end);
        // As the AddressMatch cases show, the address and the key match when either one holds the
        // other, case counts, and an empty one on either side never matches.
        if (!ranking::address_matches(address, site_key))
            continue;
        const std::string id = text::text_between(block, baidu::id_start, baidu::id_end);
        // A matching block with an empty or missing id does not end the search, so a later
        // matching block can still supply the rank.
        if (!id.empty()) {
            // rank_at turns the id into the rank text; in the table cases, id 7 gives 第7个.
            scan.rank = ranking::rank_at(id);
            scan.address = address;
            break;
        }
    }
    return scan;
}

// An address as a reader copies it, for pages that hold no entities: tags
// dropped (an unclosed one ends it), blanks trimmed.
std::string without_tags(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') {
            out += text[i];
            continue;
        }
        // Jumps to the closing '>', and the loop's ++i then steps past it. With no '>', the rest
        // of the text is dropped.
        i = text.find('>', i);
        if (i == std::string_view::npos)
            break;
    }
    return text::trim(out);
}

// Pages made of the Baidu markers in either case, blanks (ASCII and
// full-width) where a block is trimmed, blocks without an address end, ids
// or addresses, the site's address among others, filler of every length.
std::string hostile_baidu_page(std::mt19937& random)
{
    // clang-format off
    static const std::vector<std::string> pieces = {
        R"(<div class="result c-container)", R"(<DIV CLASS="RESULT C-CONTAINER)", "</span><div",
        "</SPAN><DIV", R"(<span class="g">)", R"(<SPAN CLASS="G">)", "&nbsp;", R"( id=")", R"(")",
        "7", "12", " ", "   ", "\xE3\x80\x80", "www.acme-pumps.cn/", "www.acme-pumps.cn/a.html",
        "acme-pumps.cn/", "www.other.cn/", "<b>", "</b>", R"(<div class="result)", "</span>",
        R"(<div class="result c-container " id="3"><span class="g">www.acme-pumps.cn/x&nbsp;</span><div)",
        R"( id="5"><span class="g"> www.acme-pumps.cn/<b>y</b> &nbsp;)"};
    // clang-format on
    std::string page;
    // Up to 59 pieces. One time in four, a run of 0 to 119 copies of one filler byte goes first;
    // the modulus 16 equals the filler alphabet's length.
    const std::size_t count = random() % 60;
    for (std::size_t k = 0; k < count; ++k) {
        if (random() % 4 == 0)
            page.append(random() % 120, "abcdefghij <>/\"="[random() % 16]);
        page += pieces[random() % pieces.size()];
    }
    return page;
}

TEST(BaiduPageScan, GivesWhatTheRuleGivesOnHostilePages)
{
    const std::string key = ranking::baidu_site_key("http://www.acme-pumps.cn");
    std::mt19937 random(7919);
    int ranked = 0;
    for (int round = 0; round < 5000; ++round) {
        const std::string page = hostile_baidu_page(random);
        // The rule's answer is computed first, and the scan under test must equal it in both block
        // count and rank.
        const PageScan expected = baidu_by_the_rule(page, key);
        const PageScan scan = ranking::scan_baidu_page(page, key);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + page);
        ASSERT_EQ(scan.blocks, expected.blocks);
        ASSERT_EQ(scan.rank, expected.rank);
        // The address is compared only when a rank was found. The rule keeps the raw address, so
        // its tags are stripped before the comparison; these pages hold no entities to decode.
        if (!expected.rank.empty()) {
            ASSERT_EQ(scan.address, without_tags(expected.address));
            ++ranked;
        }
    }
    // The pages exercised matches, not only misses.
    EXPECT_GT(ranked, 500);
}

// Competitors are matched in the same pass by the same rule: each one gets
// exactly what a scan for it alone would give, whatever the site does.
TEST(CompetitorPageScan, EachCompetitorGetsWhatItsOwnScanGives)
{
    // sites[0] is the site being ranked. The others, including an empty URL and a URL with a path,
    // act as competitors.
    const std::vector<std::string> sites = {"http://www.acme-pumps.cn", "http://www.other.cn",
                                            "http://acme-pumps.cn", "",
                                            "http://www.acme-pumps.cn/a.html"};
    using KeyOf = std::string (*)(std::string_view);
    // Builds the competitor keys for one engine, skipping sites[0], so keys[i] belongs to sites[i
    // + 1].
    auto keys_of = [&sites](KeyOf key_of) {
        std::vector<std::string> keys;
        for (std::size_t i = 1; i < sites.size(); ++i)
            keys.push_back(key_of(sites[i]));
        return keys;
    };
    // The links mix the site's host, a shortened host, unrelated hosts and one https link, so some
    // competitor keys match and others do not.
    const std::vector<std::string> links = {"http://www.acme-pumps.cn/a.html",
                                            "http://www.other.cn/", "http://acme-pumps.cn/",
                                            "http://www.third.cn/x", "https://www.other.cn/"};
    std::mt19937 random(104729);
    int competitors_found = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string so360;
        std::string sogou;
        // Up to 11 results per round. Each link goes into a 360 item with pos k + 1 and into a
        // Sogou block with RANK:k, so both pages list the same links in the same order.
        const std::size_t count = random() % 12;
        for (std::size_t k = 0; k < count; ++k) {
            const std::string& link = links[random() % links.size()];
            so360 += so360_result(link, static_cast<int>(k + 1));
            sogou += sogou_block("RANK:" + std::to_string(k), link);
        }
        struct Engine {
            const char* name;
            std::string page;
            KeyOf key_of;
            std::function<PageScan(std::string_view, std::string_view,
                                   std::span<const std::string>)>
                scan;
        } const engines[] = {
            {"baidu", hostile_baidu_page(random), ranking::baidu_site_key,
             [](auto page, auto key, auto others) {
                 return ranking::scan_baidu_page(page, key, others);
             }},
            {"360", so360, ranking::so360_site_key,
             [](auto page, auto key, auto others) {
                 return ranking::scan_360_page(page, key, 2, others);
             }},
            {"sogou", sogou, ranking::sogou_site_key,
             [](auto page, auto key, auto others) {
                 return ranking::scan_sogou_page(page, key, others);
             }},
        };
        for (const Engine& e : engines) {
            SCOPED_TRACE(std::string(e.name) + " round " + std::to_string(round) + ": " + e.page);
            const std::vector<std::string> keys = keys_of(e.key_of);
            // Passing competitors must not change the site's own blocks, rank or address.
            const PageScan together = e.scan(e.page, e.key_of(sites[0]), keys);
            const PageScan alone = e.scan(e.page, e.key_of(sites[0]), {});
            ASSERT_EQ(together.blocks, alone.blocks);
            ASSERT_EQ(together.rank, alone.rank);
            ASSERT_EQ(together.address, alone.address);
            // There is one competitor entry per key, in key order, even for the empty key.
            ASSERT_EQ(together.competitors.size(), keys.size());
            for (std::size_t i = 0; i < keys.size(); ++i) {
                // Each competitor must equal a scan run with that competitor's key as the site key
                // and no others.
                const PageScan own = e.scan(e.page, keys[i], {});
                ASSERT_EQ(together.competitors[i].rank, own.rank) << sites[i + 1];
                ASSERT_EQ(together.competitors[i].address, own.address) << sites[i + 1];
                competitors_found += own.rank.empty() ? 0 : 1;
            }
        }
    }
    // More than 2000 competitor hits across all rounds, so the comparison covers matches and not
    // only misses.
    EXPECT_GT(competitors_found, 2000);
}

TEST(CompetitorPageScan, CompetitorsBeforeAndAfterTheSiteAreFound)
{
    // rival-b's first block has an empty id, so its rank must come from the fourth block, and
    // rival-c appears nowhere.
    const std::string page = baidu_block(R"(" id="1")", "www.rival-a.cn/") +
                             baidu_block(R"(" id="2")", "www.acme-pumps.cn/") +
                             baidu_block(R"(" id="")", "www.rival-b.cn/") +
                             baidu_block(R"(" id="4")", "www.rival-b.cn/x.html");
    const std::vector<std::string> keys = {ranking::baidu_site_key("http://www.rival-a.cn"),
                                           ranking::baidu_site_key("http://www.rival-b.cn"),
                                           ranking::baidu_site_key("http://www.rival-c.cn")};
    const PageScan scan =
        ranking::scan_baidu_page(page, ranking::baidu_site_key("http://www.acme-pumps.cn"), keys);
    EXPECT_EQ(scan.rank, "第2个");
    ASSERT_EQ(scan.competitors.size(), 3u);
    // rival-a stands before the site and rival-b after it; both are found, so the site's own match
    // does not end the competitor search.
    EXPECT_EQ(scan.competitors[0].rank, "第1个");
    EXPECT_EQ(scan.competitors[1].rank, "第4个");
    EXPECT_EQ(scan.competitors[1].address, "www.rival-b.cn/x.html");
    EXPECT_EQ(scan.competitors[2].rank, "");
}

TEST(So360PageScan, MatchesTheLinkHostAndReportsPageAndPosition)
{
    const std::string site = "http://www.acme-pumps.cn";
    const ScanCase cases[] = {
        {"host matches",
         so360_result("http://www.other.com/a", 1) +
             so360_result("http://www.acme-pumps.cn/p/1.html", 4),
         site, 2, "第3页第4个"},
        {"https link has no host", so360_result("https://www.acme-pumps.cn/", 2), site, 1, ""},
        {"link without a slash after the host has no host",
         so360_result("http://www.acme-pumps.cn", 2), site, 1, ""},
        {"shortened host held by the key", so360_result("http://acme-pumps.cn/x", 6), site, 1,
         "第3页第6个"},
        {"empty site matches nothing", so360_result("http://www.acme-pumps.cn/", 1), "", 1, ""},
        {"empty page", "", site, 0, ""},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Page 3 is passed in, so a match at pos 4 reads 第3页第4个 and one at pos 6 reads 第3页第6个.
        const PageScan scan =
            ranking::scan_360_page(c.page, ranking::so360_site_key(c.site_url), 3);
        EXPECT_EQ(scan.blocks, c.blocks);
        EXPECT_EQ(scan.rank, c.rank);
    }
}

TEST(SogouPageScan, ReportsRankPlusOne)
{
    const std::string site = "http://www.acme-pumps.cn";
    const ScanCase cases[] = {
        {"rank comment",
         sogou_block("RANK:0", "http://www.other.com/") +
             sogou_block("RANK:4", "http://www.acme-pumps.cn/a.html"),
         site, 2, "第5个"},
        {"rank marker in lower case", sogou_block("rank:11", "http://www.acme-pumps.cn/"), site, 1,
         "第12个"},
        {"no rank comment", sogou_block("", "http://www.acme-pumps.cn/"), site, 1, "第1个"},
        {"rank that is no number", sogou_block("RANK:x", "http://www.acme-pumps.cn/"), site, 1,
         "第1个"},
        {"link without scheme is only a tail", sogou_block("RANK:2", "www.acme-pumps.cn/"), site, 1,
         ""},
        {"empty site matches nothing", sogou_block("RANK:2", "http://www.acme-pumps.cn/"), "", 1,
         ""},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rank is the RANK number plus one: RANK:4 gives 第5个 and rank:11 gives 第12个. With no
        // comment, or with one that is not a number, the result is 第1个.
        const PageScan scan = ranking::scan_sogou_page(c.page, ranking::sogou_site_key(c.site_url));
        EXPECT_EQ(scan.blocks, c.blocks);
        EXPECT_EQ(scan.rank, c.rank);
    }
}

// The address kept with a match is what a reader would copy: tags dropped,
// entities decoded; nothing without a match.
TEST(PageScanAddress, TheMatchingResultsAddressIsKept)
{
    const std::string site = "http://www.acme-pumps.cn";
    struct Case {
        const char* name;
        PageScan scan;
        std::string address;
    } const cases[] = {
        {"Baidu: the display address that matched",
         ranking::scan_baidu_page(
             baidu_block(R"(" id="3")", "www.acme-pumps.cn/<b>pumps</b>/a.html "),
             ranking::baidu_site_key(site)),
         "www.acme-pumps.cn/pumps/a.html"},
        {"360: the link",
         ranking::scan_360_page(so360_result("http://www.acme-pumps.cn/p?a=1&amp;b=2", 4),
                                ranking::so360_site_key(site), 1),
         "http://www.acme-pumps.cn/p?a=1&b=2"},
        {"Sogou: the link",
         ranking::scan_sogou_page(sogou_block("RANK:4", "http://www.acme-pumps.cn/a.html"),
                                  ranking::sogou_site_key(site)),
         "http://www.acme-pumps.cn/a.html"},
        {"no match, no address",
         ranking::scan_sogou_page(sogou_block("RANK:4", "http://www.other.cn/"),
                                  ranking::sogou_site_key(site)),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.scan.address, c.address);
    }
}

TEST(SiteKey, EachEngineDerivesItsOwn)
{
    // The Baidu key drops the scheme and adds a trailing '/', the 360 key drops the scheme, and
    // the Sogou key is the URL unchanged.
    EXPECT_EQ(ranking::baidu_site_key("http://www.acme-pumps.cn"), "www.acme-pumps.cn/");
    EXPECT_EQ(ranking::so360_site_key("http://www.acme-pumps.cn"), "www.acme-pumps.cn");
    EXPECT_EQ(ranking::sogou_site_key("http://www.acme-pumps.cn"), "http://www.acme-pumps.cn");
    // Only the lower-case scheme is removed, wherever it stands.
    EXPECT_EQ(ranking::so360_site_key("HTTP://a.cn/http://b"), "HTTP://a.cn/b");
    // An empty URL gives an empty key, which address_matches never accepts.
    EXPECT_EQ(ranking::baidu_site_key(""), "");
}

TEST(AddressMatch, EitherHoldsTheOtherAndNeitherIsEmpty)
{
    struct Case {
        const char* address;
        const char* key;
        bool match;
    } const cases[] = {
        {"www.a.cn/x", "www.a.cn/", true}, {"a.cn/", "www.a.cn/", true},
        {"www.A.cn/", "www.a.cn/", false}, {"", "www.a.cn/", false},
        {"www.a.cn/", "", false},          {"www.b.cn/", "www.a.cn/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " vs " + c.key);
        EXPECT_EQ(ranking::address_matches(c.address, c.key), c.match);
    }
}

}  // namespace
