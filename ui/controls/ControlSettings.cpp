/*
 * Keeps a borrowed pointer to the shared settings store, which nothing here ever deletes.
 */
#include "ui/controls/ControlSettings.h"

namespace orbica::shell {

namespace {
CSettingsStore* theControlSettings = nullptr;
}

CSettingsStore* ControlSettings() { return theControlSettings; }
void SetControlSettings(CSettingsStore* settings) { theControlSettings = settings; }

} // namespace orbica::shell
