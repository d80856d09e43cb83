// The process-wide cookie store and the two helpers on top of it.

#include "client/web/cookies.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class CookieStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store().set_listener({});
        store().clear();
    }
    // TearDown repeats SetUp, so the shared singleton is handed on with no listener and no
    // cookies.
    void TearDown() override { SetUp(); }
    static web::CookieStore& store() { return web::CookieStore::instance(); }
};

TEST_F(CookieStoreTest, StoreKeepsValuesWithEqualsSigns)
{
    // The pair is split at its first '=', so the value keeps "a=b", and the host is filed under
    // its registrable domain.
    web::store_cookies("www.example.com", "k=a=b;");
    const auto all = store().all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].key.scope.name, "example.com");
    EXPECT_EQ(all[0].key.name, "k");
    EXPECT_EQ(all[0].value, "a=b");
    // stored_cookies joins pairs with "; " and adds no closing ';'.
    EXPECT_EQ(web::stored_cookies("www.example.com"), "k=a=b");
}

TEST_F(CookieStoreTest, CookiesAreSharedByTheHostsOfARegistrableDomainWithoutPortOrCase)
{
    // The scope drops the port and the case, so any host under example.com reads the same pairs,
    // while example.com.cn is a separate domain.
    web::store_cookies("http://WWW.Example.com:81/x", "a=1; b=2;");
    EXPECT_EQ(web::stored_cookies("www.example.com"), "a=1; b=2");
    EXPECT_EQ(store().cookies_for("https://www.EXAMPLE.com/path"), "a=1; b=2");
    EXPECT_EQ(web::stored_cookies("example.com"), "a=1; b=2");
    EXPECT_EQ(web::stored_cookies("img.example.com:8080"), "a=1; b=2");
    EXPECT_EQ(web::stored_cookies("example.com.cn"), "");
    EXPECT_EQ(web::stored_cookies("other.org"), "");
}

