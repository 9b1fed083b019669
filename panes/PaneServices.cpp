#include "panes/PaneServices.h"

#include "ui/controls/CMultiTab.h"
#include "platform/storage/StorageStream.h"
#include "ui/CLibraryController.h"
#include "catalogue/CTreePosition.h"
#include "catalogue/library/LibraryTotals.h"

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

QString NodeStatusText(const ::CCatalogXmlDoc* doc, int kind, const std::vector<uint16_t>& categoryPath)
{
    if (kind == CTreePosition::KIND_ENTRY)
        return PaneText(601, "Entry");
    if (!doc)
        return {};
    if (kind == CTreePosition::KIND_CATEGORY) {
        const int64_t entries = library::CountDiscsInCategory(*doc, categoryPath);
        return entries ? CountText(entries, COUNT_ENTRIES) : PaneText(599, "No entries");
    }
    int64_t categories = 0, entries = 0;
    library::CountCategoriesAndDiscs(*doc, &categories, &entries);
    return LibraryStatusText(categories, entries);
}

QString LibraryStatusText(int64_t categories, int64_t entries)
{
    if (entries)
        return CountText(categories, COUNT_CATEGORIES) + QStringLiteral(", ") + CountText(entries, COUNT_ENTRIES);
    return categories ? PaneText(599, "No entries") : PaneText(596, "The library is empty");
}

} // namespace orbica::panes
