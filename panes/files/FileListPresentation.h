// How the file list shows a row's type, icon, size and time on this
// desktop: types and icons by name from the shared MIME database and the
// icon theme ("PDF document"), sizes and times in the user's locale. Names
// without a known type keep the list's own text.
#pragma once

#include <QHash>
#include <QIcon>
#include <QLocale>
#include <QMimeDatabase>
#include <QString>

#include <cstdint>

namespace orbica::panes {

class FileListPresentation {
public:
    FileListPresentation();

    // The type of a file named fileName; empty when the database knows none.
    QString FileTypeName(const QString& fileName) const;
    QString FolderTypeName() const;
    QIcon FileIcon(const QString& fileName) const;
    QIcon FolderIcon() const { return m_folderIcon; }
    // "3 bytes", "4.9 KB" with the locale's digits and separators.
    QString SizeText(int64_t bytes) const;
    // The locale's short date and time of seconds since 1970; empty for 0.
    QString DateTimeText(int64_t seconds) const;
    // A time as wide as the locale writes them, to size a time column by.
    QString WidestDateTimeText() const;

private:
    QMimeType TypeOf(const QString& fileName) const;

    QMimeDatabase m_mimeDatabase;
    QLocale m_locale;
    QIcon m_folderIcon;
    QIcon m_fileIcon;
    mutable QHash<QString, QIcon> m_iconsByType; // theme icons looked up once per type
};

} // namespace orbica::panes
