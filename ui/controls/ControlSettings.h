// The settings store that the controls keep their state in (column widths,
// histories, bar places): the program's one store, set by the main window.
#pragma once

namespace orbica {
class CSettingsStore;
}

namespace orbica::shell {

// Null until set; controls then keep nothing.
CSettingsStore* ControlSettings();
void SetControlSettings(CSettingsStore* settings);

} // namespace orbica::shell
