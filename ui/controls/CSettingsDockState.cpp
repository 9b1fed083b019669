/*
 * Moves bar records and bar sizes between memory and integer keys of the settings store. Loading a
 * state reads the summary first, because each record scales its positions by the stored screen
 * size as it loads; currentScreenSize must therefore be set before the load, and while it is unset
 * positions stay as stored. Saving writes the records, then a summary with their count and
 * screenSize, which the caller must keep in step with the positions. LoadBarSizes works on a
 * temporary state, so a state the caller already holds does not see its changes.
 */
#include "ui/controls/CSettingsDockState.h"

#include "catalogue/settings/CSettingsStore.h"

#include <QtGlobal>

namespace orbica::shell {

namespace {

// Profile "Main" with index 2 gives "Main-Bar2". The index is the record's number in the store,
// not the bar's id.
std::string BarSection(const std::string& profile, int index) { return profile + "-Bar" + std::to_string(index); }
std::string SummarySection(const std::string& profile) { return profile + "-Summary"; }
std::string SizeSection(const std::string& profile, int id) { return profile + "-SCBar-" + std::to_string(id); }
// The key of entry i of a record's bar list. "#" cannot stand in an element
// name of the settings document, so the entries are "Bar.0", "Bar.1", ...
std::string BarListKey(size_t i) { return "Bar." + std::to_string(i); }

int Scale(int value, int from, int to)
{
    // A screen size can be unknown: 0 when the summary lacks it, -1 in a default QSize. The value
    // then passes through unchanged, which also avoids a division by zero.
    if (from <= 0 || to <= 0 || from == to)
        return value;
    // The product is formed in 64 bits so that it cannot overflow an int. Going from 1280 to 1920,
    // 640 becomes 640 * 1920 / 1280 = 960; fractions are cut toward zero.
    return static_cast<int>(static_cast<long long>(value) * to / from);
}

} // namespace

bool CSettingsBarInfo::LoadFromSettings(CSettingsStore& store, const std::string& profile, int index,
                                        const CSettingsDockState& state)
{
    const std::string section = BarSection(profile, index);
    auto read = [&](const char* key, int fallback) { return store.ReadInt(section, key, fallback); };
    barId = static_cast<unsigned>(read("BarID", 0));
    // The fallbacks here are the values SaveToSettings leaves out, so a default changed on one
    // side must change on the other too.
    visible = read("Visible", 1) != 0;
    horizontal = read("Horz", 1) != 0;
    floating = read("Floating", 0) != 0;
    position = state.ScalePoint(QPoint(read("XPos", NO_POSITION), read("YPos", NO_POSITION)));
    mruWidth = read("MRUWidth", NO_MRU_WIDTH);
    docking = read("Docking", 0) != 0;
    // The MRU dock and float keys are written only together with Docking. Without it these members
    // keep the values they had before the call.
    if (docking) {
        mruDockId = static_cast<unsigned>(read("MRUDockID", 0));
        QRect stored;
        // The edges are stored as QRect reports them, with right and bottom inclusive: left 10 and
        // width 100 are stored as 10 and 109. setCoords takes them back in the same form.
        stored.setCoords(read("MRUDockLeftPos", 0), read("MRUDockTopPos", 0), read("MRUDockRightPos", 0),
                         read("MRUDockBottomPos", 0));
        mruDockRect = state.ScaleRect(stored);
        mruFloatStyle = static_cast<unsigned>(read("MRUFloatStyle", 0));
        mruFloatPosition = state.ScalePoint(QPoint(read("MRUFloatXPos", 0), read("MRUFloatYPos", 0)));
    }
    // A stored count is bounded by what the store can plausibly hold.
    const int count = std::clamp(read("Bars", 0), 0, 4096);
    // Loading into a record that was used before replaces its list rather than adding to it.
    barIds.clear();
    for (int i = 0; i < count; ++i)
        barIds.push_back(static_cast<quintptr>(static_cast<unsigned>(read(BarListKey(static_cast<size_t>(i)).c_str(), 0))));
    return barId != 0;
}

bool CSettingsBarInfo::SaveToSettings(CSettingsStore& store, const std::string& profile, int index) const
{
    const std::string section = BarSection(profile, index);
    store.WriteString(section, nullptr, nullptr);  // the section with all its keys, when it exists
    // The section has been emptied by now, so a side with nothing to store leaves no old record
    // behind. Returning false tells the caller that this number is still free for the next record.
    if (dockBar && visible && !floating && position == QPoint(NO_POSITION, NO_POSITION) && barIds.size() <= 1)
        return false;
    auto write = [&](const char* key, int value) { store.WriteInt(section, key, value); };
    write("BarID", static_cast<int>(barId));
    if (!visible)
        write("Visible", 0);
    // Horz is stored for floating bars only; a docked record reads back as horizontal.
    if (floating) {
        write("Horz", horizontal ? 1 : 0);
        write("Floating", 1);
    }
    if (position.x() != NO_POSITION)
        write("XPos", position.x());
    if (position.y() != NO_POSITION)
        write("YPos", position.y());
    if (mruWidth != NO_MRU_WIDTH)
        write("MRUWidth", mruWidth);
    if (docking) {
        write("Docking", 1);
        write("MRUDockID", static_cast<int>(mruDockId));
        write("MRUDockLeftPos", mruDockRect.left());
        write("MRUDockTopPos", mruDockRect.top());
        write("MRUDockRightPos", mruDockRect.right());
        write("MRUDockBottomPos", mruDockRect.bottom());
        write("MRUFloatStyle", static_cast<int>(mruFloatStyle));
        write("MRUFloatXPos", mruFloatPosition.x());
        write("MRUFloatYPos", mruFloatPosition.y());
    }
    // Zeros are written like any other entry, because they mark the row breaks. The list 0, 101, 0
    // is stored as Bars 3 with Bar.0 = 0, Bar.1 = 101 and Bar.2 = 0.
    if (barIds.size() > 1) {
        write("Bars", static_cast<int>(barIds.size()));
        for (size_t i = 0; i < barIds.size(); ++i)
            write(BarListKey(i).c_str(), static_cast<int>(barIds[i]));
    }
    return true;
}

CSettingsDockState::~CSettingsDockState() { bars.clear(); }

QPoint CSettingsDockState::ScalePoint(const QPoint& point) const
{
    return QPoint(Scale(point.x(), screenSize.width(), currentScreenSize.width()),
                  Scale(point.y(), screenSize.height(), currentScreenSize.height()));
}

QRect CSettingsDockState::ScaleRect(const QRect& rect) const
{
    QRect scaled;
    // The corners are scaled as points and the size follows from them. From 1280 to 1920 pixels, x
    // edges 100 and 199 become 150 and 298, so a width of 100 turns into 149.
    scaled.setTopLeft(ScalePoint(rect.topLeft()));
    scaled.setBottomRight(ScalePoint(rect.bottomRight()));
    return scaled;
}

void CSettingsDockState::LoadFromSettings(CSettingsStore& store, const std::string& profile)
{
    const std::string summary = SummarySection(profile);
    screenSize = QSize(store.ReadInt(summary, "ScreenCX", 0), store.ReadInt(summary, "ScreenCY", 0));
    // The limit keeps a damaged count from creating a huge number of records; a negative one loads
    // none.
    const int count = std::clamp(store.ReadInt(summary, "Bars", 0), 0, 4096);
    for (int i = 0; i < count; ++i) {
        auto bar = std::make_unique<CSettingsBarInfo>();
        // The result is ignored on purpose of numbering: a record with id 0 is kept too, so in a
        // state that started empty bars[i] is record i, which LoadBarSizes relies on when it
        // writes back.
        bar->LoadFromSettings(store, profile, i, *this);
        bars.push_back(std::move(bar));
    }
}

void CSettingsDockState::SaveToSettings(CSettingsStore& store, const std::string& profile) const
{
    int written = 0;
    for (const auto& bar : bars)
        if (bar->SaveToSettings(store, profile, written))
            ++written;
    const std::string summary = SummarySection(profile);
    // The count bounds what a later load reads, so higher numbered sections left by a save with
    // more bars are ignored.
    store.WriteInt(summary, "Bars", written);
    store.WriteInt(summary, "ScreenCX", screenSize.width());
    store.WriteInt(summary, "ScreenCY", screenSize.height());
}

// Returns the first match. The record stays owned by bars, and the pointer survives growth of the
// vector because the elements are held by unique_ptr.
CSettingsBarInfo* CSettingsDockState::FindBar(unsigned barId) const
{
    for (const auto& bar : bars)
        if (bar->barId == barId)
            return bar.get();
    return nullptr;
}

void SaveBarSizes(CSettingsStore& store, const std::string& profile, int controlId, const SizingBarSizes& sizes)
{
    const std::string section = SizeSection(profile, controlId);
    store.WriteInt(section, "sizeHorzCX", sizes.horizontal.width());
    store.WriteInt(section, "sizeHorzCY", sizes.horizontal.height());
    store.WriteInt(section, "sizeVertCX", sizes.vertical.width());
    store.WriteInt(section, "sizeVertCY", sizes.vertical.height());
    store.WriteInt(section, "sizeFloatCX", sizes.floating.width());
    store.WriteInt(section, "sizeFloatCY", sizes.floating.height());
}

void LoadBarSizes(CSettingsStore& store, const std::string& profile, int controlId, SizingBarSizes& sizes,
                  QPoint floatingOffset)
{
    // With a zero offset the records are neither read nor rewritten.
    if (!floatingOffset.isNull()) {
        CSettingsDockState state;
        // The current screen size is still invalid here, so the positions load unscaled and the
        // offset is added in stored coordinates.
        state.LoadFromSettings(store, profile);
        state.currentScreenSize = state.screenSize;  // rewrite as stored, unscaled
        for (size_t i = 0; i < state.bars.size(); ++i) {
            CSettingsBarInfo& bar = *state.bars[i];
            if (!bar.floating)
                continue;
            for (quintptr id : bar.barIds)
                if (id == static_cast<quintptr>(controlId)) {
                    bar.position += floatingOffset;
                    // The move is written to the store at once, so another call with the same
                    // offset shifts the record again.
                    bar.SaveToSettings(store, profile, static_cast<int>(i));
                }
        }
    }
    const std::string section = SizeSection(profile, controlId);
    // The minimum applies to the fallback as well as to a stored value: a stored 20 with a minimum
    // of 33 gives 33.
    auto read = [&](const char* key, int current, int minimum) { return std::max(minimum, store.ReadInt(section, key, current)); };
    sizes.horizontal = QSize(read("sizeHorzCX", sizes.horizontal.width(), sizes.minHorizontal.width()),
                             read("sizeHorzCY", sizes.horizontal.height(), sizes.minHorizontal.height()));
    sizes.vertical = QSize(read("sizeVertCX", sizes.vertical.width(), sizes.minVertical.width()),
                           read("sizeVertCY", sizes.vertical.height(), sizes.minVertical.height()));
    sizes.floating = QSize(read("sizeFloatCX", sizes.floating.width(), sizes.minFloating.width()),
                           read("sizeFloatCY", sizes.floating.height(), sizes.minFloating.height()));
}

} // namespace orbica::shell
