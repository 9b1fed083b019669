// Takes the places of a main window's sizing bars into a dock state and
// puts them back: which side each bar is docked on, whether it floats and
// where, whether it is shown, and the remembered sizes.
#pragma once

#include "ui/controls/CSettingsDockState.h"

#include <QList>

class QMainWindow;

namespace orbica::shell {

class CSizingControlBar;

// The profile the main window keeps its bars under.
inline constexpr const char* BAR_STATE_PROFILE = "BarState";

// Records for the four sides (the ids of their bars, a row ending in 0) and
// for every bar.
void CaptureDockState(const QMainWindow& frame, const QList<CSizingControlBar*>& bars, CSettingsDockState& state);
// Docks, floats, shows and sizes every bar that has a record.
void ApplyDockState(QMainWindow& frame, const QList<CSizingControlBar*>& bars, const CSettingsDockState& state);

// Saves sizes and places of the bars (sizes first, then the dock state).
void SaveMainWindowBars(CSettingsStore& store, const QMainWindow& frame, const QList<CSizingControlBar*>& bars);
// Loads sizes and places; with nothing stored the bars stay as they are.
void LoadMainWindowBars(CSettingsStore& store, QMainWindow& frame, const QList<CSizingControlBar*>& bars);

} // namespace orbica::shell
