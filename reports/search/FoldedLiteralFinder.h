// A byte search for one ASCII literal, with or without regard to ASCII case:
// the search's quick answer to "do these bytes hold the text?", at the speed
// of a memory scan.
//
// Sixteen positions are tried at once on the literal's first and last bytes
// (letters compared with their case bit set, so one compare takes both
// cases); only a position where both agree is compared in full.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class FoldedLiteralFinder {
public:
    FoldedLiteralFinder() = default;
    // literal: lower-case ASCII when !caseSensitive; must not be empty for Find.
    FoldedLiteralFinder(std::string_view literal, bool caseSensitive);

    // The first position at or after from where bytes hold the literal, or npos.
    size_t Find(std::string_view bytes, size_t from = 0) const;
    bool In(std::string_view bytes) const { return Find(bytes) != std::string_view::npos; }

private:
    bool SameAt(const char* at) const; // the whole literal at at (bounds checked by the caller)

    std::string m_literal;       // as given
    unsigned char m_firstOr = 0; // OR-ed into a byte before it is compared with the first byte
    unsigned char m_lastOr = 0;  // the same for the last byte
    bool m_caseSensitive = true;
};
