// The rules of the archive pane without its widgets: one archive listing
// (an "arc" record) loaded from the entry's stream, browsed folder by folder
// with the archive's comment, its rows sorted by every column.
//
// Invariants:
//  1. A failed Load leaves no listing, no comment and no title: nothing of
//     the archive shown before stays on screen.
//  2. Rows are the ".." row (inside a folder), then the folders, then the
//     files; folders stay first in both directions.
//  3. Sorting is stable: equal keys keep the listing's order, also when
//     descending.
//  4. Names are data: nothing here opens or extracts anything by them.
#pragma once

#include "OrbicaDecomp/ListingDocument.h"
#include "platform/core/Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbica::storage {
class ByteStream;
}

namespace orbica::panes {

struct ArchiveEntry {
    std::string name;        // "f"
    std::string comment;     // "j"
    std::string crc;         // "k" as stored (files only)
    std::string type;        // folders "Folder"; files the name from its last "." on
    int64_t size = -1;       // "h"; -1 for folders
    int64_t packedSize = -1; // "i"; -1 when missing
    int64_t modified = 0;    // "g", seconds; 0 unknown
    bool isFolder = false;
};

class ArchivePaneLogic {
public:
    enum Column : int {
        COLUMN_NAME = 0,
        COLUMN_SIZE,
        COLUMN_PACKED_SIZE,
        COLUMN_TYPE,
        COLUMN_MODIFIED,
        COLUMN_CRC,
        COLUMN_COMMENT,
        COLUMN_COUNT,
    };
    enum class RowKind { None, Up, Folder, File };

    // No listing record is read beyond this size, whatever its length says.
    static constexpr uint32_t MAX_LISTING_BYTES = 64u << 20;

    // Reads the listing record at offset of stream and shows its root
    // folder; on failure invariant 1 holds and the error says why.
    Error Load(storage::ByteStream& stream, uint64_t offset);
    // Takes an XML listing text (a record's bytes without the length).
    Error LoadXml(std::string_view xml);
    void Clear();

    bool hasListing() const { return m_document.HasRoot(); }
    // The archive's comment with each blank line reduced by one.
    const std::string& comment() const { return m_comment; }
    // The archive file's name without its folders.
    const std::string& title() const { return m_title; }
    const std::string& folderPath() const { return m_folderPath; }

    // Lists the folder at path ("" root, "\A", "\A\B"; pieces trimmed,
    // empty ones skipped). False (and no rows) when the listing holds no
    // such folder. Asking for the folder shown already lists nothing again.
    bool ShowFolder(const std::string& path);

    int RowCount() const;
    RowKind KindOfRow(int row) const;
    // The entry of a folder or file row; null for the ".." row and out of range.
    const ArchiveEntry* EntryAtRow(int row) const;
    std::string CellText(int row, int column) const;

    void Sort(int column, bool ascending);
    int sortColumn() const { return m_sortColumn; }
    bool ascending() const { return m_ascending; }

    // A double click or Enter on row: a folder row opens the folder, the
    // ".." row goes up. True when another folder is listed.
    bool ActivateRow(int row);
    // The row of the first folder, else the first file, named name exactly; -1 none.
    int RowOfName(const std::string& name) const;

    // "<<title>> - folderPath", with "\" for the folder at the archive's root.
    std::string LocationText() const;

    // "1,234,567": the digits of value in groups of three.
    static std::string GroupedNumber(int64_t value);

private:
    void Fill(ListingDocument::NodeId folder);
    void SortArray(std::vector<ArchiveEntry>& entries) const;

    ListingDocument m_document;
    std::string m_comment;
    std::string m_title;
    std::string m_folderPath;
    bool m_listed = false;
    std::vector<ArchiveEntry> m_folders;
    std::vector<ArchiveEntry> m_files;
    int m_sortColumn = COLUMN_NAME;
    bool m_ascending = true;
};

} // namespace orbica::panes
