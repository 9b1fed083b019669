/*
 * Keeps the audio tracks of a disc as sortable rows whose titles and credits can be edited. Rows
 * come either from a content document, where each keeps a handle to its XML element, or ready-made
 * through SetRows, without one. SetCellText changes the row alone and marks the pane modified;
 * CommitEdits then writes the differing fields to the elements, while DiscardEdits reads the
 * document again. The document is borrowed, so it has to outlive the rows read from it.
 */
#include "panes/audio/AudioPaneLogic.h"

#include "catalogue/CatalogShortNames.h"
#include "catalogue/FileHelpers.h"
#include "catalogue/TextHelpers.h"
#include "catalogue/library/LibrarySchema.h"

#include <algorithm>
#include <cctype>

namespace orbica::panes {

namespace {

constexpr const char* CONTENT_NAMESPACE = "urn:CDs";
// These are positions in CatalogShortNames, which gives the element names used in the document;
// the quoted letters are those names.
constexpr int INDEX_FILE = 1;       // "b"
constexpr int INDEX_NAME = 2;       // "c"
constexpr int INDEX_LENGTH = 4;     // "e", CD frames of a track
constexpr int INDEX_EXTENSION = 5;  // "f"
constexpr int INDEX_ISRC = 6;       // "g"
constexpr int INDEX_PERFORMER = 9;  // "j"
constexpr int INDEX_COMPOSER = 10;  // "k"
constexpr int INDEX_SONGWRITER = 11; // "l"

// The cast matters: std::tolower is undefined for negative values, which a plain char can hold for
// bytes above 127.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

int Compare(const std::string& a, const std::string& b) { return a < b ? -1 : (b < a ? 1 : 0); }

std::string ChildText(const pugi::xml_node& node, int index)
{
    std::string text;
    CCatalogXmlDoc::GetChildText(node, &text, index, nullptr);
    return text;
}

// The document's element index and the row's text of an editable column.
std::string* EditableField(enrol::AudioTrackRow& row, int column, int* index)
{
    switch (column) {
    case AudioPaneLogic::COLUMN_TITLE: *index = INDEX_NAME; return &row.title;
    case AudioPaneLogic::COLUMN_PERFORMER: *index = INDEX_PERFORMER; return &row.performer;
    case AudioPaneLogic::COLUMN_COMPOSER: *index = INDEX_COMPOSER; return &row.composer;
    case AudioPaneLogic::COLUMN_SONGWRITER: *index = INDEX_SONGWRITER; return &row.songwriter;
    default: return nullptr;
    }
}

} // namespace

// The sort column and direction survive, so rows loaded next appear in the order chosen before.
void AudioPaneLogic::Clear()
{
    m_rows.clear();
    m_doc = nullptr;
    m_modified = false;
}

// Edits not yet committed are dropped. A null document or one without a root leaves no rows.
void AudioPaneLogic::ReadTracksFromContent(const CCatalogXmlDoc* doc, int mediaType)
{
    Clear();
    m_doc = doc;
    m_mediaType = mediaType;
    const pugi::xml_node root = doc ? doc->GetRoot() : pugi::xml_node();
    if (!root)
        return;
    const char* fileName = CatalogShortNames[INDEX_FILE];
    for (pugi::xml_node element = root.child(fileName); element; element = element.next_sibling(fileName)) {
        Row row;
        row.track.title = ChildText(element, INDEX_NAME);
        if (mediaType == library::MEDIA_CD_EXTRA && !IsCdaEntry(row.track.title, ChildText(element, INDEX_EXTENSION)))
            continue; // the data files of a mixed disc are the files pane's
        // Counts the rows kept, not the elements: if a data file stands between two tracks, they
        // still get 1 and 2.
        row.track.trackNumber = static_cast<int>(m_rows.size()) + 1;
        const std::string length = ChildText(element, INDEX_LENGTH);
        // Missing or unreadable text gives 0, and a value too large for 32 bits is capped:
        // "5000000000" becomes 4294967295 instead of wrapping round.
        row.track.lengthFrames = static_cast<uint32_t>(std::min<unsigned long long>(
            std::strtoull(length.c_str(), nullptr, 10), UINT32_MAX));
        row.track.isrc = ChildText(element, INDEX_ISRC);
        row.track.performer = ChildText(element, INDEX_PERFORMER);
        row.track.composer = ChildText(element, INDEX_COMPOSER);
        row.track.songwriter = ChildText(element, INDEX_SONGWRITER);
        row.element = element;
        m_rows.push_back(std::move(row));
    }
    Sort(m_sortColumn, m_ascending);
}

// These rows have no element, so CommitEdits passes over them. Their track numbers are kept as
// given.
void AudioPaneLogic::SetRows(const std::vector<enrol::AudioTrackRow>& rows)
{
    Clear();
    for (const enrol::AudioTrackRow& track : rows)
        m_rows.push_back({track, {}});
    Sort(m_sortColumn, m_ascending);
}

int AudioPaneLogic::CompareRows(const enrol::AudioTrackRow& a, const enrol::AudioTrackRow& b, int column)
{
    switch (column) {
    case COLUMN_NUMBER: return a.trackNumber < b.trackNumber ? -1 : (a.trackNumber > b.trackNumber ? 1 : 0);
    case COLUMN_TITLE: {
        const bool digits = !a.title.empty() && !b.title.empty() && std::isdigit(static_cast<unsigned char>(a.title[0])) &&
                            std::isdigit(static_cast<unsigned char>(b.title[0]));
        // Two titles that both start with a digit compare by number first, so "2 Intro" comes
        // before "10 Outro", which plain text order would reverse. Equal numbers fall through to
        // the text.
        if (digits) {
            const int left = ParseLeadingNumber(a.title), right = ParseLeadingNumber(b.title);
            if (left != right)
                return left < right ? -1 : 1;
        }
        return Compare(Lower(a.title), Lower(b.title));
    }
    case COLUMN_LENGTH:
        if (a.lengthFrames != b.lengthFrames)
            return a.lengthFrames < b.lengthFrames ? -1 : 1;
        return Compare(a.title, b.title);
    case COLUMN_PERFORMER: return Compare(Lower(a.performer), Lower(b.performer));
    case COLUMN_ISRC: return Compare(Lower(a.isrc), Lower(b.isrc));
    case COLUMN_COMPOSER: return Compare(Lower(a.composer), Lower(b.composer));
    case COLUMN_SONGWRITER: return Compare(Lower(a.songwriter), Lower(b.songwriter));
    default: return 0;
    }
}

// Rows are stored ascending whatever the direction, which is just recorded in m_ascending. Code
// working on a list row therefore has to go through Index or TrackAt and not use it on m_rows
// directly.
void AudioPaneLogic::Sort(int column, bool ascending)
{
    m_ascending = ascending;
    if (column < 0 || column >= COLUMN_COUNT)
        return; // the present order stays
    m_sortColumn = column;
    std::stable_sort(m_rows.begin(), m_rows.end(), [column](const Row& a, const Row& b) {
        const int order = CompareRows(a.track, b.track, column);
        // Equal keys fall back to the track number, so the order does not depend on how the rows
        // were sorted before.
        return order != 0 ? order < 0 : a.track.trackNumber < b.track.trackNumber;
    });
}

std::string AudioPaneLogic::LengthText(uint32_t frames)
{
    std::string text;
    FormatLengthOrSize(true, frames, text);
    return text;
}

std::string AudioPaneLogic::CellText(int listRow, int column) const
{
    if (listRow < 0 || listRow >= RowCount())
        return {};
    const enrol::AudioTrackRow& row = TrackAt(listRow);
    switch (column) {
    case COLUMN_NUMBER: return std::to_string(row.trackNumber);
    case COLUMN_TITLE: return row.title;
    case COLUMN_LENGTH: return LengthText(row.lengthFrames);
    case COLUMN_PERFORMER: return row.performer;
    case COLUMN_ISRC: return row.isrc;
    case COLUMN_COMPOSER: return row.composer;
    case COLUMN_SONGWRITER: return row.songwriter;
    default: return {};
    }
}

// False means nothing changed: a row out of range, a column that is not editable, the same text,
// or an empty title. The rows are not sorted again, so an edited row keeps its place until the
// next Sort.
bool AudioPaneLogic::SetCellText(int listRow, int column, const std::string& text)
{
    if (listRow < 0 || listRow >= RowCount())
        return false;
    int index = 0;
    std::string* field = EditableField(m_rows[Index(listRow)].track, column, &index);
    if (!field || *field == text || (column == COLUMN_TITLE && text.empty()))
        return false;
    *field = text;
    m_modified = true;
    return true;
}

// Compares each editable field with the document instead of tracking single edits. A title changed
// from "A" to "B" and back to "A" writes nothing, and the result is false if no other field
// differs.
bool AudioPaneLogic::CommitEdits(const CCatalogXmlDoc& doc)
{
    if (!m_modified)
        return false;
    bool wrote = false;
    for (Row& row : m_rows) {
        if (!row.element)
            continue;
        for (int column : {COLUMN_TITLE, COLUMN_PERFORMER, COLUMN_COMPOSER, COLUMN_SONGWRITER}) {
            int index = 0;
            const std::string* text = EditableField(row.track, column, &index);
            if (*text == ChildText(row.element, index))
                continue;
            // A cleared credit removes its element rather than leaving an empty one.
            if (text->empty()) {
                row.element.remove_child(CatalogShortNames[index]);
            } else if (!doc.SetChildText(row.element, index, *text, CONTENT_NAMESPACE)) {
                continue;
            }
            wrote = true;
        }
    }
    m_modified = false;
    return wrote;
}

void AudioPaneLogic::DiscardEdits()
{
    if (m_doc) {
        const int column = m_sortColumn;
        const bool ascending = m_ascending;
        // The pointer is passed by value, so the Clear inside may reset m_doc without losing the
        // document being read.
        ReadTracksFromContent(m_doc, m_mediaType);
        Sort(column, ascending);
    }
    m_modified = false;
}

// Returns copies in track order, whatever order the list shows, with uncommitted edits included.
std::vector<enrol::AudioTrackRow> AudioPaneLogic::TrackRows() const
{
    std::vector<enrol::AudioTrackRow> rows;
    for (const Row& row : m_rows)
        rows.push_back(row.track);
    std::sort(rows.begin(), rows.end(),
              [](const enrol::AudioTrackRow& a, const enrol::AudioTrackRow& b) { return a.trackNumber < b.trackNumber; });
    return rows;
}

} // namespace orbica::panes
