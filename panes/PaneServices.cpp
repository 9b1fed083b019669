#include "panes/PaneServices.h"

#include "ui/controls/CMultiTab.h"

namespace orbica::panes {

namespace {
shell::CLibraryController* theController = nullptr;
}

void SetPaneLibrary(shell::CLibraryController* controller) { theController = controller; }
shell::CLibraryController* PaneLibrary() { return theController; }

QString PaneText(unsigned id, const char* fallback, const QString& argument)
{
    QString text = shell::CMultiTab::CaptionText(id);
    if (text.isEmpty() || text == QString::number(id))
        text = QString::fromUtf8(fallback);
    if (!argument.isNull())
        text.replace(QStringLiteral("%s"), argument);
    return text;
}

QString FormatNumbers(QString text, std::initializer_list<qint64> numbers)
{
    qsizetype from = 0;
    for (qint64 number : numbers) {
        const qsizetype at = text.indexOf(QStringLiteral("%d"), from);
        if (at < 0)
            break;
        const QString digits = QString::number(number);
        text.replace(at, 2, digits);
        from = at + digits.size();
    }
    return text;
}

QString CountText(qint64 count, const CountedNoun& noun)
{
    if (count == 1)
        return FormatNumbers(PaneText(noun.singularId, noun.singular), {count});
    return FormatNumbers(PaneText(noun.pluralId, noun.plural), {count});
}

} // namespace orbica::panes
