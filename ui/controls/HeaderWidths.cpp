/*
 * Turns a header's section widths into a list of decimal strings in the shared settings store and
 * back. Both directions build the same section name from the list's key. Both also go by logical
 * index, so a column the user dragged elsewhere still gets its own width.
 */
#include "ui/controls/HeaderWidths.h"

#include "ui/controls/ControlSettings.h"

#include "catalogue/settings/CSettingsStore.h"

#include <QHeaderView>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace orbica::shell {

namespace {

constexpr const char* WIDTHS_SECTION = "cx_listctrl_cols";
constexpr const char* WIDTH_ITEM = "cx_d";
constexpr long MAX_WIDTH = 100000;

std::string SectionOf(const QString& listKey) { return std::string(WIDTHS_SECTION) + "/" + listKey.toStdString(); }

} // namespace

void SaveHeaderWidths(const QHeaderView& header, const QString& listKey)
{
    CSettingsStore* settings = ControlSettings();
    if (!settings || listKey.isEmpty() || header.count() <= 1)
        return;
    std::vector<std::string> widths;
    for (int i = 0; i < header.count(); ++i)
        widths.push_back(std::to_string(header.sectionSize(i)));
    settings->WriteStringList(SectionOf(listKey), WIDTH_ITEM, widths);
}

bool LoadHeaderWidths(QHeaderView& header, const QString& listKey)
{
    CSettingsStore* settings = ControlSettings();
    if (!settings || listKey.isEmpty())
        return false;
    std::vector<std::string> widths;
    if (!settings->ReadStringList(SectionOf(listKey), WIDTH_ITEM, &widths))
        return false;
    // With five stored widths and three columns the first three are set; with two stored, the
    // third column keeps its width.
    const int count = std::min<int>(static_cast<int>(widths.size()), header.count());
    for (int i = 0; i < count; ++i) {
        // Leading digits count, as a C conversion reads them; junk reads as 0.
        const long width = std::strtol(widths[i].c_str(), nullptr, 10);
        // "120px" gives 120, "-5" gives 0 and "250000" gives 100000.
        header.resizeSection(i, static_cast<int>(std::clamp(width, 0L, MAX_WIDTH)));
    }
    return count > 0;
}

} // namespace orbica::shell
