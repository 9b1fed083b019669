#include "reports/search/SearchMatcher.h"

#include "catalogue/TextHelpers.h"
#include "platform/core/ByteCursor.h"
#include "platform/text/CaseFold.h"
#include "platform/text/Utf8.h"
#include "reports/search/CpuFeatures.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A declaration longer than this is left to the parser.
constexpr size_t MAX_DECLARATION_BYTES = 512;
constexpr size_t RECORD_LENGTH_BYTES = 4; // listings: a 32-bit little-endian byte count before each record

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool HasWildcard(std::string_view text) { return text.find_first_of("*?[") != std::string_view::npos; }

// The first bytes of a document and the declaration at its very start
// settle the encoding the parser reads it in; nothing later can change it.
// True when that is UTF-8; bodyStart is then where the declaration ends.
bool HasUtf8Prologue(std::string_view bytes, size_t* bodyStart)
{
    size_t at = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    // "<" and a zero byte begin UTF-16 or UCS-4; anything else but "<" is
    // some other form (EBCDIC, another byte-order mark, not XML).
    if (bytes.size() - at < 2 || bytes[at] != '<' || bytes[at + 1] == '\0')
        return false;
    *bodyStart = at;
    if (bytes.substr(at, 5) != "<?xml")
        return true;
    const std::string_view head = bytes.substr(at, MAX_DECLARATION_BYTES);
    const size_t end = head.find("?>");
    if (end == std::string_view::npos)
        return false;
    const std::string_view declaration = head.substr(0, end);
    size_t name = declaration.find("encoding");
    if (name != std::string_view::npos) {
        size_t value = declaration.find_first_of("\"'", name);
        if (value == std::string_view::npos)
            return false;
        const size_t close = declaration.find(declaration[value], value + 1);
        if (close == std::string_view::npos ||
            !orbica::text::AsciiEqualsNoCase(declaration.substr(value + 1, close - value - 1), "UTF-8"))
            return false;
    }
    *bodyStart = at + end + 2;
    return true;
}

// True when text may reach a content handler split in two pieces with
// markup between them: "<!" (a comment or a CDATA section) or "<?" (a
// processing instruction), or spelled by a character reference ("&#").
// The byte before a "#", "!" or "?" at at (at >= 1) makes one of the pairs.
bool PairEndsAt(std::string_view body, size_t at)
{
    const char mark = body[at];
    const char before = body[at - 1];
    return (mark == '#' && before == '&') || ((mark == '!' || mark == '?') && before == '<');
}

#if defined(ORBICA_SEARCH_X86)
// The scan below, sixty-four bytes at a time; returns where it stopped.
__attribute__((target("avx2"))) size_t FindPairAvx2(std::string_view body, size_t at, bool* found)
{
    constexpr size_t STEP = 64;
    const __m256i hash = _mm256_set1_epi8('#');
    const __m256i bang = _mm256_set1_epi8('!');
    const __m256i question = _mm256_set1_epi8('?');
    for (; at + STEP <= body.size(); at += STEP) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(body.data() + at));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(body.data() + at + 32));
        const __m256i low = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(first, hash), _mm256_cmpeq_epi8(first, bang)),
                                            _mm256_cmpeq_epi8(first, question));
        const __m256i high = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(second, hash), _mm256_cmpeq_epi8(second, bang)),
            _mm256_cmpeq_epi8(second, question));
        if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high)))
            continue; // the common case: none of the three
        const uint64_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
                              static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32;
        for (uint64_t rest = mask; rest; rest &= rest - 1) {
            if (PairEndsAt(body, at + static_cast<size_t>(__builtin_ctzll(rest)))) {
                *found = true;
                return at;
            }
        }
    }
    return at;
}
#endif

// True when text may reach a content handler split in two pieces with
// markup between them: "<!" (a comment or a CDATA section) or "<?" (a
// processing instruction), or spelled by a character reference ("&#").
bool MaySplitOrReference(std::string_view body)
{
    // The second bytes are the rarer ones in file names: all three are
    // looked for in one pass, and the byte before each is checked.
    size_t at = 1;
#if defined(ORBICA_SEARCH_X86)
    if (CpuHasAvx2()) {
        bool found = false;
        at = FindPairAvx2(body, at, &found);
        if (found)
            return true;
    }
#endif
    for (; at < body.size(); ++at)
        if ((body[at] == '#' || body[at] == '!' || body[at] == '?') && PairEndsAt(body, at))
            return true;
    return false;
}

} // namespace

