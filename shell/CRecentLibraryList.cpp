#include "shell/CRecentLibraryList.h"

#include "catalogue/settings/CSettingsStore.h"

#include <algorithm>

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

} // namespace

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
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), path), m_entries.end());
    m_entries.insert(m_entries.begin(), path);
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
    if (path.size() <= DISPLAY_LENGTH)
        return path;
    size_t lastSlash = path.find_last_of('/');
    std::string fileName = lastSlash == std::string::npos ? path : path.substr(lastSlash + 1);
    if (fileName.size() + 4 >= DISPLAY_LENGTH)
        return "..." + path.substr(path.size() - (DISPLAY_LENGTH - 3));
    size_t keep = DISPLAY_LENGTH - fileName.size() - 4; // room for ".../"
    return path.substr(0, keep) + ".../" + fileName;
}

} // namespace orbica::shell
