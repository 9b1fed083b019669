// Catalogue texts in one line of a list, tree or caption. File names may
// hold line feeds, carriage returns and tabs: drawn as they stand, a line
// feed makes its row (and, with uniform row heights, every row) two or more
// lines tall, and a carriage return vanishes. They are drawn as visible
// marks instead; the stored text is unchanged.
#pragma once

#include <QString>

namespace orbica::ui {

// text with each character that breaks a line (line feed, carriage return,
// vertical tab, form feed, U+0085, U+2028, U+2029) shown as U+21B5 and each
// tab as U+2192; text itself when it holds none of them.
QString OneLineText(const QString& text);

} // namespace orbica::ui
