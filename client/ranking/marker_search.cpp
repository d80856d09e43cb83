#include "client/ranking/marker_search.h"

#include "text/fold.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VARNEL_MARKER_AVX2 1
#include <immintrin.h>
#endif

namespace ranking {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// How often a byte turns up in result pages, roughly: markup punctuation and
// the commonest letters make poor anchors, rare letters good ones. UTF-8
// bytes of Chinese text are everywhere on these pages.
int commonness(unsigned char c)
{
    static constexpr std::string_view markup = " <>\"=/'\n\t.-";
    static constexpr std::string_view frequent = "etaoinsr";
    static constexpr std::string_view usual = "hldcumfp";
    if (markup.find(static_cast<char>(c)) != npos)
        return 8;
    if (frequent.find(static_cast<char>(c)) != npos)
        return 6;
    if (c >= 0x80)
        return 5;
    if (usual.find(static_cast<char>(c)) != npos || (c >= '0' && c <= '9'))
        return 4;
    if (c >= 'a' && c <= 'z')
        return 2;
    return 3;
}

bool is_lower_letter(char c)
{
    return c >= 'a' && c <= 'z';
}

#if VARNEL_MARKER_AVX2

bool has_avx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

// A marker's two anchors as vector constants. A letter of a marker that
// ignores case matches either case once 0x20 is OR-ed in: that maps both
// cases onto the lower one and no other byte onto it.
struct Sieve {
    std::size_t first;
    std::size_t second;
    __m256i first_want;
    __m256i first_fold;
    __m256i second_want;
    __m256i second_fold;
};

__attribute__((target("avx2"))) Sieve sieve_of(const PageMarker& marker)
{
    auto fold = [&marker](char c) {
        return marker.ignores_case() && is_lower_letter(c) ? 0x20 : 0;
    };
    const char a = marker.text()[marker.first_anchor()];
    const char b = marker.text()[marker.second_anchor()];
    return {marker.first_anchor(),     marker.second_anchor(), _mm256_set1_epi8(a),
            _mm256_set1_epi8(fold(a)), _mm256_set1_epi8(b),    _mm256_set1_epi8(fold(b))};
}

__attribute__((target("avx2"))) inline std::uint32_t sift32(const char* at, const Sieve& s)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + s.first));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + s.second));
    const __m256i both =
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, s.first_fold), s.first_want),
                         _mm256_cmpeq_epi8(_mm256_or_si256(b, s.second_fold), s.second_want));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(both));
}

// Bit k: both anchors agree at position at + k.
__attribute__((target("avx2"))) inline std::uint64_t sift64(const char* at, const Sieve& s)
{
    return sift32(at, s) | std::uint64_t{sift32(at + 32, s)} << 32;
}

// The hot loops call nothing, so the sieves stay in registers. Each walks
// stretches of 64 positions that all lie at or before `last` and stops at
// the first one holding a candidate (its hits set) or where the whole
// stretches end (hits zero); it returns that stretch's first position.
__attribute__((target("avx2"), noinline)) std::size_t
sift_one(const char* data, std::size_t i, std::size_t last, const Sieve& s, std::uint64_t& hits)
{
    const Sieve sieve = s;  // a copy no store below can alias
    for (; last - i >= 63 && i <= last; i += 64) {
        const std::uint64_t found = sift64(data + i, sieve);
        if (found != 0) {
            hits = found;
            return i;
        }
    }
    hits = 0;
    return i;
}

__attribute__((target("avx2"), noinline)) std::size_t
sift_two(const char* data, std::size_t i, std::size_t last, const Sieve& s, const Sieve& t,
         std::uint64_t& s_hits, std::uint64_t& t_hits)
{
    const Sieve first = s;
    const Sieve second = t;
    for (; last - i >= 63 && i <= last; i += 64) {
        const std::uint64_t found_first = sift64(data + i, first);
        const std::uint64_t found_second = sift64(data + i, second);
        if ((found_first | found_second) != 0) {
            s_hits = found_first;
            t_hits = found_second;
            return i;
        }
    }
    s_hits = t_hits = 0;
    return i;
}

#endif

}  // namespace

PageMarker::PageMarker(std::string_view text, bool ignore_case) : m_fold(ignore_case)
{
    if (ignore_case)
        text::append_folded(m_text, text);
    else
        m_text = std::string(text);
    // The least common byte first; the second is the least common of the
    // rest, the farther the better when several tie.
    int best = 1 << 30;
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        const int score = commonness(static_cast<unsigned char>(m_text[i]));
        if (score < best) {
            best = score;
            m_first = i;
        }
    }
    best = 1 << 30;
    std::size_t distance = 0;
    m_second = m_first;
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        if (i == m_first)
            continue;
        const int score = commonness(static_cast<unsigned char>(m_text[i]));
        const std::size_t d = i > m_first ? i - m_first : m_first - i;
        if (score < best || (score == best && d > distance)) {
            best = score;
            distance = d;
            m_second = i;
        }
    }
}

