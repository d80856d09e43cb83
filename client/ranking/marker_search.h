#pragma once
// Finding a result page's markers fast enough that a scan costs about one
// read of the page. A marker is prepared once: its two least common bytes
// become anchors, and a vector pass keeps only the positions where both
// anchors agree; those few are compared in full.

#include <cstddef>
#include <string>
#include <string_view>

namespace ranking {

class PageMarker {
public:
    // `ignore_case` folds ASCII letters only, as the text routines do.
    PageMarker(std::string_view text, bool ignore_case);

    // The marker as searched for: folded when the case is ignored.
    std::string_view text() const { return m_text; }
    std::size_t size() const { return m_text.size(); }
    bool ignores_case() const { return m_fold; }
    // Whether the marker stands at `at` (the text holds size() bytes there).
    bool stands_at(const char* at) const;

    // The two anchor offsets within the marker and their wanted bytes.
    std::size_t first_anchor() const { return m_first; }
    std::size_t second_anchor() const { return m_second; }

private:
    std::string m_text;  // folded when the case is ignored
    bool m_fold;
    std::size_t m_first = 0;
    std::size_t m_second = 0;
};

// Which search runs: the vector one where the processor has AVX2, or the
// text routines' own on any processor. Both give the same answers.
enum class MarkerSearch { Fastest, Portable };

// The first place at or after `from` where `marker` stands; npos when none.
std::size_t find_marker(std::string_view text, const PageMarker& marker, std::size_t from,
                        MarkerSearch search = MarkerSearch::Fastest);

struct MarkerPair {
    std::size_t end = std::string_view::npos;    // the first `end` marker
    std::size_t inner = std::string_view::npos;  // the first `inner` marker before it
};

// One pass for a block's two questions: where its `end` marker stands (the
// first at or after `from`) and where the first `inner` marker before that
// begins. `inner` is npos when none begins before the end (or no end).
MarkerPair find_marker_pair(std::string_view text, const PageMarker& end, const PageMarker& inner,
                            std::size_t from, MarkerSearch search = MarkerSearch::Fastest);

}  // namespace ranking
