// The last libraries opened (four), kept in the settings under
// "Recent_Librarys"/"Library", most recent first.
#pragma once

#include <string>
#include <vector>

namespace orbica {
class CSettingsStore;
}

namespace orbica::shell {

class CRecentLibraryList {
public:
    static constexpr const char* SECTION = "Recent_Librarys";
    static constexpr const char* ENTRY = "Library";
    static constexpr size_t DISPLAY_LENGTH = 30;

    explicit CRecentLibraryList(size_t size = 4) : m_size(size) {}

    // Fills the list from the settings (at most size entries, in stored order).
    void ReadList(const CSettingsStore& settings);
    // Writes the non-blank entries, trimmed, in list order.
    void WriteList(CSettingsStore& settings) const;

    // Puts path (made a full path) first; an equal entry is moved, not
    // repeated; the oldest falls out.
    void Add(const std::string& path);
    // Removes the first entry equal to path (exact comparison).
    void Remove(const std::string& path);

    const std::vector<std::string>& entries() const { return m_entries; }
    size_t size() const { return m_size; }

    // The menu text of an entry: the path shortened to DISPLAY_LENGTH characters
    // by leaving out folders in the middle ("/home/.../lib.cds"); a
    // character is never cut in two.
    static std::string DisplayName(const std::string& path);
    // path as an absolute path without "." and ".." steps, so that an entry
    // keeps naming its file whatever folder the next run starts in.
    static std::string FullPath(const std::string& path);

private:
    size_t m_size;                      // most entries kept
    std::vector<std::string> m_entries; // entry 0 the most recent
};

} // namespace orbica::shell