TEST_F(CookieStoreTest, LaterValuesReplaceAndDeletionsRemove)
{
    // The steps run in order against one scope, and each expectation is the state left by all the
    // steps before it.
    const struct {
        const char* what;
        std::string cookies;
        std::string expected;
    } steps[] = {
        {"first set", "a=1; b=2; c=3", "a=1; b=2; c=3"},
        {"replace keeps order", "b=9", "a=1; b=9; c=3"},
        {"leading blank of a name dropped", " c=4;", "a=1; b=9; c=4"},
        {"empty value removes", "a=", "b=9; c=4"},
        {"deleted removes", "c=deleted", "b=9"},
        {"pieces without a name ignored", "=5; junk; ;", "b=9"},
        {"removing the last empties", "b=", ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        web::store_cookies("site.test", step.cookies);
        EXPECT_EQ(web::stored_cookies("site.test"), step.expected);
    }
}

TEST_F(CookieStoreTest, TextLongerThanTheLimitReadsAsEmpty)
{
    // "k=" + value: 1024 bytes fit, 1025 do not.
    web::store_cookies("big.test", "k=" + std::string(1022, 'v'));
    // stored_cookies reads with a 1024-byte limit; a pair is returned only when the whole pair
    // fits.
    EXPECT_EQ(web::stored_cookies("big.test").size(), 1024u);
    web::store_cookies("big.test", "k=" + std::string(1023, 'v'));
    EXPECT_EQ(web::stored_cookies("big.test"), "");
    // The oversized cookie is still stored; only the 1024-byte read leaves it out, and a larger
    // limit returns it.
    EXPECT_EQ(store().cookies_for("http://big.test/", 4096).size(), 1025u);
}

TEST_F(CookieStoreTest, HundredThousandPairsAreAllStored)
{
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "n" + std::to_string(i) + "=" + std::to_string(i) + "; ";
    web::store_cookies("many.test", many);
    const auto all = store().all();
    ASSERT_EQ(all.size(), 100000u);
    // all() lists cookies in the order they were first stored, so the last name written comes
    // last.
    EXPECT_EQ(all.back().key.name, "n99999");
    // Read back: as many whole pairs as the limit holds, from the first on
    // (the next pair, "nN=N" and its separator, would not have fitted).
    const std::string read = web::stored_cookies("many.test");
    const std::string all_pairs = many.substr(0, many.size() - 2);
    EXPECT_LE(read.size(), 1024u);
    EXPECT_GT(read.size(), 1024u - 12);
    // The read is a prefix of the full joined text, and it stops exactly at a separator, so no
    // pair is cut in half.
    EXPECT_EQ(read, all_pairs.substr(0, read.size()));
    EXPECT_EQ(all_pairs.substr(read.size(), 2), "; ");
}

TEST_F(CookieStoreTest, ReadingPrefersTheRequestsCookiesAndKeepsWholeOnesThatFit)
{
    using web::CookieOrigin;
    struct Set {
        const char* name;
        std::size_t value_size;
        CookieOrigin origin;
    };
    // clang-format off
    const struct {
        const char* what;
        std::vector<Set> sets;
        std::size_t limit;
        std::string expected;  // values written as their size in 'v'
    } cases[] = {
        {"all fit", {{"a", 1, CookieOrigin::Request}, {"b", 1, CookieOrigin::Browser}}, 1024, "a=v; b=v"},
        {"browser cookies first do not crowd out the session",
         {{"g1", 8, CookieOrigin::Browser}, {"g2", 8, CookieOrigin::Browser}, {"sid", 4, CookieOrigin::Request}},
         21, "g1=vvvvvvvv; sid=vvvv"},
        {"a cookie too big is passed over, a later one still fits",
         {{"big", 30, CookieOrigin::Request}, {"s", 2, CookieOrigin::Request}, {"t", 2, CookieOrigin::Browser}},
         12, "s=vv; t=vv"},
        {"exactly the limit", {{"a", 2, CookieOrigin::Request}, {"b", 2, CookieOrigin::Request}}, 10, "a=vv; b=vv"},
        {"one byte short", {{"a", 2, CookieOrigin::Request}, {"b", 2, CookieOrigin::Request}}, 9, "a=vv"},
        {"nothing fits", {{"a", 20, CookieOrigin::Browser}}, 10, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store().clear();
        for (const Set& set : c.sets)
            store().set_cookie("http://limit.test/", set.name, std::string(set.value_size, 'v'),
                               set.origin);
        // Request cookies are chosen first, then Browser ones fill the space left, and the output
        // keeps stored order. With limit 21: sid=vvvv takes 8 bytes, g1 adds 2+11 to reach 21, and
        // g2 would reach 34, so the result is "g1=vvvvvvvv; sid=vvvv".
        EXPECT_EQ(store().cookies_for("http://limit.test/", c.limit), c.expected);
    }
}

TEST_F(CookieStoreTest, ANewValueFromTheOtherSideTakesItsOrigin)
{
    using web::CookieOrigin;
    store().set_cookie("http://o.test/", "g", std::string(10, 'g'), CookieOrigin::Browser);
    store().set_cookie("http://o.test/", "sid", "1", CookieOrigin::Browser);
    // Both cookies are Browser cookies, so stored order decides: g=gggggggggg uses all 12 bytes
    // and sid no longer fits.
    EXPECT_EQ(store().cookies_for("http://o.test/", 12), "g=gggggggggg");
    // The session's next value comes with a reply: it is a request cookie now.
    store().set_cookie("http://o.test/", "sid", "2");
    // Without an origin argument the value counts as a Request cookie, so sid=2 (5 bytes) is taken
    // first and g (14 more bytes) no longer fits in 12.
    EXPECT_EQ(store().cookies_for("http://o.test/", 12), "sid=2");
    // The same value again changes nothing, its origin included.
    store().set_cookie("http://o.test/", "sid", "2", CookieOrigin::Browser);
    EXPECT_EQ(store().cookies_for("http://o.test/", 12), "sid=2");
}

TEST_F(CookieStoreTest, ListenerHearsEachRealChange)
{
    std::vector<std::string> heard;
    store().set_listener([&](const web::Cookie& c, std::uint64_t) {
        // A deletion reaches the listener with an empty value, which is why the last expected
        // entry is "a.test x=".
        heard.push_back(c.key.scope.name + " " + c.key.name + "=" + c.value);
    });
    store().set_cookie("http://a.test/", "x", "1");
    store().set_cookie("http://a.test/", "x", "1");  // unchanged: silent
    store().set_cookie("http://a.test/", "x", "2");
    store().set_cookie("http://a.test/", "x", "");
    store().set_cookie("http://a.test/", "x", "");  // already gone: silent
    EXPECT_EQ(heard, (std::vector<std::string>{"a.test x=1", "a.test x=2", "a.test x="}));
}

TEST_F(CookieStoreTest, ListenerMayUseTheStore)
{
    int calls = 0;
    store().set_listener([&](const web::Cookie& c, std::uint64_t) {
        ++calls;
        // Calling the store from inside the listener must not block, and the new cookie is already
        // readable there.
        EXPECT_FALSE(store().cookies_for("http://" + c.key.scope.name + "/").empty());
    });
    store().set_cookie("http://b.test/", "y", "1");
    EXPECT_EQ(calls, 1);
}

TEST_F(CookieStoreTest, ConcurrentWritersAndReadersLoseNothing)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                web::CookieStore::instance().set_cookie("http://t" + std::to_string(t) + ".test/",
                                                        "n" + std::to_string(i), "v");
                // Each thread reads its neighbour's host while that thread writes it, so reads and
                // writes interleave on the same store.
                web::stored_cookies("t" + std::to_string((t + 1) % kThreads) + ".test");
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // Each of the 4 threads writes 2000 distinct names under its own host, so 8000 entries must
    // exist.
    EXPECT_EQ(store().all().size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
