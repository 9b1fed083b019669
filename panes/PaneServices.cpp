#include "panes/PaneServices.h"

#include "ui/controls/CMultiTab.h"
#include "platform/storage/StorageStream.h"
#include "ui/CLibraryController.h"

#include <mutex>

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

QString PlainTooltip(const QString& text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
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

QByteArray ReadLibraryStream(const std::string& name, uint64_t maxBytes)
{
    shell::CLibraryController* controller = PaneLibrary();
    if (!controller || !controller->isOpen())
        return {};
    shell::LockedLibrary locked = controller->LockLibrary();
    storage::Storage root = locked->GetStorage();
    if (!root.hasElement(name))
        return {};
    std::unique_ptr<storage::StorageStream> stream = root.openStream(name, storage::OpenMode::ReadOnly);
    if (!stream || stream->size() == 0 || stream->size() > maxBytes)
        return {};
    QByteArray bytes(static_cast<qsizetype>(stream->size()), Qt::Uninitialized);
    if (stream->readExactly(bytes.data(), static_cast<size_t>(bytes.size())))
        return {};
    return bytes;
}

} // namespace orbica::panes
