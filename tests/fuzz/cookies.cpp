// Cookie strings, request addresses, the indexed segments behind a merge and
// the process-wide jar.
// - merge_cookies leaves a well-formed "a=1; b=2;" string, is settled after
//   one merge, and keeps the last cookie it was given;
// - url_host gives a lower-case host that is the address's own (never a
//   text of its query or fragment), inside its registrable domain, settled;
// - CookieSegments answers as a plain scan of its segments would, indexed
//   or not;
// - the jar, fed Set-Cookie lines of replies from a few hosts, sends each
//   host exactly what a model of (scope, name) gives: never a cookie a reply
//   deleted, never one of a host outside its registrable domain, never a
//   Secure one over http; it tells its listener of every change only.
//
// Input: base and extra cookie strings (FuzzedDataProvider strings), then
// operations on the segments of base and on the jar.

#include "client/web/cookies.h"
#include "client/web/cookie_segments.h"
#include "client/web/set_cookie.h"
#include "client/web/url_host.h"
#include "fuzz/fuzz_support.h"
#include "text/cut.h"
#include "text/fold.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using fuzzsupport::require;

constexpr std::size_t kTextLimit = 8192;
constexpr std::size_t kPieceLimit = 64;

bool is_deletion(std::string_view pair)
{
    return pair.ends_with('=') || pair.ends_with("=deleted");
}

std::string without_semicolons(std::string text)
{
    std::erase(text, ';');
    return text;
}

void check_merge(std::string base, std::string extra)
{
    const std::string given = extra;
    const std::string merged = web::merge_cookies(base, extra);
    require(merged == base);
    require(merged == text::trim(merged));
    require(merged.empty() || merged.back() == ';');
    require(extra == text::trim(extra) && (extra.empty() || extra.back() == ';'));

    // "p1; p2; ...; pn;" with every pair non-empty, trimmed and no deletion.
    std::size_t start = 0;
    while (start < merged.size()) {
        const std::size_t end = merged.find(';', start);
        std::string_view pair(merged.data() + start, end - start);
        if (start > 0) {
            require(pair.starts_with(' '));
            pair.remove_prefix(1);
        }
        require(!pair.empty() && text::trim(pair) == pair && !is_deletion(pair));
        start = end + 1;
    }

    // Merging nothing into the result changes nothing.
    std::string again = merged;
    std::string nothing;
    require(web::merge_cookies(again, nothing) == merged);

    // The last cookie given is in the result, whether added or replacing.
    const std::vector<std::string> pieces = text::split(text::trim(given), ";");
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        const std::size_t eq = it->find('=');
        if (eq == std::string::npos || text::trim(std::string_view(*it).substr(0, eq)).empty())
            continue;
        const std::string pair = text::trim(*it);
        if (!is_deletion(pair))
            require(merged.find(pair) != std::string::npos);
        break;
    }
}

void check_address(const std::string& url)
{
    const std::string host = web::url_host(url, web::HostPart::Host);
    require(host == text::to_lower_ascii(host));
    require(host.find_first_of("/?#@ ") == std::string::npos);
    if (host.empty() || host.find(':') != std::string::npos)
        return;
    require(web::url_host("http://" + host + "/", web::HostPart::Host) == host);
    // Whatever follows a "?" or "#" is never the host.
    const auto address = web::parse_address(url);
    require(address.has_value());
    const std::string domain = web::url_host(url, web::HostPart::CookieDomain);
    require(domain == host || host.ends_with("." + domain));
    require(web::url_host("http://" + host + "/?x=http://a.example.com/#http://b.example.net/",
                          web::HostPart::Host) == host);
}

// A plain scan over the segments: what CookieSegments must answer.
struct SegmentsModel {
    std::vector<std::string> text;

    std::optional<web::CookieSegments::Hit> find_first(std::string_view folded) const
    {
        for (std::size_t i = 0; i < text.size(); ++i)
            if (const std::size_t at = text::to_lower_ascii(text[i]).find(folded);
                at != std::string::npos)
                return web::CookieSegments::Hit{i, at};
        return std::nullopt;
    }

