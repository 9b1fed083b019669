// Loads the version resource of an executable and answers string queries
// under one of its translations (internal to libOrbicaMedia).
//
// Invariants:
//  1. m_isValid is 1 only while the data holds a fixed block with the right
//     signature and at least one translation (from the translation table,
//     else the string tables).
//  3. m_tables has an entry per translation: the string table it reads.
//  2. A translation index at or past m_translationCount reads as language 0,
//     code page 0.
#pragma once

#include "platform/peversion/VersionInfoBlock.h"

#include <cstdint>
#include <memory>
#include <vector>

class CVersionInfoReader {
public:
    CVersionInfoReader() = default;
    virtual ~CVersionInfoReader() = default;

    // Reads the version resource of the file at path (UTF-8); returns the
    // valid flag. A null path gives 0.
    int load(const char* path);
    // Frees the version data; the reader becomes invalid.
    void clear();

    // The value of key under the chosen translation, as UTF-16 in buffer:
    // at most bufferBytes / 2 - 1 units and a terminating zero; controls
    // other than TAB, LF and CR become blanks. 1 when found, else 0.
    int query(const char* key, void* buffer, int bufferBytes) const;

    int isValid() const { return m_isValid; }
    const orbica::peversion::VersionInfoBlock::FixedBlock& fixedBlock() const { return m_fixedBlock; }
    const std::vector<orbica::peversion::VersionInfoBlock::Translation>& translations() const
    {
        return m_translations;
    }
    void chooseTranslation(uint32_t index) { m_translationIndex = index; }
    uint32_t translationCount() const { return m_translationCount; }

private:
    orbica::peversion::VersionInfoBlock::FixedBlock m_fixedBlock{};           // copy, signature first
    std::unique_ptr<orbica::peversion::VersionInfoBlock> m_data;              // parsed resource, owned
    std::vector<orbica::peversion::VersionInfoBlock::Translation> m_translations; // language / code page pairs
    std::vector<orbica::peversion::VersionInfoBlock::Translation> m_tables;       // the table each one reads
    uint32_t m_translationIndex = 0;                                          // chosen translation
    uint32_t m_translationCount = 0;                                          // entries in m_translations
    int m_isValid = 0;                                                        // see invariant 1
};
