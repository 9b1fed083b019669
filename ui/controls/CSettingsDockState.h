// The places of the main window's bars and the sizes of its sizing bars,
// kept in the settings store as integers (per user) instead of an opaque
// blob:
//
//   section                      keys
//   <profile>-Summary            Bars, ScreenCX, ScreenCY
//   <profile>-Bar<n>             one bar record (CSettingsBarInfo), n = 0, 1, ...
//   <profile>-SCBar-<id>         sizeHorzCX/CY, sizeVertCX/CY, sizeFloatCX/CY
//
// A record's keys: BarID, Visible, Horz, Floating, XPos, YPos, MRUWidth,
// Docking, MRUDockID, MRUDock{Left,Top,Right,Bottom}Pos, MRUFloatStyle,
// MRUFloat{X,Y}Pos, and its bar list as Bars with Bar.0, Bar.1, ...
//
// A record's keys are written only when they differ from their default
// (table in CSettingsBarInfo::SaveToSettings); its section is emptied first,
// so a key from an earlier save never outlives its condition.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>
#include <string>
#include <vector>

namespace orbica {
class CSettingsStore;
}

namespace orbica::shell {

class CSettingsDockState;

// The ids of the four docking sides (they hold the bars' ids in their lists).
enum DockBarId : unsigned {
    DOCKBAR_TOP = 0xE81B,
    DOCKBAR_LEFT = 0xE81C,
    DOCKBAR_RIGHT = 0xE81D,
    DOCKBAR_BOTTOM = 0xE81E,
};

class CSettingsBarInfo {
public:
    static constexpr int NO_POSITION = -1;
    static constexpr int NO_MRU_WIDTH = 32767;

    virtual ~CSettingsBarInfo() = default;

    // Reads record index with the defaults below, positions scaled from the
    // state's remembered screen to the current one. True when the bar id
    // read is not 0.
    bool LoadFromSettings(CSettingsStore& store, const std::string& profile, int index, const CSettingsDockState& state);
    // Empties the record's section, then writes it unless it is an empty
    // docking side (visible, docked, no position, at most one list entry).
    bool SaveToSettings(CSettingsStore& store, const std::string& profile, int index) const;

    unsigned barId = 0;
    bool visible = true;
    bool floating = false;
    bool horizontal = true;
    bool dockBar = false;                 // a docking side (not stored)
    QPoint position{NO_POSITION, NO_POSITION};
    int mruWidth = NO_MRU_WIDTH;
    bool docking = false;
    unsigned mruDockId = 0;
    QRect mruDockRect;                    // stored as left, top, right, bottom
    unsigned mruFloatStyle = 0;
    QPoint mruFloatPosition;
    std::vector<quintptr> barIds;         // a side's bars, 0 separating rows
};

class CSettingsDockState {
public:
    ~CSettingsDockState();

    // Appends the records stored under profile (records already held stay).
    void LoadFromSettings(CSettingsStore& store, const std::string& profile);
    // Writes the records with consecutive numbers from 0 (skipped ones leave
    // no gap), then the summary.
    void SaveToSettings(CSettingsStore& store, const std::string& profile) const;

    // The screen the positions were saved on, and the current one.
    QSize screenSize;
    QSize currentScreenSize;
    QPoint ScalePoint(const QPoint& point) const;
    QRect ScaleRect(const QRect& rect) const;

    std::vector<std::unique_ptr<CSettingsBarInfo>> bars;

    // The record of a bar id, null when none.
    CSettingsBarInfo* FindBar(unsigned barId) const;
};

// The three remembered sizes of a sizing bar and their minimums.
struct SizingBarSizes {
    QSize horizontal{200, 100};  // docked at the top or bottom
    QSize vertical{200, 200};    // docked at the left or right
    QSize floating{200, 200};
    QSize minHorizontal{33, 32};
    QSize minVertical{33, 32};
    QSize minFloating{37, 32};
};

// Writes all six sizes of the bar with that control id.
void SaveBarSizes(CSettingsStore& store, const std::string& profile, int controlId, const SizingBarSizes& sizes);
// Moves every floating record that lists this bar by floatingOffset and
// rewrites it, then reads the six sizes (defaults: the current ones), each
// raised to its minimum.
void LoadBarSizes(CSettingsStore& store, const std::string& profile, int controlId, SizingBarSizes& sizes,
                  QPoint floatingOffset);

} // namespace orbica::shell
