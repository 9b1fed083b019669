#include "shell/CRecentLibraryList.h"

#include "catalogue/settings/CSettingsStore.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <filesystem>

namespace orbica::shell {

namespace {

std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Bytes from the start of text that hold at most count whole characters
// (UTF-8; an ill-formed run counts as one, as CountCodePoints counts it).
size_t PrefixBytes(const std::string& text, size_t count)
{
    size_t bytes = 0;
    for (size_t characters = 0; bytes < text.size() && characters < count; ++characters)
        orbica::text::DecodeUtf8(text, bytes);
    return bytes;
}

// The last count whole characters of text.
std::string Suffix(const std::string& text, size_t count)
{
    const size_t total = orbica::text::CountCodePoints(text);
    return total <= count ? text : text.substr(PrefixBytes(text, total - count));
}

} // namespace

std::string CRecentLibraryList::FullPath(const std::string& path)
{
    if (Trim(path).empty()) // a blank entry stays blank (and is not written)
        return path;
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error)
        return path;
    return full.lexically_normal().string();
}

void CRecentLibraryList::ReadList(const CSettingsStore& settings)
{
    m_entries.clear();
    std::vector<std::string> stored;
    if (!settings.ReadStringList(SECTION, ENTRY, &stored))
        return;
    for (const std::string& path : stored) {
        if (m_entries.size() == m_size)
            break;
        if (!path.empty())
            m_entries.push_back(path);
    }
}

void CRecentLibraryList::WriteList(CSettingsStore& settings) const
{
    std::vector<std::string> values;
    for (const std::string& entry : m_entries) {
        std::string trimmed = Trim(entry);
        if (!trimmed.empty())
            values.push_back(trimmed);
    }
    settings.WriteStringList(SECTION, ENTRY, values);
}

void CRecentLibraryList::Add(const std::string& path)
{
    if (path.empty())
        return;
    const std::string full = FullPath(path);
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), full), m_entries.end());
    m_entries.insert(m_entries.begin(), full);
    if (m_entries.size() > m_size)
        m_entries.resize(m_size);
}

void CRecentLibraryList::Remove(const std::string& path)
{
    auto found = std::find(m_entries.begin(), m_entries.end(), path);
    if (found != m_entries.end())
        m_entries.erase(found);
}

std::string CRecentLibraryList::DisplayName(const std::string& path)
{
    if (orbica::text::CountCodePoints(path) <= DISPLAY_LENGTH)
        return path;
    size_t lastSlash = path.find_last_of('/');
    std::string fileName = lastSlash == std::string::npos ? path : path.substr(lastSlash + 1);
    const size_t nameLength = orbica::text::CountCodePoints(fileName);
    if (nameLength + 4 >= DISPLAY_LENGTH)
        return "..." + Suffix(path, DISPLAY_LENGTH - 3);
    size_t keep = DISPLAY_LENGTH - nameLength - 4; // room for ".../"
    return path.substr(0, PrefixBytes(path, keep)) + ".../" + fileName;
}

} // namespace orbica::shell
