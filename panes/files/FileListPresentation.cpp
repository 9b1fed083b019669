#include "panes/files/FileListPresentation.h"

#include <QApplication>
#include <QDateTime>
#include <QStyle>

namespace orbica::panes {

FileListPresentation::FileListPresentation()
{
    m_folderIcon = QIcon::fromTheme(QStringLiteral("folder"), QApplication::style()->standardIcon(QStyle::SP_DirIcon));
    m_fileIcon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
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
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), m_fileIcon));
    m_iconsByType.insert(type.name(), icon);
    return icon;
}

QString FileListPresentation::SizeText(int64_t bytes) const
{
    if (bytes < 0)
        return {};
    return m_locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString FileListPresentation::DateTimeText(int64_t seconds) const
{
    if (seconds == 0)
        return {};
    return m_locale.toString(QDateTime::fromSecsSinceEpoch(seconds), QLocale::ShortFormat);
}

} // namespace orbica::panes
