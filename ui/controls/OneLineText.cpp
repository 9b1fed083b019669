#include "ui/controls/OneLineText.h"

namespace orbica::ui {

QString OneLineText(const QString& text)
{
    constexpr char16_t LINE_BREAK_MARK = u'\u21B5';
    constexpr char16_t TAB_MARK = u'\u2192';
    qsizetype first = 0;
    while (first < text.size() && text[first] != u'\n' && text[first] != u'\r' && text[first] != u'\t')
        ++first;
    if (first == text.size())
        return text; // the usual case: no copy
    QString shown = text;
    for (qsizetype i = first; i < shown.size(); ++i) {
        const char16_t c = shown[i].unicode();
        if (c == u'\n' || c == u'\r')
            shown[i] = QChar(LINE_BREAK_MARK);
        else if (c == u'\t')
            shown[i] = QChar(TAB_MARK);
    }
    return shown;
}

} // namespace orbica::ui
