#include "panes/files/FileListPresentation.h"

#include <QApplication>
#include <QDateTime>
#include <QStandardPaths>
#include <QStyle>

namespace orbica::panes {

namespace {

// Desktops without a theme of their own (a bare X session, a window
// manager alone) name none, or only "hicolor", which holds no file types:
// the installed freedesktop theme stands in for them.
void EnsureIconTheme()
{
    static const bool done = [] {
        // Without a platform theme Qt looks in its own resources alone.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                               QStringLiteral("icons"), QStandardPaths::LocateDirectory))
            if (!paths.contains(folder))
                paths << folder;
        QIcon::setThemeSearchPaths(paths);
        const QString theme = QIcon::themeName();
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        if (theme.isEmpty() || theme == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)done;
}

// The generic icon of a type's media class ("image-x-generic" for image/*).
QString MediaClassIconName(const QString& typeName)
{
    const QString media = typeName.section(QLatin1Char('/'), 0, 0);
    if (media == QLatin1String("image") || media == QLatin1String("audio") || media == QLatin1String("video") ||
        media == QLatin1String("text") || media == QLatin1String("font"))
        return media + QStringLiteral("-x-generic");
    return QStringLiteral("application-x-generic");
}

} // namespace

FileListPresentation::FileListPresentation()
{
    EnsureIconTheme();
    m_folderIcon = QIcon::fromTheme(QStringLiteral("folder"), QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    m_fileIcon = QIcon::fromTheme(QStringLiteral("text-x-generic"), QApplication::style()->standardIcon(QStyle::SP_FileIcon));
}

QMimeType FileListPresentation::TypeOf(const QString& fileName) const
{
    // By name only: the file itself is on a disc that may not be there.
    return m_mimeDatabase.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
}

QString FileListPresentation::FileTypeName(const QString& fileName) const
{
    const QMimeType type = TypeOf(fileName);
    if (!type.isValid() || type.isDefault())
        return {};
    return type.comment();
}

QString FileListPresentation::FolderTypeName() const { return QApplication::translate("FileList", "Folder"); }

QIcon FileListPresentation::FileIcon(const QString& fileName) const
{
    const QMimeType type = TypeOf(fileName);
    if (!type.isValid() || type.isDefault())
        return m_fileIcon;
    auto found = m_iconsByType.constFind(type.name());
    if (found != m_iconsByType.constEnd())
        return *found;
    // The type's own icon, else its generic one, else its media class's.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(MediaClassIconName(type.name()), m_fileIcon);
    m_iconsByType.insert(type.name(), icon);
    return icon;
}

QString FileListPresentation::SizeText(int64_t bytes) const
{
    if (bytes < 0)
        return {};
    if (bytes == 1)
        return QApplication::translate("FileList", "1 byte"); // Qt's own text says "1 bytes"
    return m_locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString FileListPresentation::WidestDateTimeText() const
{
    return DateTimeText(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)).toSecsSinceEpoch());
}

QString FileListPresentation::DateTimeText(int64_t seconds) const
{
    if (seconds == 0)
        return {};
    return m_locale.toString(QDateTime::fromSecsSinceEpoch(seconds), QLocale::ShortFormat);
}

} // namespace orbica::panes
