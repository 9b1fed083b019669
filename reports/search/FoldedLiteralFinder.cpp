#include "reports/search/FoldedLiteralFinder.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char CASE_BIT = 0x20; // set in 'a'..'z', clear in 'A'..'Z'

bool IsLowerAsciiLetter(char c) { return c >= 'a' && c <= 'z'; }

// The bit to OR into a text byte so that it equals the literal's byte c in
// either case (only letters have two cases).
unsigned char CaseMask(char c, bool caseSensitive)
{
    return !caseSensitive && IsLowerAsciiLetter(c) ? CASE_BIT : 0;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

FoldedLiteralFinder::FoldedLiteralFinder(std::string_view literal, bool caseSensitive)
    : m_literal(literal), m_caseSensitive(caseSensitive)
{
    if (!m_literal.empty()) {
        m_firstOr = CaseMask(m_literal.front(), caseSensitive);
        m_lastOr = CaseMask(m_literal.back(), caseSensitive);
    }
}

bool FoldedLiteralFinder::SameAt(const char* at) const
{
    if (m_caseSensitive)
        return std::memcmp(at, m_literal.data(), m_literal.size()) == 0;
    for (size_t k = 0; k < m_literal.size(); ++k)
        if (AsciiLower(at[k]) != m_literal[k])
            return false;
    return true;
}

size_t FoldedLiteralFinder::Find(std::string_view bytes, size_t from) const
{
    const size_t length = m_literal.size();
    if (length == 0 || from > bytes.size() || bytes.size() - from < length)
        return std::string_view::npos;
    const char* data = bytes.data();
    const size_t last = bytes.size() - length; // the last position the literal fits at
    const unsigned char first = static_cast<unsigned char>(m_literal.front());
    const unsigned char final = static_cast<unsigned char>(m_literal.back());
    size_t at = from;
#if defined(__SSE2__)
    constexpr size_t LANES = 16;
    const __m128i firstOr = _mm_set1_epi8(static_cast<char>(m_firstOr));
    const __m128i lastOr = _mm_set1_epi8(static_cast<char>(m_lastOr));
    const __m128i firstByte = _mm_set1_epi8(static_cast<char>(first));
    const __m128i lastByte = _mm_set1_epi8(static_cast<char>(final));
    // Positions at .. at+15 while the last one's last byte is inside bytes.
    while (at <= last && last - at >= LANES - 1) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + length - 1));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(starts, firstOr), firstByte),
                                           _mm_cmpeq_epi8(_mm_or_si128(ends, lastOr), lastByte));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(both));
        while (mask) {
            const size_t candidate = at + static_cast<size_t>(__builtin_ctz(mask));
            if (SameAt(data + candidate))
                return candidate;
            mask &= mask - 1;
        }
        at += LANES;
    }
#endif
    for (; at <= last; ++at) {
        if ((static_cast<unsigned char>(data[at]) | m_firstOr) != first ||
            (static_cast<unsigned char>(data[at + length - 1]) | m_lastOr) != final)
            continue;
        if (SameAt(data + at))
            return at;
    }
    return std::string_view::npos;
}
