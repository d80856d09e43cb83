// The page marker searches against a plain byte-by-byte search, on both
// search paths: markers at every place near the ends of a text and across
// the vector stretches, either case, near misses that share the anchors.
#include "client/ranking/marker_search.h"
#include "text/fold.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using ranking::MarkerPair;
using ranking::MarkerSearch;
using ranking::PageMarker;

constexpr std::size_t npos = std::string_view::npos;
// Every check below runs once per search path, so Fastest and Portable must each agree with the
// plain reference and therefore with each other.
constexpr MarkerSearch kSearches[] = {MarkerSearch::Fastest, MarkerSearch::Portable};

// Reference search: when ignore_case is set, both sides are lowered with to_lower_ascii and then
// std::string::find runs. An empty marker gives npos rather than the start position, which is the
// result the empty-marker test also demands of find_marker. A start past the end also gives npos.
std::size_t plain_find(std::string_view text, std::string_view marker, bool ignore_case,
                       std::size_t from)
{
    if (marker.empty())
        return npos;
    const std::string hay = ignore_case ? text::to_lower_ascii(text) : std::string(text);
    const std::string needle = ignore_case ? text::to_lower_ascii(marker) : std::string(marker);
    return from > hay.size() ? npos : hay.find(needle, from);
}

// Reference for find_marker_pair: end is the first end marker at or after from. inner is set only
// when the first inner marker from that same start lies strictly before end; otherwise it keeps
// the MarkerPair default. When no end is found, inner is never searched.
MarkerPair plain_pair(std::string_view text, std::string_view end, bool end_case,
                      std::string_view inner, bool inner_case, std::size_t from)
{
    MarkerPair pair;
    pair.end = plain_find(text, end, end_case, from);
    if (pair.end == npos)
        return pair;
    // The search starts at from, not at end, so an inner marker that follows end is still found
    // first and is then rejected by the comparison below.
    const std::size_t at = plain_find(text, inner, inner_case, from);
    if (at < pair.end)
        pair.inner = at;
    return pair;
}

// Text from pieces chosen at random: filler of any length, the markers in
// any case, and the markers with one byte changed.
std::string random_text(std::mt19937& random, const std::vector<std::string>& markers)
{
    std::vector<std::string> pieces = {
        "", " ", "<", "</", "\xE3\x80\x80", "div", "span", "&nbsp;", "\"", "v", "g", "p", "c", "x"};
    for (const std::string& marker : markers) {
        // Each marker adds four pieces: itself, its upper-case form (a match only for
        // case-insensitive markers), a near miss with one byte set to '#', and the marker without
        // its last byte. A near miss keeps most of its bytes, so it shares the anchors yet must
        // never be reported.
        pieces.push_back(marker);
        pieces.push_back(text::to_upper_ascii(marker));
        std::string near = marker;
        // The size of the marker is the modulus, so every marker passed in must be non-empty.
        near[random() % near.size()] = '#';
        pieces.push_back(near);
        pieces.push_back(marker.substr(0, marker.size() - 1));
    }
    std::string text;
    // Up to 39 pieces. A count of zero gives an empty text, and the callers allow for that.
    const std::size_t count = random() % 40;
    for (std::size_t k = 0; k < count; ++k) {
        // One time in three, a run of 0 to 89 copies of one filler byte goes in first, so that
        // markers land at varied offsets. The modulus 41 equals the length of the filler alphabet,
        // so any of its bytes can be picked.
        if (random() % 3 == 0)
            text.append(random() % 90, "abcdefghijklmnopqrstuvwxyz0123456789 <>=\""[random() % 41]);
        text += pieces[random() % pieces.size()];
    }
    return text;
}

