/*
 * Loads the version resource of an executable into a parsed block and answers string queries from
 * it. A load starts from a cleared state, settles the list of translations and works out once, in
 * m_tables, which string table stands behind each of them, so a query needs one index and one
 * string lookup. m_tables runs parallel to m_translations. A translation must be chosen after
 * loading, since a load sets the index back to 0.
 */
#include "OrbicaMedia/documents/CVersionInfoReader.h"

#include "platform/peversion/PeResourceReader.h"

#include <algorithm>
#include <cstring>

using orbica::peversion::PeResourceReader;
using orbica::peversion::VersionInfoBlock;

void CVersionInfoReader::clear()
{
    m_fixedBlock = {};
    m_data.reset();
    m_translations.clear();
    m_tables.clear();
    m_translationIndex = 0;
    m_translationCount = 0;
    m_isValid = 0;
}

int CVersionInfoReader::load(const char* path)
{
    if (!path)
        return 0;
    clear();
    std::vector<uint8_t> bytes;
    bool sixteenBit = false;
    // A nonzero result means failure here and from parse below, while fixedBlock returns true on
    // success, hence the mixed negation.
    if (PeResourceReader::ReadVersionResourceFromFile(path, bytes, &sixteenBit))
        return 0;
    auto block = std::make_unique<VersionInfoBlock>();
    if (block->parse(bytes.data(), bytes.size(), sixteenBit) || !block->fixedBlock(m_fixedBlock)) {
        m_fixedBlock = {};
        return 0;
    }
    // A file without VarFileInfo is read by its string tables; a
    // translation that names no existing table reads the table of its
    // language, else the first table (MSVC launchers declare 0409/04B0 over
    // a table 080904B0).
    std::vector<VersionInfoBlock::Translation> tables;
    block->stringTables(tables);
    if (!block->translations(m_translations) || m_translations.empty())
        m_translations = tables;
    // The fixed block is already filled at this point, so everything is cleared again to keep it
    // from outliving a failed load.
    if (m_translations.empty()) {
        clear();
        return 0;
    }
    m_tables.clear();
    for (const VersionInfoBlock::Translation& translation : m_translations) {
        const auto same = [&](const VersionInfoBlock::Translation& table) {
            return table.language == translation.language && table.codePage == translation.codePage;
        };
        const auto sameLanguage = [&](const VersionInfoBlock::Translation& table) {
            return table.language == translation.language;
        };
        auto found = std::find_if(tables.begin(), tables.end(), same);
        if (found == tables.end())
            found = std::find_if(tables.begin(), tables.end(), sameLanguage);
        // Without any string table the declared pair itself is stored, which keeps m_tables as
        // long as m_translations.
        m_tables.push_back(found != tables.end() ? *found : tables.empty() ? translation : tables.front());
    }
    m_translationCount = uint32_t(m_translations.size());
    m_data = std::move(block);
    m_isValid = 1;
    return 1;
}

int CVersionInfoReader::query(const char* key, void* buffer, int bufferBytes) const
{
    if (!m_data || !key || !buffer || bufferBytes < 2)
        return 0;
    VersionInfoBlock::Translation translation;
    if (m_translationIndex < m_translationCount)
        translation = m_tables[m_translationIndex];
    std::u16string value;
    if (!m_data->stringValue(translation.language, translation.codePage, key, value))
        return 0;
    // One unit is reserved for the terminator: 10 bytes give 10 / 2 - 1 = 4 units, and 2 bytes
    // give 0, an empty string that still counts as found.
    const size_t limit = size_t(bufferBytes) / 2 - 1;
    if (value.size() > limit) {
        value.resize(limit);
        if (!value.empty() && value.back() >= 0xD800 && value.back() <= 0xDBFF)
            value.pop_back(); // never leave half of a surrogate pair
    }
    for (char16_t& c : value)
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            c = u' ';
    value.push_back(0);
    std::memcpy(buffer, value.data(), value.size() * sizeof(char16_t));
    return 1;
}
