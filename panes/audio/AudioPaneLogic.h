// The audio-CD pane without its widgets: the track rows of an audio entry
// read from its content document, their order in the list, the user's
// edits of the track texts and their write-back into the document.
//
// Invariants:
//  1. m_rows[i].element, when set, is the track element of m_rows[i] in the
//     document last read; the rows are rebuilt whenever the document is.
//  2. An edit changes only m_rows; the document changes in CommitEdits
//     alone, and only for rows whose texts differ from what it holds.
//  3. A descending list shows m_rows from the last to the first.
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "enrol/disc/AudioTrackRow.h"

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace orbica::panes {

class AudioPaneLogic {
public:
    enum Column : int {
        COLUMN_NUMBER = 0,
        COLUMN_TITLE = 1,
        COLUMN_LENGTH = 2,
        COLUMN_PERFORMER = 3,
        COLUMN_ISRC = 4,
        COLUMN_COMPOSER = 5,
        COLUMN_SONGWRITER = 6,
        COLUMN_COUNT = 7,
    };
    // Title, performer, composer and songwriter can be edited.
    static constexpr unsigned EDITABLE_COLUMNS = 0x6A;
    static bool IsEditableColumn(int column)
    {
        return column >= 0 && column < COLUMN_COUNT && (EDITABLE_COLUMNS & (1u << column));
    }

    struct Row {
        enrol::AudioTrackRow track;
        pugi::xml_node element; // the track's element; empty for rows of a drive
    };

    // The rows of an entry: every file element of the root folder, or on a
    // CD-Extra (media type 3) only its audio tracks, numbered from 1 in
    // document order. A null or empty document gives no rows.
    void ReadTracksFromContent(const CCatalogXmlDoc* doc, int mediaType);
    // Rows of a disc in a drive (no document behind them).
    void SetRows(const std::vector<enrol::AudioTrackRow>& rows);
    void Clear();

    // Sorts by column (-1 keeps the order) and shows ascending or not.
    void Sort(int column, bool ascending);
    int sortColumn() const { return m_sortColumn; }
    bool ascending() const { return m_ascending; }

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // The row shown at a list position (descending lists read backwards).
    const enrol::AudioTrackRow& TrackAt(int listRow) const { return m_rows[Index(listRow)].track; }
    std::string CellText(int listRow, int column) const;
    // An edit of an editable cell; true when it changed the row. A title
    // cannot be emptied (a track keeps a name).
    bool SetCellText(int listRow, int column, const std::string& text);

    // Edits not yet written into the document.
    bool modified() const { return m_modified; }
    // Writes the edited texts into the track elements; false when there was
    // nothing to write. The caller saves the document.
    bool CommitEdits(const CCatalogXmlDoc& doc);
    // Gives the edits up: the rows read again from the document.
    void DiscardEdits();

    // Rows in track order with their texts as edited.
    std::vector<enrol::AudioTrackRow> TrackRows() const;

    // "m:ss" of a length in CD frames.
    static std::string LengthText(uint32_t frames);
    // -1, 0 or 1: the order of two rows by a column.
    static int CompareRows(const enrol::AudioTrackRow& a, const enrol::AudioTrackRow& b, int column);

private:
    size_t Index(int listRow) const
    {
        return m_ascending ? static_cast<size_t>(listRow) : m_rows.size() - 1 - static_cast<size_t>(listRow);
    }

    std::vector<Row> m_rows;
    const CCatalogXmlDoc* m_doc = nullptr; // last read
    int m_mediaType = 2;
    int m_sortColumn = COLUMN_NUMBER;
    bool m_ascending = true;
    bool m_modified = false;
};

} // namespace orbica::panes