const std::vector<FoldedSpelling>& NonAsciiSpellingsOfAscii()
{
    // U+0130 DOTTED CAPITAL I, U+0131 DOTLESS I, U+017F LONG S, U+212A
    // KELVIN SIGN: the test of this table checks it against the folding of
    // every code point.
    static const std::vector<FoldedSpelling> spellings = {
        {"\xC4\xB0", 'i'}, {"\xC4\xB1", 'i'}, {"\xC5\xBF", 's'}, {"\xE2\x84\xAA", 'k'}};
    return spellings;
}

SearchMatcher::SearchMatcher(std::string_view pattern, bool caseSensitive, bool exact)
    : m_pattern(pattern), m_caseSensitive(caseSensitive), m_exact(exact)
{
    if (exact)
        return;
    std::string_view rest = pattern;
    Form form = Form::AtStart;
    if (!rest.empty() && rest[0] == '*') {
        rest.remove_prefix(1);
        form = Form::Anywhere;
    }
    if (HasWildcard(rest) || !orbica::text::IsAscii(pattern))
        return;
    m_literal.assign(rest);
    if (!caseSensitive) {
        // Per code point folding as MatchText compares; ASCII folds to ASCII.
        std::transform(m_literal.begin(), m_literal.end(), m_literal.begin(), AsciiLower);
        for (const FoldedSpelling& spelling : NonAsciiSpellingsOfAscii())
            if (m_literal.find(spelling.folded) != std::string::npos)
                m_spellings.push_back(spelling.bytes);
    }
    m_finder = FoldedLiteralFinder(m_literal, caseSensitive);
    m_form = form;
    m_literalIsPlain = !m_literal.empty();
    for (char c : m_literal) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view(" _-.,()+=!@$%^~|/\\:;{}").find(c) != std::string_view::npos;
        if (!plain)
            m_literalIsPlain = false;
    }
}

bool SearchMatcher::HoldsSpelling(std::string_view bytes) const
{
    for (const std::string& spelling : m_spellings)
        if (bytes.find(spelling) != std::string_view::npos)
            return true;
    return false;
}

bool SearchMatcher::Matches(std::string_view text) const
{
    if (m_form == Form::General)
        return MatchText(text, m_pattern, m_caseSensitive, m_exact);
    // Above ASCII the byte search answers as MatchText only for valid UTF-8
    // (each character then stands as itself) without a character that folds
    // to one of the pattern's.
    if (!orbica::text::IsAscii(text) && (!orbica::text::IsValidUtf8(text) || HoldsSpelling(text)))
        return MatchText(text, m_pattern, m_caseSensitive, m_exact);
    if (m_literal.empty())
        return true;
    if (m_form == Form::AtStart)
        return text.size() >= m_literal.size() && m_finder.Find(text.substr(0, m_literal.size())) == 0;
    return m_finder.In(text);
}

bool SearchMatcher::MaySpellOtherwise(std::string_view bytes) const
{
    size_t bodyStart = 0;
    if (!HasUtf8Prologue(bytes, &bodyStart))
        return true;
    const std::string_view body = bytes.substr(bodyStart);
    return MaySplitOrReference(body) || HoldsSpelling(body);
}

bool SearchMatcher::MayMatchInDocument(std::string_view bytes) const
{
    if (m_form == Form::General || !m_literalIsPlain)
        return true;
    return m_finder.In(bytes) || MaySpellOtherwise(bytes);
}

bool SearchMatcher::LiteralPlaces(std::string_view bytes, std::vector<size_t>* places) const
{
    places->clear();
    if (m_form == Form::General || !m_literalIsPlain || MaySpellOtherwise(bytes))
        return false;
    for (size_t at = m_finder.Find(bytes); at != std::string_view::npos; at = m_finder.Find(bytes, at + 1))
        places->push_back(at);
    return true;
}

bool SearchMatcher::MayMatchInListings(std::string_view bytes) const
{
    if (m_form == Form::General || !m_literalIsPlain)
        return true;
    if (m_finder.In(bytes))
        return true;
    // Each record is a document of its own, with a declaration of its own.
    size_t position = 0;
    while (position < bytes.size()) {
        if (bytes.size() - position < RECORD_LENGTH_BYTES)
            return true; // damaged: the parse reports it
        const uint64_t length = orbica::LoadU32LE(reinterpret_cast<const uint8_t*>(bytes.data() + position));
        const size_t start = position + RECORD_LENGTH_BYTES;
        if (length > bytes.size() - start)
            return true;
        if (MaySpellOtherwise(bytes.substr(start, static_cast<size_t>(length))))
            return true;
        position = start + static_cast<size_t>(length);
    }
    return false;
}