TEST(MarkerSearch, FindsAMarkerWhereverItStands)
{
    struct Case {
        const char* marker;
        bool ignore_case;
    } const cases[] = {
        {R"(<div class="result c-container)", true},
        {"</span><div", true},
        {R"(<span class="g">)", false},
        {"&nbsp;", false},
        {"x", true},
    };
    for (const Case& c : cases) {
        const PageMarker marker(c.marker, c.ignore_case);
        const std::string as_given = c.marker;
        const std::string shouted = text::to_upper_ascii(c.marker);
        // Sizes 0, 7, …, 196 and offsets in steps of 3 put the marker at the start, the middle and
        // the end of short and long texts. The inner loop runs only where the marker fits, so a
        // size smaller than the marker places nothing.
        for (std::size_t size = 0; size < 200; size += 7) {
            for (std::size_t at = 0; at + as_given.size() <= size; at += 3) {
                for (const std::string* placed : {&as_given, &shouted}) {
                    // No case's marker contains 'q', so the placed copy is the only candidate. The
                    // expected result is at, or npos when the upper-case copy is placed for a
                    // case-sensitive marker such as "&nbsp;".
                    std::string text(size, 'q');
                    text.replace(at, placed->size(), *placed);
                    const std::size_t expected = plain_find(text, c.marker, c.ignore_case, 0);
                    for (const MarkerSearch search : kSearches) {
                        SCOPED_TRACE(std::string(c.marker) + " size " + std::to_string(size) +
                                     " at " + std::to_string(at) +
                                     (search == MarkerSearch::Fastest ? "" : " portable"));
                        ASSERT_EQ(ranking::find_marker(text, marker, 0, search), expected);
                        // Searching from just past it finds nothing.
                        ASSERT_EQ(ranking::find_marker(text, marker, at + 1, search),
                                  plain_find(text, c.marker, c.ignore_case, at + 1));
                    }
                }
            }
        }
    }
}

TEST(MarkerSearch, AgreesWithAPlainSearchOnRandomPages)
{
    const std::vector<std::string> markers = {R"(<div class="result c-container)", "</span><div",
                                              R"(<span class="g">)"};
    const PageMarker start(markers[0], true);
    const PageMarker end(markers[1], true);
    const PageMarker address(markers[2], false);
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random_text(random, markers);
        // from ranges over 0 to size + 1, so one start past the end is tried too; an empty text
        // uses only 0.
        const std::size_t from = text.empty() ? 0 : random() % (text.size() + 2);
        const MarkerPair expected = plain_pair(text, markers[1], true, markers[2], false, from);
        for (const MarkerSearch search : kSearches) {
            SCOPED_TRACE("round " + std::to_string(round) + " from " + std::to_string(from) +
                         (search == MarkerSearch::Fastest ? "" : " portable") + ": " + text);
            // start is checked on its own through find_marker, while end and address go through
            // find_marker_pair with the case flags that plain_pair is given.
            ASSERT_EQ(ranking::find_marker(text, start, from, search),
                      plain_find(text, markers[0], true, from));
            const MarkerPair pair = ranking::find_marker_pair(text, end, address, from, search);
            ASSERT_EQ(pair.end, expected.end);
            ASSERT_EQ(pair.inner, expected.inner);
        }
    }
}

TEST(MarkerSearch, AnEmptyMarkerIsNeverFound)
{
    const PageMarker empty("", true);
    const PageMarker end("</span><div", true);
    for (const MarkerSearch search : kSearches) {
        EXPECT_EQ(ranking::find_marker("abc", empty, 0, search), npos);
        const MarkerPair no_inner =
            ranking::find_marker_pair("abc</span><div", end, empty, 0, search);
        // end is found at offset 3, just after "abc", and the empty inner marker leaves inner at
        // npos.
        EXPECT_EQ(no_inner.end, 3u);
        EXPECT_EQ(no_inner.inner, npos);
        const MarkerPair no_end =
            ranking::find_marker_pair("abc</span><div", empty, end, 0, search);
        // No end is found, so inner stays npos even though the inner marker is on the page.
        EXPECT_EQ(no_end.end, npos);
        EXPECT_EQ(no_end.inner, npos);
    }
}

}  // namespace