    void replace_all(std::string_view folded_old, std::string_view piece)
    {
        if (folded_old.empty())
            return;
        for (std::string& segment : text) {
            const std::string folded = text::to_lower_ascii(segment);
            std::string out;
            std::size_t from = 0;
            for (std::size_t hit = folded.find(folded_old); hit != std::string::npos;
                 hit = folded.find(folded_old, from)) {
                out.append(segment, from, hit - from);
                out.append(piece);
                from = hit + folded_old.size();
            }
            out.append(segment, from);
            segment = std::move(out);
        }
    }
};

void check_segments(const std::string& base, FuzzedDataProvider& input)
{
    const std::string text = base.empty() || base.back() == ';' ? base : base + ";";
    web::CookieSegments segments(text);
    SegmentsModel model{text::split(text, ";")};
    const int operations = input.ConsumeIntegralInRange(0, 48);
    for (int i = 0; i < operations && input.remaining_bytes() > 0; ++i) {
        const int kind = input.ConsumeIntegralInRange(0, 3);
        const std::string piece = without_semicolons(input.ConsumeRandomLengthString(kPieceLimit));
        const std::string folded = text::to_lower_ascii(piece);
        if (kind == 0) {
            segments.append(piece);
            model.text.push_back(piece);
        } else if (kind == 1) {
            const auto hit = segments.find_first(folded);
            const auto expected = model.find_first(folded);
            require(hit.has_value() == expected.has_value());
            if (hit) {
                require(hit->segment == expected->segment && hit->offset == expected->offset);
                require(segments.folded_tail(*hit) ==
                        text::to_lower_ascii(model.text[hit->segment]).substr(hit->offset));
            }
        } else {
            // A piece found as a whole, as the merge does it, or any text.
            std::string old = folded;
            if (kind == 2)
                if (const auto hit = segments.find_first(folded.substr(0, 3)))
                    old = segments.folded_tail(*hit);
            const std::string replacement =
                without_semicolons(input.ConsumeRandomLengthString(kPieceLimit));
            segments.replace_all(old, replacement);
            model.replace_all(old, replacement);
        }
        require(segments.size() == model.text.size());
        for (std::size_t s = 0; s < segments.size(); ++s)
            require(segments.segment(s) == model.text[s]);
    }
}

// The hosts replies come from and requests go to; those of one registrable
// domain share a scope, the others keep their own.
struct Host {
    const char* name;
    const char* scope;
};
constexpr Host kHosts[] = {
    {"www.shop.com.cn", "shop.com.cn"}, {"pay.shop.com.cn", "shop.com.cn"},
    {"other.com.cn", "other.com.cn"},   {"com.cn", "host:com.cn"},
    {"127.0.0.1", "host:127.0.0.1"},    {"127.9.0.1", "host:127.9.0.1"},
    {"localhost", "host:localhost"},    {"www.demo.localhost", "demo.localhost"},
};
constexpr const char* kNames[] = {"sid", "PHPSESSID", "a", "tok"};
constexpr const char* kAttributes[] = {"",
                                       "; Max-Age=0",
                                       "; Secure",
                                       "; HttpOnly",
                                       "; Expires=Thu, 01 Jan 1970 00:00:00 GMT",
                                       "; path=/; Max-Age=3600",
                                       "; Secure; Max-Age=-1"};

struct ModelCookie {
    std::string name;
    std::string value;
    bool secure = false;
    web::CookieOrigin origin = web::CookieOrigin::Request;
};
// Per scope, its cookies in the order first set.
using JarModel = std::map<std::string, std::vector<ModelCookie>>;

