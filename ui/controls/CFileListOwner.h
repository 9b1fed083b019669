// What the file list asks of the folders-and-files pane that owns it.
#pragma once

#include <QString>

namespace orbica::shell {

class CFileListOwner {
public:
    virtual ~CFileListOwner() = default;

    // The index into the pane's file array of a row; -1 for a folder row,
    // the ".." row or a row out of range.
    virtual int FileIndexFromRow(int row) const = 0;
    // The number of files in the pane's file array.
    virtual int GetFileCount() const = 0;
    // Whether the file has its metadata record.
    virtual bool HasFileMetadata(int fileIndex) const = 0;
    // The tooltip text of that file.
    virtual QString BuildItemTooltip(int fileIndex) const = 0;
    // The row's file has document metadata, a playable track or a listing.
    virtual bool GetRowLinkState(int row) const = 0;
    // The end of a cell edit: renames the folder or file of the row.
    virtual bool RenameItem(int row, int image, const QString& text) = 0;
    // The path on disk of the folder shown.
    virtual QString GetDiskFolderPath() const = 0;
    // True when the row's file is a playable track or has a listing; sets *fileIndex.
    virtual bool CanActivateRow(int row, int* fileIndex) const = 0;
    virtual bool HasDocumentInfo(int row) const = 0;
    virtual void ActivateRow(int fileIndex, bool mapRow) = 0;
    virtual void ShowFileProperties(int fileIndex, bool mapRow) = 0;
};

} // namespace orbica::shell
