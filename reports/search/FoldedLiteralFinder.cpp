#include "reports/search/FoldedLiteralFinder.h"

#include "reports/search/CpuFeatures.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

constexpr unsigned char CASE_BIT = 0x20; // set in 'a'..'z', clear in 'A'..'Z'

// The bytes of content documents, most common first: the markup and the
// element names, digits and the hexadecimal of the dates, then names'
// letters in the order of English text. A byte not listed is rarer than all.
constexpr std::string_view COMMON_BYTES = "<>/0123456789abcde ABCDEF._-tonisrhlumgpfwyvkjxqzTONISRHLUMGPFWYVKJXQZ";

bool IsLowerAsciiLetter(char c) { return c >= 'a' && c <= 'z'; }

// The bit to OR into a text byte so that it equals the literal's byte c in
// either case (only letters have two cases).
unsigned char CaseMask(char c, bool caseSensitive)
{
    return !caseSensitive && IsLowerAsciiLetter(c) ? CASE_BIT : 0;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// How common c is (lower is rarer), counting both cases of a letter when
// the search takes either.
size_t Commonness(char c, bool caseSensitive)
{
    size_t place = COMMON_BYTES.find(c);
    if (!caseSensitive && IsLowerAsciiLetter(c))
        place = std::min(place, COMMON_BYTES.find(static_cast<char>(c - 'a' + 'A')));
    return place == std::string_view::npos ? 0 : COMMON_BYTES.size() - place;
}

} // namespace

FoldedLiteralFinder::FoldedLiteralFinder(std::string_view literal, bool caseSensitive)
    : m_literal(literal), m_caseSensitive(caseSensitive)
{
    if (m_literal.empty())
        return;
    auto rarer = [&](size_t a, size_t b) {
        return Commonness(m_literal[a], caseSensitive) < Commonness(m_literal[b], caseSensitive);
    };
    size_t first = 0;
    for (size_t k = 1; k < m_literal.size(); ++k)
        if (rarer(k, first))
            first = k;
    // The second is another byte where there is one: the same byte twice
    // agrees as often as once.
    size_t second = first;
    for (size_t k = 0; k < m_literal.size(); ++k) {
        if (k == first)
            continue;
        if (second == first) {
            second = k;
            continue;
        }
        const bool otherByte = m_literal[k] != m_literal[first];
        const bool secondOtherByte = m_literal[second] != m_literal[first];
        if (otherByte != secondOtherByte ? otherByte : rarer(k, second))
            second = k;
    }
    if (second < first)
        std::swap(first, second);
    m_first = {first, static_cast<unsigned char>(m_literal[first]), CaseMask(m_literal[first], caseSensitive)};
    m_second = {second, static_cast<unsigned char>(m_literal[second]), CaseMask(m_literal[second], caseSensitive)};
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

#if defined(ORBICA_SEARCH_X86)
namespace {

// The two bytes to compare, each in every lane.
struct ProbeBytes {
    __m256i firstOr, firstByte, secondOr, secondByte;
    size_t firstAt, secondAt;
};

// 0xFF in the lanes of the positions from at on whose two bytes agree.
__attribute__((target("avx2"))) inline __m256i Agreeing(const ProbeBytes& probes, const char* at)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + probes.firstAt));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + probes.secondAt));
    return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, probes.firstOr), probes.firstByte),
                            _mm256_cmpeq_epi8(_mm256_or_si256(b, probes.secondOr), probes.secondByte));
}

} // namespace

__attribute__((target("avx2"))) size_t FoldedLiteralFinder::FindAvx2(const char* data, size_t last,
                                                                     size_t* position) const
{
    constexpr size_t LANES = 32;
    const __m256i firstOr = _mm256_set1_epi8(static_cast<char>(m_first.caseOr));
    const __m256i secondOr = _mm256_set1_epi8(static_cast<char>(m_second.caseOr));
    const __m256i firstByte = _mm256_set1_epi8(static_cast<char>(m_first.byte));
    const __m256i secondByte = _mm256_set1_epi8(static_cast<char>(m_second.byte));
    size_t at = *position;
    const ProbeBytes probes{firstOr, firstByte, secondOr, secondByte, m_first.at, m_second.at};
    // The first of a block's agreeing positions (a mask) that holds the
    // whole literal.
    auto firstMatch = [&](unsigned agreeing, size_t from) {
        for (unsigned mask = agreeing; mask; mask &= mask - 1) {
            const size_t candidate = from + static_cast<size_t>(__builtin_ctz(mask));
            if (SameAt(data + candidate))
                return candidate;
        }
        return std::string_view::npos;
    };
    // Two blocks at a time while the last position of both fits: the loads
    // end inside the bytes. Most pairs of blocks hold no candidate at all.
    while (at <= last && last - at >= 2 * LANES - 1) {
        const __m256i low = Agreeing(probes, data + at);
        const __m256i high = Agreeing(probes, data + at + LANES);
        const __m256i any = _mm256_or_si256(low, high);
        if (!_mm256_testz_si256(any, any)) {
            size_t found = firstMatch(static_cast<unsigned>(_mm256_movemask_epi8(low)), at);
            if (found == std::string_view::npos)
                found = firstMatch(static_cast<unsigned>(_mm256_movemask_epi8(high)), at + LANES);
            if (found != std::string_view::npos)
                return found;
        }
        at += 2 * LANES;
    }
    if (at <= last && last - at >= LANES - 1) {
        const size_t found = firstMatch(static_cast<unsigned>(_mm256_movemask_epi8(Agreeing(probes, data + at))), at);
        if (found != std::string_view::npos)
            return found;
        at += LANES;
    }
    *position = at;
    return std::string_view::npos;
}
#endif

size_t FoldedLiteralFinder::Find(std::string_view bytes, size_t from) const
{
    const size_t length = m_literal.size();
    if (length == 0 || from > bytes.size() || bytes.size() - from < length)
        return std::string_view::npos;
    const char* data = bytes.data();
    const size_t last = bytes.size() - length; // the last position the literal fits at
    size_t at = from;
#if defined(ORBICA_SEARCH_X86)
    if (CpuHasAvx2()) {
        const size_t found = FindAvx2(data, last, &at);
        if (found != std::string_view::npos)
            return found;
    }
#endif
    // The positions left (all of them on a processor without AVX2).
    for (; at <= last; ++at) {
        if ((static_cast<unsigned char>(data[at + m_first.at]) | m_first.caseOr) != m_first.byte ||
            (static_cast<unsigned char>(data[at + m_second.at]) | m_second.caseOr) != m_second.byte)
            continue;
        if (SameAt(data + at))
            return at;
    }
    return std::string_view::npos;
}
