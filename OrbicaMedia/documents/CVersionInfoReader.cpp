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
    if (PeResourceReader::ReadVersionResourceFromFile(path, bytes, &sixteenBit))
        return 0;
    auto block = std::make_unique<VersionInfoBlock>();
    if (block->parse(bytes.data(), bytes.size(), sixteenBit) || !block->fixedBlock(m_fixedBlock)) {
        m_fixedBlock = {};
        return 0;
    }
    if (!block->translations(m_translations) || m_translations.empty()) {
        clear();
        return 0;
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
        translation = m_translations[m_translationIndex];
    std::u16string value;
    if (!m_data->stringValue(translation.language, translation.codePage, key, value))
        return 0;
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
