// A byte search for one ASCII literal, with or without regard to ASCII case:
// the search's quick answer to "do these bytes hold the text?", at the speed
// of a memory scan.
//
// Thirty-two positions are tried at once (where the processor has AVX2;
// one at a time elsewhere) on two of the literal's bytes, the two least
// common in content documents, so that few positions pass (a literal's
// last byte "e" would pass at every "<e>"); letters are compared with their
// case bit set, so one compare takes both cases. Only a position where both
// agree is compared in full.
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
    // One of the two bytes tried first (m_first.at <= m_second.at).
    struct Probe {
        size_t at = 0;                  // offset in the literal
        unsigned char byte = 0;         // the literal's byte there
        unsigned char caseOr = 0;       // OR-ed into a text byte before the compare
    };

    bool SameAt(const char* at) const; // the whole literal at at (bounds checked by the caller)
    // Tries the positions from *at on, thirty-two at a time, while the loads
    // stay inside the bytes (last: the last position the literal fits at);
    // returns a match, or npos with *at where it stopped.
    size_t FindAvx2(const char* data, size_t last, size_t* at) const;

    std::string m_literal; // as given
    Probe m_first;
    Probe m_second;
    bool m_caseSensitive = true;
};
