// Cookie strings, cookie domains, the indexed segments behind a merge and the
// process-wide store.
// - merge_cookies leaves a well-formed "a=1; b=2;" string, is settled after
//   one merge, and keeps the last cookie it was given;
// - cookie_domain gives a lower-case host, cut as asked, and is settled;
// - CookieSegments answers as a plain scan of its segments would, indexed
//   or not;
// - the store holds what a map of domains to ordered cookies would, tells
//   its listener of every change and of nothing else.
//
// Input: base and extra cookie strings (FuzzedDataProvider strings), then
// operations on the segments of base and on the store.

#include "client/web/cookies.h"
#include "client/web/cookie_segments.h"
#include "fuzz/fuzz_support.h"
#include "text/cut.h"
#include "text/fold.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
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

void check_domain(const std::string& url)
{
    for (const bool two_labels : {false, true}) {
        for (const bool keep_port : {false, true}) {
            const std::string domain = web::cookie_domain(url, two_labels, keep_port);
            require(domain == text::to_lower_ascii(domain));
            require(domain.find('/') == std::string::npos);
            require(keep_port || domain.find(':') == std::string::npos);
            require(!two_labels || std::count(domain.begin(), domain.end(), '.') <= 1);
            require(web::cookie_domain(domain, two_labels, keep_port) == domain);
        }
    }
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

// Domains in order, each with its cookies in the order first set.
struct ModelCookie {
    std::string name;
    std::string value;
    web::CookieOrigin origin;
};
using StoreModel = std::map<std::string, std::vector<ModelCookie>>;

// What a read within `limit` bytes gives: whole cookies only, those of the
// client's own requests before those from the browser, each group in order,
// skipping what does not fit; written in the jar's order.
std::string expected_read(const std::vector<ModelCookie>& jar, std::size_t limit)
{
    std::vector<bool> chosen(jar.size(), false);
    std::size_t used = 0;
    for (const web::CookieOrigin group : {web::CookieOrigin::Request, web::CookieOrigin::Browser})
        for (std::size_t i = 0; i < jar.size(); ++i) {
            const std::size_t size = jar[i].name.size() + 1 + jar[i].value.size() + (used ? 2 : 0);
            if (jar[i].origin == group && used + size <= limit) {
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

void check_store(FuzzedDataProvider& input)
{
    web::CookieStore& store = web::CookieStore::instance();
    store.clear();
    std::vector<web::CookieStore::Cookie> heard;
    store.set_listener(
        [&heard](const web::CookieStore::Cookie& cookie) { heard.push_back(cookie); });
    StoreModel model;

    const int operations = input.ConsumeIntegralInRange(0, 32);
    for (int i = 0; i < operations && input.remaining_bytes() > 0; ++i) {
        const std::string url = input.ConsumeRandomLengthString(kPieceLimit);
        const std::string name = input.ConsumeRandomLengthString(kPieceLimit);
        const std::string value = input.ConsumeRandomLengthString(kPieceLimit);
        const web::CookieOrigin origin =
            input.ConsumeBool() ? web::CookieOrigin::Browser : web::CookieOrigin::Request;
        heard.clear();
        store.set_cookie(url, name, value, origin);

        const std::string domain = web::cookie_domain(url, false, false);
        const std::string key = text::trim(name);
        bool changed = false;
        if (!key.empty()) {
            auto& jar = model[domain];
            const auto it = std::find_if(jar.begin(), jar.end(),
                                         [&key](const auto& cookie) { return cookie.name == key; });
            if (value.empty() || value == "deleted") {
                changed = it != jar.end();
                if (changed)
                    jar.erase(it);
            } else if (it == jar.end()) {
                jar.push_back({key, value, origin});
                changed = true;
            } else if (it->value != value) {
                // An unchanged value is no change at all, its origin included.
                *it = {key, value, origin};
                changed = true;
            }
            if (jar.empty())
                model.erase(domain);
        }
        require(heard.size() == (changed ? 1u : 0u));
        if (changed) {
            const bool removed = value.empty() || value == "deleted";
            require(heard[0].domain == domain && heard[0].name == key &&
                    heard[0].value == (removed ? std::string() : value));
        }

        const std::size_t limit = input.ConsumeIntegralInRange<std::size_t>(0, 2048);
        const auto jar = model.find(domain);
        require(store.cookies_for(url, limit) ==
                (jar == model.end() ? std::string() : expected_read(jar->second, limit)));
    }

    std::vector<web::CookieStore::Cookie> all;
    for (const auto& [domain, jar] : model)
        for (const ModelCookie& cookie : jar)
            all.push_back({domain, cookie.name, cookie.value});
    const std::vector<web::CookieStore::Cookie> held = store.all();
    require(held.size() == all.size());
    for (std::size_t i = 0; i < held.size(); ++i)
        require(held[i].domain == all[i].domain && held[i].name == all[i].name &&
                held[i].value == all[i].value);

    // A cookie string written for a domain: its last cookie is there (or gone).
    const std::string domain = input.ConsumeRandomLengthString(kPieceLimit);
    const std::string cookies = input.ConsumeRandomLengthString(kTextLimit);
    web::store_cookies(domain, cookies);
    const std::vector<std::string> pieces = text::split(cookies, ";");
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        const std::size_t eq = it->find('=');
        const std::string name =
            eq == std::string::npos ? std::string() : text::trim(it->substr(0, eq));
        if (name.empty())
            continue;
        const std::string value = it->substr(eq + 1);
        std::optional<std::string> found;
        for (const auto& cookie : store.all())
            if (cookie.domain == web::cookie_domain(domain, false, false) && cookie.name == name)
                found = cookie.value;
        if (value.empty() || value == "deleted")
            require(!found);
        else
            require(found == value);
        break;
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
    check_domain(base);
    check_segments(base, input);
    check_store(input);
    return 0;
}
