#include "OrbicaMedia/CExecutable.h"

#include "OrbicaMedia/MediaTextConversion.h"
#include "OrbicaMedia/documents/CVersionInfoReader.h"
#include "platform/peversion/LanguageNames.h"
#include "platform/text/Utf8.h"

#include <cstdio>
#include <exception>
#include <cstring>

namespace {

constexpr uint16_t NEUTRAL_LANGUAGE = 0;
constexpr uint16_t UNICODE_CODE_PAGE = 1200;
constexpr size_t MAX_LANGUAGE_NAME = 56; // characters of one language name

// The UTF-16 text that CVersionInfoReader::query left in the buffer.
std::string BufferText(const void* buffer, int bytes)
{
    const auto* bytePointer = static_cast<const unsigned char*>(buffer);
    std::u16string units;
    for (size_t i = 0; i + 1 < size_t(bytes); i += 2) {
        char16_t unit;
        std::memcpy(&unit, bytePointer + i, sizeof(unit)); // the lent buffer need not be aligned
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    return orbica::media::ReplaceXmlForbidden(orbica::text::Utf16ToUtf8(units));
}

std::string ShortLanguageName(uint16_t language)
{
    std::u16string name = orbica::text::Utf8ToUtf16(orbica::peversion::LanguageName(language));
    if (name.size() > MAX_LANGUAGE_NAME)
        name.resize(MAX_LANGUAGE_NAME);
    return orbica::text::Utf16ToUtf8(name);
}

} // namespace

CExecutable::CExecutable(const char* path, void* scratch, int scratchBytes)
{
    // Nothing may escape the library: running out of memory while reading
    // leaves the object invalid.
    try {
        for (MediaText* text : {&m_info.comments, &m_info.companyName, &m_info.fileDescription, &m_info.fileVersion,
                                &m_info.languages, &m_info.internalName, &m_info.legalCopyright, &m_info.legalTrademarks,
                                &m_info.originalFilename, &m_info.productName, &m_info.productVersion,
                                &m_info.specialBuild})
            text->setNull();
        m_versionInfo = std::make_unique<CVersionInfoReader>();
        if (!m_versionInfo->load(path))
            return;
        if (!scratch || scratchBytes <= 0) {
            orbica::media::ShowOutOfMemoryMessage();
            return;
        }
        std::memset(scratch, 0, size_t(scratchBytes));

        const auto& translations = m_versionInfo->translations();
        std::string languages;
        for (size_t i = 0; i < translations.size(); ++i) {
            if (i)
                languages += ",";
            languages += ShortLanguageName(translations[i].language);
        }
        m_info.languages = languages;

        m_versionInfo->chooseTranslation(0);
        if (m_versionInfo->query("SpecialBuild", scratch, scratchBytes))
            m_info.specialBuild = BufferText(scratch, scratchBytes);

        uint32_t chosen = 0;
        for (uint32_t i = 0; i < translations.size(); ++i) {
            if (translations[i].language == NEUTRAL_LANGUAGE && translations[i].codePage == UNICODE_CODE_PAGE) {
                chosen = i;
                break;
            }
        }
        m_versionInfo->chooseTranslation(chosen);

        const auto& fixed = m_versionInfo->fixedBlock();
        char version[48];
        std::snprintf(version, sizeof(version), "%d.%d.%d.%d", int(fixed[2] >> 16), int(fixed[2] & 0xFFFF),
                      int(fixed[3] >> 16), int(fixed[3] & 0xFFFF));
        m_info.fileVersion = version;

        const std::pair<const char*, MediaText*> keys[] = {
            {"Comments", &m_info.comments},
            {"CompanyName", &m_info.companyName},
            {"FileDescription", &m_info.fileDescription},
            {"InternalName", &m_info.internalName},
            {"LegalCopyright", &m_info.legalCopyright},
            {"LegalTrademarks", &m_info.legalTrademarks},
            {"OriginalFilename", &m_info.originalFilename},
            {"ProductName", &m_info.productName},
            {"ProductVersion", &m_info.productVersion},
            {"SpecialBuild", &m_info.specialBuild},
        };
        for (const auto& [key, field] : keys)
            if (m_versionInfo->query(key, scratch, scratchBytes))
                *field = BufferText(scratch, scratchBytes);

        m_isValid = 1;
        m_versionInfo->clear();
    } catch (const std::exception&) {
        m_isValid = 0;
        orbica::media::ShowOutOfMemoryMessage();
    }
}

CExecutable::~CExecutable() = default;

void CExecutable::ResetPorps(tag_ModuleInfo& info)
{
    for (MediaText* text : {&info.comments, &info.companyName, &info.fileDescription, &info.fileVersion,
                            &info.languages, &info.internalName, &info.legalCopyright, &info.legalTrademarks,
                            &info.originalFilename, &info.productName, &info.productVersion, &info.specialBuild})
        *text = "";
}

CExecutable::tag_ModuleInfo* CExecutable::getfileInfo() { return m_isValid ? &m_info : nullptr; }