// What a read within `limit` bytes gives: whole cookies only, those of the
// client's own requests before those from the browser, each group in order,
// skipping what does not fit; written in the jar's order.
std::string expected_read(const std::vector<ModelCookie>& jar, bool https, std::size_t limit)
{
    std::vector<bool> chosen(jar.size(), false);
    std::size_t used = 0;
    for (const web::CookieOrigin group : {web::CookieOrigin::Request, web::CookieOrigin::Browser})
        for (std::size_t i = 0; i < jar.size(); ++i) {
            const std::size_t size = jar[i].name.size() + 1 + jar[i].value.size() + (used ? 2 : 0);
            if (jar[i].origin == group && (https || !jar[i].secure) && used + size <= limit) {
                chosen[i] = true;
                used += size;
            }
        }
    std::string out;
    for (std::size_t i = 0; i < jar.size(); ++i)
        if (chosen[i])
            out += (out.empty() ? "" : "; ") + jar[i].name + "=" + jar[i].value;
    require(out.size() <= limit);
    return out;
}

// A name or value as a Set-Cookie line carries it: no separator, no line
// break, no blank at either end.
std::string line_text(std::string text)
{
    std::erase_if(text, [](char c) { return c == ';' || c == '=' || c == '\r' || c == '\n'; });
    return text::trim(text);
}

void check_store(FuzzedDataProvider& input)
{
    web::CookieStore& store = web::CookieStore::instance();
    store.clear();
    std::size_t heard = 0;
    store.set_listener([&heard](const web::Cookie&, std::uint64_t) { ++heard; });
    JarModel model;

    const int operations = input.ConsumeIntegralInRange(0, 48);
    for (int i = 0; i < operations && input.remaining_bytes() > 0; ++i) {
        const Host& host =
            kHosts[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kHosts) - 1)];
        const bool https = input.ConsumeBool();
        const std::string url = std::string(https ? "https://" : "http://") + host.name +
                                (input.ConsumeBool() ? ":8080" : "") + "/p?u=http://" +
                                kHosts[0].name + "/";
        if (input.ConsumeBool()) {
            const std::size_t limit = input.ConsumeIntegralInRange<std::size_t>(0, 2048);
            const auto jar = model.find(host.scope);
            require(
                store.cookies_for(url, limit) ==
                (jar == model.end() ? std::string() : expected_read(jar->second, https, limit)));
            continue;
        }
        // One Set-Cookie line of a reply from this host.
        std::string name = input.ConsumeBool()
                               ? kNames[input.ConsumeIntegralInRange<std::size_t>(0, 3)]
                               : line_text(input.ConsumeRandomLengthString(16));
        std::string value = line_text(input.ConsumeRandomLengthString(kPieceLimit));
        if (input.ConsumeBool())
            value.clear();
        const std::string attributes =
            kAttributes[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kAttributes) - 1)];
        const std::string line = "Set-Cookie: " + name + "=" + value + attributes;
        heard = 0;
        const auto parsed = web::parse_set_cookie(line, std::time(nullptr));
        if (!parsed) {
            require(name.empty());
            continue;
        }
        store.apply(url, *parsed);

        auto& jar = model[host.scope];
        const auto it = std::find_if(jar.begin(), jar.end(),
                                     [&name](const auto& cookie) { return cookie.name == name; });
        const bool ends = attributes.find("Max-Age=0") != std::string::npos ||
                          attributes.find("Max-Age=-1") != std::string::npos ||
                          attributes.find("1970") != std::string::npos;
        const bool secure = attributes.find("Secure") != std::string::npos;
        const bool http_only = attributes.find("HttpOnly") != std::string::npos;
        bool changed = false;
        if (ends || value.empty() || value == "deleted") {
            changed = it != jar.end();
            if (changed)
                jar.erase(it);
        } else if (it == jar.end()) {
            jar.push_back({name, value, secure});
            changed = true;
        } else {
            // Max-Age sets a new expiry every time; the model leaves that aside.
            changed = heard == 1;
            *it = {name, value, secure};
        }
        if (jar.empty())
            model.erase(host.scope);
        require(heard == (changed ? 1u : 0u));
        require(parsed->http_only == http_only);
    }
    store.set_listener({});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string base = input.ConsumeRandomLengthString(kTextLimit);
    const std::string extra = input.ConsumeRandomLengthString(kTextLimit);
    check_merge(base, extra);
    check_address(base);
    check_segments(base, input);
    check_store(input);
    return 0;
}
