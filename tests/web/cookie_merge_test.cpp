// Cookie domains and the merge of two cookie strings.

#include "client/web/cookies.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The merge rule written the slow, obvious way over the whole string: the
// indexed implementation must agree with it on any input.
std::string fold(std::string s)
{
    // Lowercases ASCII letters only; every other byte, UTF-8 included, passes through unchanged.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

// Treats space, tab, CR and LF as blanks; an all-blank string becomes empty.
std::string trim_blanks(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Both strings are trimmed and closed with ';' first, as merge_cookies does in place. Each named
// piece of extra then either replaces matches in base or is appended to it.
std::string reference_merge(std::string base, std::string extra)
{
    base = trim_blanks(base);
    extra = trim_blanks(extra);
    if (!base.empty() && base.back() != ';')
        base += ';';
    if (!extra.empty() && extra.back() != ';')
        extra += ';';
    std::size_t start = 0;
    while (start < extra.size()) {
        const std::size_t end = extra.find(';', start);
        const std::string piece = extra.substr(start, end - start);
        start = end + 1;
        const std::size_t eq = piece.find('=');
        // A piece with no '=' or with a blank name is skipped, as in "junk; b=2" and "=x; b=2".
        if (eq == std::string::npos || trim_blanks(piece.substr(0, eq)).empty())
            continue;
        // The name keeps any leading blank from the piece. For base "b=2;" and extra "x=1; b=3;",
        // the name " b" is not found, so " b=3;" is appended, giving "b=2; x=1; b=3;".
        const std::string name = fold(piece.substr(0, eq));
        // The name is searched anywhere in the folded base, not only at pair starts. That is why
        // "a=2" rewrites "xa=1;" into "xa=2;".
        const std::size_t at = fold(base).find(name);
        if (at == std::string::npos) {
            base += piece + ";";
            continue;
        }
        std::size_t old_end = base.find(';', at + name.size());
        if (old_end == std::string::npos)
            old_end = base.size();
        // The old pair runs from the match to the next ';', or to the end of base.
        const std::string old = fold(base.substr(at, old_end - at));
        std::string out;
        std::size_t copied = 0;
        const std::string folded = fold(base);
        // Every copy of the old pair is replaced, including copies inside other pairs. With base
        // "a=1; ba=1;" and extra "a=2", old is "a=1", found at 0 and 6, so the result is "a=2;
        // ba=2;".
        for (std::size_t hit = folded.find(old); hit != std::string::npos;
             hit = folded.find(old, copied)) {
            out += base.substr(copied, hit - copied) + piece;
            copied = hit + old.size();
        }
        base = out + base.substr(copied);
    }
    // The last pass drops empty pieces and deletions, meaning values that are empty or "deleted".
    // It joins the survivors with "; ", and the final trim leaves the result ending in ';'.
    std::string merged;
    start = 0;
    while (start < base.size()) {
        const std::size_t end = base.find(';', start);
        const std::string pair = trim_blanks(base.substr(start, end - start));
        start = end + 1;
        const bool deletion = !pair.empty() && (pair.back() == '=' ||
                                                (pair.size() >= 8 && pair.ends_with("=deleted")));
        if (!pair.empty() && !deletion)
            merged += pair + "; ";
    }
    return trim_blanks(merged);
}

// Inputs without a scheme are read as a bare host; IPv4 and IPv6 addresses and localhost are kept
// whole; text holding two addresses, or nothing after the scheme, yields "".
TEST(CookieDomain, IsTheHostLibcurlConnectsToCutToItsRegistrableDomain)
{
    using web::HostPart;
    const struct {
        std::string url;
        HostPart part;
        std::string expected;
    } cases[] = {
        {"https://Aa.Bb.Cc:8080/path/x", HostPart::CookieDomain, "bb.cc"},
        {"https://Aa.Bb.Cc:8080/path/x", HostPart::Host, "aa.bb.cc"},
        {"https://Aa.Bb.Cc:8080/path/x", HostPart::HostAndPort, "aa.bb.cc:8080"},
        {"WWW.Example.COM", HostPart::Host, "www.example.com"},
        {"WWW.Example.COM", HostPart::CookieDomain, "example.com"},
        {"http://localhost:8080/x", HostPart::CookieDomain, "localhost"},
        {"http://www.demo.localhost:8080/x", HostPart::CookieDomain, "demo.localhost"},
        {"http://192.168.1.20/", HostPart::CookieDomain, "192.168.1.20"},
        {"http://[::1]:81/", HostPart::CookieDomain, "::1"},
        {"HTTP://A.B.COM/", HostPart::Host, "a.b.com"},
        // A host named inside a query or fragment is never the host.
        {"http://a.b.c/?u=http://x.y/", HostPart::Host, "a.b.c"},
        {"http://127.0.0.1?.varnel.invalid", HostPart::CookieDomain, "127.0.0.1"},
        {"http://127.0.0.1#.varnel.invalid", HostPart::CookieDomain, "127.0.0.1"},
        {"HTTP://127.0.0.1:9/r?u=http://account.varnel.invalid/", HostPart::CookieDomain,
         "127.0.0.1"},
        {"http://user@127.0.0.1:9/", HostPart::Host, "127.0.0.1"},
        // Public suffixes: each customer site keeps its own; a suffix is host-only.
        {"http://www.shop.com.cn/", HostPart::CookieDomain, "shop.com.cn"},
        {"http://other.net.cn/", HostPart::CookieDomain, "other.net.cn"},
        {"http://com.cn/", HostPart::CookieDomain, "com.cn"},
        {"see http://a.b.com/x then https://c.d.net/", HostPart::Host, ""},
        {"", HostPart::CookieDomain, ""},
        {"http://", HostPart::CookieDomain, ""},
    };
    for (const auto& c : cases) {
        // The trace prints the part as its integer value, because HostPart has no printer.
        SCOPED_TRACE(c.url + " part " + std::to_string(static_cast<int>(c.part)));
        EXPECT_EQ(web::url_host(c.url, c.part), c.expected);
    }
}

// A host with no registrable domain of its own, such as a suffix, a single label, an IP, a name
// with a trailing dot or a partial dotted number, is scoped to itself and is host-only.
TEST(CookieDomain, APublicSuffixIsNoRegistrableDomain)
{
    const struct {
        const char* host;
        const char* scope;
        bool host_only;
    } cases[] = {
        {"www.shop.com.cn", "shop.com.cn", false},
        {"com.cn", "com.cn", true},
        {"cn", "cn", true},
        {"127.0.0.1", "127.0.0.1", true},
        {"localhost", "localhost", true},
        {"www.example.com.", "www.example.com.", true},
        {"127.0.0", "127.0.0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const web::CookieScope scope = web::cookie_scope(c.host);
        EXPECT_EQ(scope.name, c.scope);
        EXPECT_EQ(scope.host_only, c.host_only);
    }
}

struct MergeCase {
    const char* what;
    std::string base;
    std::string extra;
    std::string expected;
};

// Each case checks both the returned text and `base`, which merge_cookies rewrites to the same
// result.
TEST(MergeCookies, ExtraWinsAndDeletionsDropOut)
{
    const MergeCase cases[] = {
        {"replace and append", "a=1; b=2;", "b=3; c=4;", "a=1; b=3; c=4;"},
        {"empty value deletes", "a=1;", "a=;", ""},
        {"deleted deletes", "a=1;", "a=deleted", ""},
        {"deletion keeps the others", "a=1; b=2; c=3", "b=deleted", "a=1; c=3;"},
        {"both empty", "", "", ""},
        {"blank piece appended beside the first pair", "b=2;", "x=1; b=3;", "b=2; x=1; b=3;"},
        {"name matched ignoring case", "SID=1; x=2", "sid=9", "sid=9; x=2;"},
        {"value with equals signs", "", "k=a=b;", "k=a=b;"},
        {"blanks at both ends", "  a=1  ", " \t ", "a=1;"},
        {"closing semicolon optional", "a=1", "b=2", "a=1; b=2;"},
        {"empty pieces dropped", "a=1;;  ;b=2", "", "a=1; b=2;"},
        {"pieces without equals ignored in extra", "a=1;", "junk; b=2", "a=1; b=2;"},
        {"blank name is not a cookie", "a=1;", "=x; b=2", "a=1; b=2;"},
        {"name found inside an earlier name", "xa=1;", "a=2", "xa=2;"},
        {"every copy of the old pair replaced", "a=1; ba=1;", "a=2", "a=2; ba=2;"},
        {"new value containing the old one", "a=1;", "a=11", "a=11;"},
        {"deletion of a missing name", "a=1;", "z=", "a=1;"},
        {"UTF-8 values kept", "n=中文;", "m=值", "n=中文; m=值;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string base = c.base;
        std::string extra = c.extra;
        EXPECT_EQ(web::merge_cookies(base, extra), c.expected);
        EXPECT_EQ(base, c.expected);
    }
}

TEST(MergeCookies, AgreesWithTheWholeStringRuleOnRandomInput)
{
    // A tiny alphabet makes names collide, hide inside other pairs and
    // differ only in case; sizes reach past the point where the merge
    // switches to its index.
    std::mt19937 random(20240611);
    // With '=' and ' ' in the alphabet, pieces can lack a name, hold several '=' or begin with
    // blanks, which brings every skip rule of the reference into play.
    const std::string alphabet = "aAbB= =dl";
    auto random_pairs = [&](int count) {
        std::string s;
        for (int i = 0; i < count; ++i) {
            // Each piece is 1 to 7 letters long; about one in nine is marked "=deleted", and about
            // one in four is closed by ';' with no following blank.
            const int len = 1 + static_cast<int>(random() % 7);
            for (int k = 0; k < len; ++k)
                s += alphabet[random() % alphabet.size()];
            if (random() % 9 == 0)
                s += "=deleted";
            s += (random() % 4 == 0) ? ";" : "; ";
        }
        return s;
    };
    // There are 300 rounds, with up to 199 pieces on each side. ASSERT stops at the first
    // disagreement, so the failing pair of inputs stays the last trace shown.
    for (int round = 0; round < 300; ++round) {
        const std::string base = random_pairs(static_cast<int>(random() % 200));
        const std::string extra = random_pairs(static_cast<int>(random() % 200));
        SCOPED_TRACE("base: " + base + "\nextra: " + extra);
        std::string b = base;
        std::string e = extra;
        ASSERT_EQ(web::merge_cookies(b, e), reference_merge(base, extra));
    }
}

// `extra` is changed in place as well: it is trimmed and closed with ';', and an all-blank extra
// becomes "" rather than a lone ";".
TEST(MergeCookies, TrimsAndClosesBothArgumentsInPlace)
{
    std::string base = " a=1 ";
    std::string extra = "  b=2 ";
    web::merge_cookies(base, extra);
    EXPECT_EQ(extra, "b=2;");
    std::string empty_extra = "   ";
    web::merge_cookies(base, empty_extra);
    EXPECT_EQ(empty_extra, "");
}

TEST(MergeCookies, HundredThousandPairsLoseNothing)
{
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "c" + std::to_string(i) + "=" + std::to_string(i) + "; ";
    std::string expected = many;
    // Only the trailing blank is dropped: merging into an empty base gives back the input ending
    // in ';'.
    expected.pop_back();

    std::string base;
    std::string extra = many;
    EXPECT_EQ(web::merge_cookies(base, extra), expected);

    // The same names again with new values: every pair is replaced in place.
    std::string renewed;
    std::string renewed_expected;
    for (int i = 0; i < 100000; ++i) {
        renewed += "c" + std::to_string(i) + "=v" + std::to_string(i) + "; ";
    }
    renewed_expected = renewed;
    renewed_expected.pop_back();
    // Replacing all 100000 values must keep every pair where it stands, so the result is the
    // renewed list in the same order.
    EXPECT_EQ(web::merge_cookies(base, renewed), renewed_expected);

    // Many short names: first all new, then all replaced where they stand.
    auto short_names = [](char value) {
        const std::string alphabet = "abdefghijklmnopqrstuvwxyz0123456789";
        std::string s = std::string("zz=") + value + "; ";
        for (const char a : alphabet)
            for (const char b : alphabet)
                s += std::string{a, b, '=', value, ';', ' '};
        return s;
    };
    std::string first = short_names('1');
    web::merge_cookies(base, first);
    std::string second = short_names('2');
    // The first merge appends all the short names after the renewed pairs; the second must rewrite
    // them in place, so only their values change.
    std::string expected_short = renewed_expected + " " + short_names('2');
    expected_short.pop_back();
    EXPECT_EQ(web::merge_cookies(base, second), expected_short);
}

}  // namespace
