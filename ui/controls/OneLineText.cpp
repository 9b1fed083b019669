#include "ui/controls/OneLineText.h"

namespace orbica::ui {

namespace {

constexpr char16_t LINE_BREAK_MARK = u'\u21B5';
constexpr char16_t TAB_MARK = u'\u2192';

// What a text layout breaks a line at (Qt's delegates turn "\n" into U+2028).
bool BreaksALine(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028' ||
           c == u'\u2029';
}

} // namespace

QString OneLineText(const QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && !BreaksALine(text[first].unicode()) && text[first] != u'\t')
        ++first;
    if (first == text.size())
        return text; // the usual case: no copy
    QString shown = text;
    for (qsizetype i = first; i < shown.size(); ++i) {
        const char16_t c = shown[i].unicode();
        if (BreaksALine(c))
            shown[i] = QChar(LINE_BREAK_MARK);
        else if (c == u'\t')
            shown[i] = QChar(TAB_MARK);
    }
    return shown;
}

} // namespace orbica::ui
