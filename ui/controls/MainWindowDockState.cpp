#include "ui/controls/MainWindowDockState.h"

#include "ui/controls/CSizingControlBar.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include <algorithm>

namespace orbica::shell {

namespace {

struct Side {
    DockBarId id;
    Qt::DockWidgetArea area;
};
constexpr Side SIDES[] = {{DOCKBAR_TOP, Qt::TopDockWidgetArea},
                          {DOCKBAR_LEFT, Qt::LeftDockWidgetArea},
                          {DOCKBAR_RIGHT, Qt::RightDockWidgetArea},
                          {DOCKBAR_BOTTOM, Qt::BottomDockWidgetArea}};

QSize CurrentScreenSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

unsigned SideOf(Qt::DockWidgetArea area)
{
    for (const Side& side : SIDES)
        if (side.area == area)
            return side.id;
    return DOCKBAR_LEFT;
}

// rect moved and shrunk as little as needed to lie on a screen: the one
// that holds its corner, else its centre, else the primary one.
QRect OnAScreen(const QRect& rect)
{
    QScreen* screen = QGuiApplication::screenAt(rect.topLeft());
    if (!screen)
        screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return rect;
    const QRect area = screen->availableGeometry();
    const QSize size = rect.size().boundedTo(area.size());
    const int x = std::clamp(rect.x(), area.left(), area.left() + area.width() - size.width());
    const int y = std::clamp(rect.y(), area.top(), area.top() + area.height() - size.height());
    return QRect(QPoint(x, y), size);
}

bool Lists(const CSettingsBarInfo& record, int id)
{
    return std::find(record.barIds.begin(), record.barIds.end(), static_cast<quintptr>(id)) != record.barIds.end();
}

} // namespace

void CaptureDockState(const QMainWindow& frame, const QList<CSizingControlBar*>& bars, CSettingsDockState& state)
{
    state.screenSize = CurrentScreenSize();
    state.currentScreenSize = state.screenSize;
    for (const Side& side : SIDES) {
        auto record = std::make_unique<CSettingsBarInfo>();
        record->barId = side.id;
        record->dockBar = true;
        record->horizontal = side.area == Qt::TopDockWidgetArea || side.area == Qt::BottomDockWidgetArea;
        record->barIds.push_back(0);
        for (CSizingControlBar* bar : bars)
            if (!bar->isFloating() && frame.dockWidgetArea(bar) == side.area)
                record->barIds.push_back(static_cast<quintptr>(bar->controlId()));
        if (record->barIds.size() > 1)
            record->barIds.push_back(0);  // end of the row
        state.bars.push_back(std::move(record));
    }
    for (CSizingControlBar* bar : bars) {
        auto record = std::make_unique<CSettingsBarInfo>();
        record->barId = static_cast<unsigned>(bar->controlId());
        record->visible = !bar->isHidden();
        record->floating = bar->isFloating();
        const Qt::DockWidgetArea area = frame.dockWidgetArea(bar);
        record->horizontal = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
        record->docking = true;
        record->mruDockId = SideOf(area);
        if (bar->isFloating()) {
            record->position = bar->pos();
            record->mruFloatPosition = bar->pos();
            record->barIds = {0, static_cast<quintptr>(bar->controlId()), 0};
        }
        state.bars.push_back(std::move(record));
    }
}

void ApplyDockState(QMainWindow& frame, const QList<CSizingControlBar*>& bars, const CSettingsDockState& state)
{
    for (CSizingControlBar* bar : bars) {
        const CSettingsBarInfo* record = state.FindBar(static_cast<unsigned>(bar->controlId()));
        if (!record)
            continue;
        Qt::DockWidgetArea area = frame.dockWidgetArea(bar);
        for (const Side& side : SIDES)
            if (const CSettingsBarInfo* sideRecord = state.FindBar(side.id); sideRecord && Lists(*sideRecord, bar->controlId()))
                area = side.area;
        if (!record->floating && (bar->allowedAreas() & area)) {
            if (bar->isFloating())
                bar->setFloating(false);
            if (frame.dockWidgetArea(bar) != area)
                frame.addDockWidget(area, bar);
        }
        if (record->floating && bar->features().testFlag(QDockWidget::DockWidgetFloatable)) {
            bar->setFloating(true);
            // Where it was, unless no screen is there now: a bar off every
            // screen could not be reached again (the library bar has no
            // close button to bring it back).
            const QPoint stored = record->position.x() != CSettingsBarInfo::NO_POSITION ? record->position : bar->pos();
            const QRect placed = OnAScreen(QRect(stored, bar->sizes().floating));
            bar->resize(placed.size());
            bar->move(placed.topLeft());
        }
        // A bar the user cannot close (the library bar) is never left
        // hidden: nothing would show it again.
        bar->setVisible(record->visible || !bar->features().testFlag(QDockWidget::DockWidgetClosable));
    }
    for (CSizingControlBar* bar : bars) {
        // Without a stored record a bar keeps the size the window gave it.
        if (bar->isFloating() || !state.FindBar(static_cast<unsigned>(bar->controlId())))
            continue;
        const Qt::DockWidgetArea area = frame.dockWidgetArea(bar);
        const bool horizontal = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
        if (horizontal)
            frame.resizeDocks({bar}, {bar->sizes().horizontal.height()}, Qt::Vertical);
        else
            frame.resizeDocks({bar}, {bar->sizes().vertical.width()}, Qt::Horizontal);
    }
}

void SaveMainWindowBars(CSettingsStore& store, const QMainWindow& frame, const QList<CSizingControlBar*>& bars)
{
    for (CSizingControlBar* bar : bars) {
        bar->RememberCurrentSize();
        SaveBarSizes(store, BAR_STATE_PROFILE, bar->controlId(), bar->sizes());
    }
    CSettingsDockState state;
    CaptureDockState(frame, bars, state);
    state.SaveToSettings(store, BAR_STATE_PROFILE);
}

void LoadMainWindowBars(CSettingsStore& store, QMainWindow& frame, const QList<CSizingControlBar*>& bars)
{
    // A floating bar is stored at its own window position, so it needs no
    // correction when loaded (a non-zero offset would move it every start).
    for (CSizingControlBar* bar : bars)
        LoadBarSizes(store, BAR_STATE_PROFILE, bar->controlId(), bar->sizes(), QPoint());
    CSettingsDockState state;
    state.currentScreenSize = CurrentScreenSize();
    state.LoadFromSettings(store, BAR_STATE_PROFILE);
    ApplyDockState(frame, bars, state);
}

} // namespace orbica::shell
