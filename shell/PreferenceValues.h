// The application's preferences in the settings store (section
// "App-Preference", per user): the library opened at start, the report
// stylesheet and the default scan depth. A value is written only when it
// differs from what the dialog opened with, so confirming without changes
// leaves the settings file as it was.
#pragma once

#include <string>

namespace orbica {
class CSettingsStore;
}

namespace orbica::shell {

inline constexpr const char* PREFERENCE_SECTION_NAME = "App-Preference";
// Depth list: index 0 "all levels", then the depths 1 to 255.
inline constexpr int MAX_DEFAULT_DEPTH = 255;

struct PreferenceValues {
    std::string defaultLibrary; // "DefaultLib"
    std::string stylesheet;     // "DefaultXSLFile"
    int depthIndex = 0;         // "DefaultDepth"; -1 when nothing is chosen

    bool operator==(const PreferenceValues&) const = default;
};

PreferenceValues ReadPreferences(const CSettingsStore& settings);

// Writes each value of now that differs from atOpen (exact comparison), then
// saves the store (which writes the file only when something changed).
// Returns the number of values written.
int WritePreferenceChanges(CSettingsStore& settings, const PreferenceValues& atOpen, const PreferenceValues& now);

} // namespace orbica::shell
