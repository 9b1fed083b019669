// The rules of the category pane without its widgets: the entries that lie
// directly in one category, as rows with the texts of the details view, the
// sort orders of its columns, and the deletion of chosen entries.
//
// Invariants:
//  1. rows() holds the entries of the category last loaded, in catalogue
//     order until Sort; a failed Load leaves it empty (no stale rows that a
//     delete or a double click could act on).
//  2. Sorting is total: rows with equal keys keep their catalogue order, in
//     both directions (descending reverses the groups of equal keys, not
//     their insides), so a reload shows the same order.
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/core/Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbica::storage {
class Storage;
}

namespace orbica::panes {

// One entry of the category.
struct CategoryRow {
    std::string label;      // "h"
    std::string artist;     // "q"
    std::string comment;    // "f"
    std::string location;   // "i"
    uint64_t capacityMb = 0; // "m", megabytes
    int mediaType = 2;      // "p"; 2 when empty or missing
    unsigned tracks = 0;    // "n"
    uint16_t number = 0;    // "g"
    size_t position = 0;    // index among the category's entries, in catalogue order
};

class CategoryPaneLogic {
public:
    enum Column : int {
        COLUMN_LABEL = 0,
        COLUMN_MEDIA_TYPE = 1,
        COLUMN_CAPACITY = 2,
        COLUMN_TRACKS = 3,
        COLUMN_ARTIST = 4,
        COLUMN_COMMENT = 5,
        COLUMN_LOCATION = 6,
        COLUMN_COUNT = 7,
    };

    // Reads the entries directly in the category at path (empty: the
    // library's root). NotFound without the category; Corrupt for an entry
    // without a valid number (its streams could not be told apart).
    Error Load(const CCatalogXmlDoc& doc, const library::CategoryPath& path);
    void Clear();

    const std::vector<CategoryRow>& rows() const { return m_rows; }
    const std::string& categoryName() const { return m_categoryName; }
    const library::CategoryPath& categoryPath() const { return m_path; }

    // Orders the rows by column (invariant 2); media types by their code.
    // -1 (no column) keeps the present order.
    void Sort(int column, bool ascending);
    int sortColumn() const { return m_sortColumn; }
    bool ascending() const { return m_ascending; }

    // The text of a cell; mediaTypeNames names the media types by code (a
    // code it lacks gives an empty text).
    std::string CellText(size_t row, int column, const std::vector<std::string>& mediaTypeNames) const;
    // "%d MB" below 1024 MB, else "%.2f GB".
    static std::string CapacityText(uint64_t megabytes);

    // Deletes the entries numbered numbers from the category: each entry's
    // streams and element go together. Every number is checked first; a
    // missing one deletes nothing (NotFound). The rows are reloaded after.
    Error DeleteEntries(CCatalogXmlDoc& doc, storage::Storage& storage, const std::vector<uint16_t>& numbers);

private:
    std::vector<CategoryRow> m_rows;
    std::string m_categoryName;
    library::CategoryPath m_path;
    int m_sortColumn = -1; // none yet: catalogue order
    bool m_ascending = true;
};

} // namespace orbica::panes
