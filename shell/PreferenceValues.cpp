#include "shell/PreferenceValues.h"

#include "catalogue/settings/CSettingsStore.h"

namespace orbica::shell {

PreferenceValues ReadPreferences(const CSettingsStore& settings)
{
    PreferenceValues values;
    values.defaultLibrary = settings.ReadString(PREFERENCE_SECTION_NAME, "DefaultLib");
    values.stylesheet = settings.ReadString(PREFERENCE_SECTION_NAME, "DefaultXSLFile");
    values.depthIndex = settings.ReadInt(PREFERENCE_SECTION_NAME, "DefaultDepth", 0);
    return values;
}

int WritePreferenceChanges(CSettingsStore& settings, const PreferenceValues& atOpen, const PreferenceValues& now)
{
    int written = 0;
    if (now.defaultLibrary != atOpen.defaultLibrary) {
        settings.WriteString(PREFERENCE_SECTION_NAME, "DefaultLib", now.defaultLibrary.c_str());
        ++written;
    }
    if (now.stylesheet != atOpen.stylesheet) {
        settings.WriteString(PREFERENCE_SECTION_NAME, "DefaultXSLFile", now.stylesheet.c_str());
        ++written;
    }
    if (now.depthIndex != atOpen.depthIndex) {
        settings.WriteInt(PREFERENCE_SECTION_NAME, "DefaultDepth", now.depthIndex);
        ++written;
    }
    settings.Save();
    return written;
}

} // namespace orbica::shell
