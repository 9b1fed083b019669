// The column widths of a list, kept in the settings store under the list's
// key ("cx_listctrl_cols/<key>", one "cx_d" item per column).
#pragma once

#include <QString>

class QHeaderView;

namespace orbica::shell {

// Writes the widths of header's sections; nothing without a store or key,
// or for a list of one column.
void SaveHeaderWidths(const QHeaderView& header, const QString& listKey);
// Sets the stored widths (as many as both have); false when none were stored.
bool LoadHeaderWidths(QHeaderView& header, const QString& listKey);

} // namespace orbica::shell