bool PageMarker::stands_at(const char* at) const
{
    if (!m_fold)
        return std::string_view(at, m_text.size()) == m_text;
    for (std::size_t k = 0; k < m_text.size(); ++k)
        if (text::fold_ascii(at[k]) != m_text[k])
            return false;
    return true;
}

namespace {

// Without AVX2: the text routines' own searches (SSE2).
std::size_t find_plain(std::string_view text, const PageMarker& marker, std::size_t from)
{
    return marker.ignores_case() ? text::find_folded(text, marker.text(), from)
                                 : text::find_bytes(text, marker.text(), from);
}

#if VARNEL_MARKER_AVX2

__attribute__((target("avx2"))) std::size_t find_avx2(std::string_view text,
                                                      const PageMarker& marker, std::size_t from)
{
    const char* data = text.data();
    const std::size_t last = text.size() - marker.size();
    const Sieve sieve = sieve_of(marker);
    std::size_t i = from;
    while (true) {
        std::uint64_t hits = 0;
        i = sift_one(data, i, last, sieve, hits);
        if (hits == 0)
            break;
        for (; hits != 0; hits &= hits - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctzll(hits));
            if (marker.stands_at(data + at))
                return at;
        }
        i += 64;
    }
    for (; i <= last; ++i)
        if (marker.stands_at(data + i))
            return i;
    return npos;
}

__attribute__((target("avx2"))) MarkerPair find_pair_avx2(std::string_view text,
                                                          const PageMarker& end,
                                                          const PageMarker& inner, std::size_t from)
{
    const char* data = text.data();
    const std::size_t size = text.size();
    const Sieve end_sieve = sieve_of(end);
    const Sieve inner_sieve = sieve_of(inner);
    MarkerPair found;
    std::size_t i = from;
    // Both markers fit at every position the stretches cover.
    const std::size_t widest = std::max(end.size(), inner.size());
    while (size >= widest) {
        std::uint64_t ends = 0;
        std::uint64_t inners = 0;
        i = found.inner == npos
                ? sift_two(data, i, size - widest, end_sieve, inner_sieve, ends, inners)
                : sift_one(data, i, size - widest, end_sieve, ends);
        if ((ends | inners) == 0)
            break;
        for (std::uint64_t hits = ends | inners; hits != 0; hits &= hits - 1) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctzll(hits));
            if ((ends >> bit & 1u) && end.stands_at(data + i + bit)) {
                found.end = i + bit;
                return found;
            }
            if (found.inner == npos && (inners >> bit & 1u) && inner.stands_at(data + i + bit))
                found.inner = i + bit;
        }
        i += 64;
    }
    for (; i < size; ++i) {
        if (i + end.size() <= size && end.stands_at(data + i)) {
            found.end = i;
            return found;
        }
        if (found.inner == npos && i + inner.size() <= size && inner.stands_at(data + i))
            found.inner = i;
    }
    return MarkerPair{};
}

#endif

}  // namespace

std::size_t find_marker(std::string_view text, const PageMarker& marker, std::size_t from,
                        MarkerSearch search)
{
    const std::size_t n = marker.size();
    if (n == 0 || from > text.size() || text.size() - from < n)
        return npos;
#if VARNEL_MARKER_AVX2
    if (search == MarkerSearch::Fastest && has_avx2())
        return find_avx2(text, marker, from);
#else
    (void)search;
#endif
    return find_plain(text, marker, from);
}

MarkerPair find_marker_pair(std::string_view text, const PageMarker& end, const PageMarker& inner,
                            std::size_t from, MarkerSearch search)
{
    if (inner.size() == 0)
        return {find_marker(text, end, from, search)};
    if (end.size() == 0 || from > text.size())
        return {};
#if VARNEL_MARKER_AVX2
    if (search == MarkerSearch::Fastest && has_avx2())
        return find_pair_avx2(text, end, inner, from);
#else
    (void)search;
#endif
    MarkerPair found;
    found.end = find_plain(text, end, from);
    if (found.end == npos)
        return found;
    // Only an inner marker that begins before the end counts.
    const std::size_t reach = std::min(text.size(), found.end + inner.size() - 1);
    found.inner = find_plain(text.substr(0, reach), inner, from);
    return found;
}

}  // namespace ranking
