/*
 * Turns the entries directly under one catalogue category into display rows, orders them by a
 * chosen column, gives their cell texts and deletes chosen ones. Load builds the rows and then
 * calls Sort with the remembered column, so a reload keeps the order on screen. A row carries its
 * place in the catalogue, which settles ties between equal keys. DeleteEntries works on the path
 * of the last successful Load and loads again afterwards, so row indexes taken before it no longer
 * hold.
 */
#include "panes/category/CategoryPaneLogic.h"

#include "catalogue/TextHelpers.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "platform/text/CaseFold.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>

namespace orbica::panes {

namespace {

constexpr int INDEX_CAPACITY = 12; // "m"
constexpr int INDEX_ARTIST = 16;   // "q"

std::string TrimmedChild(const pugi::xml_node& entry, int index)
{
    std::string text;
    CCatalogXmlDoc::GetChildTextTrimmed(entry, &text, index, nullptr);
    return text;
}

// Reads leading decimal digits and ignores what follows: "700 MB" gives 700, and a text without a
// number gives 0. A value too large for 64 bits becomes the largest one, not an error.
uint64_t ParseUnsigned(const std::string& text)
{
    return text.empty() ? 0 : std::strtoull(text.c_str(), nullptr, 10);
}

// The label's sort key. Labels that begin with a number compare by that
// number (equal numbers are equal keys, whatever follows), the others by
// their lower-cased text. Mixing the two rules stays a strict order: a
// numeric label starts with a digit, so against any other label the text
// rule is decided by the first character, which puts labels starting below
// "0" first, then the numeric ones, then the rest.
struct LabelKey {
    int group = 0;        // 0 below "0", 1 numeric, 2 above "9"
    int number = 0;       // group 1
    std::string lowered;  // groups 0 and 2

    bool operator<(const LabelKey& other) const
    {
        if (group != other.group)
            return group < other.group;
        // Only the number counts here, so 9 sorts before 10, which a comparison of the texts would
        // turn round.
        if (group == 1)
            return number < other.number;
        return lowered < other.lowered;
    }
};

LabelKey MakeLabelKey(const std::string& label)
{
    LabelKey key;
    const int number = ParseLeadingNumber(label);
    if (number >= 0) {
        key.group = 1;
        key.number = number;
        return key;
    }
    key.lowered = text::ToLower(label);
    // The cast keeps bytes above 127, as in UTF-8 letters, from counting as negative and landing
    // in group 0. "#1" goes to group 0 and "Abba" to group 2; an empty label also gets group 2,
    // where its empty text sorts first.
    key.group = !key.lowered.empty() && static_cast<unsigned char>(key.lowered[0]) < '0' ? 0 : 2;
    return key;
}

} // namespace

// The sort column and direction are left alone, so the next Load can apply them again.
void CategoryPaneLogic::Clear()
{
    m_rows.clear();
    m_categoryName.clear();
    m_path.clear();
}

// The rows are collected in a local list and taken over only when the last entry has passed, so
// one bad entry leaves the pane empty, not half filled.
Error CategoryPaneLogic::Load(const CCatalogXmlDoc& doc, const library::CategoryPath& path)
{
    Clear();
    pugi::xml_node category = library::FindCategory(doc, path);
    if (!category)
        return Error(ErrorCode::NotFound, "the category does not exist");
    std::vector<CategoryRow> rows;
    for (pugi::xml_node entry = category.child(library::ELEMENT_ENTRY); entry;
         entry = entry.next_sibling(library::ELEMENT_ENTRY)) {
        CategoryRow row;
        if (!CCatalogXmlDoc::GetAttributeU16(entry, "g", &row.number) || row.number == 0)
            return Error(ErrorCode::Corrupt, "the library is damaged: an entry of this category has no valid number");
        row.label = TrimmedChild(entry, library::INDEX_LABEL);
        row.artist = TrimmedChild(entry, INDEX_ARTIST);
        row.comment = TrimmedChild(entry, library::INDEX_COMMENT);
        row.location = TrimmedChild(entry, library::INDEX_LOCATION);
        row.capacityMb = ParseUnsigned(TrimmedChild(entry, INDEX_CAPACITY));
        const std::string type = TrimmedChild(entry, library::INDEX_MEDIA_TYPE);
        // A text that is present but not numeric gives code 0, not the default of 2.
        row.mediaType = type.empty() ? 2 : std::atoi(type.c_str());
        row.position = rows.size();
        // Clamped before the cast, since a larger number would otherwise lose its upper bits:
        // 4294967297 would become 1.
        row.tracks = static_cast<unsigned>(std::min<uint64_t>(ParseUnsigned(TrimmedChild(entry, library::INDEX_TRACKS)),
                                                              UINT32_MAX));
        rows.push_back(std::move(row));
    }
    m_rows = std::move(rows);
    m_categoryName = TrimmedChild(category, library::INDEX_NAME);
    m_path = path;
    Sort(m_sortColumn, m_ascending); // the order the user chose last stays

    return Error();
}

void CategoryPaneLogic::Sort(int column, bool ascending)
{
    // The choice is stored even if the column is out of range or there are no rows, because Load
    // reads it back.
    m_sortColumn = column;
    m_ascending = ascending;
    if (column < 0 || column >= COLUMN_COUNT)
        return;

    // Keys are made once; the order is a stable sort of row indexes.
    const size_t count = m_rows.size();
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    // The comparisons capture labels and texts by reference, so these lists are declared outside
    // the switch and must live until the sort is over.
    std::function<bool(size_t, size_t)> less;
    std::vector<LabelKey> labels;
    std::vector<std::string> texts;
    switch (column) {
    case COLUMN_LABEL:
        labels.reserve(count);
        for (const CategoryRow& row : m_rows)
            labels.push_back(MakeLabelKey(row.label));
        less = [&](size_t a, size_t b) { return labels[a] < labels[b]; };
        break;
    case COLUMN_MEDIA_TYPE:
        // By code, which groups the types in their own order; the arrow a
        // user clicks always changes the order it shows.
        less = [&](size_t a, size_t b) { return m_rows[a].mediaType < m_rows[b].mediaType; };
        break;
    case COLUMN_CAPACITY:
        // Equal capacities go by label, compared byte by byte with case. The label is part of the
        // key here, so descending order reverses it too.
        less = [&](size_t a, size_t b) {
            if (m_rows[a].capacityMb != m_rows[b].capacityMb)
                return m_rows[a].capacityMb < m_rows[b].capacityMb;
            return m_rows[a].label < m_rows[b].label;
        };
        break;
    case COLUMN_TRACKS:
        less = [&](size_t a, size_t b) {
            if (m_rows[a].tracks != m_rows[b].tracks)
                return m_rows[a].tracks < m_rows[b].tracks;
            return m_rows[a].label < m_rows[b].label;
        };
        break;
    default:
        texts.reserve(count);
        for (const CategoryRow& row : m_rows)
            texts.push_back(text::ToLower(column == COLUMN_ARTIST    ? row.artist
                                          : column == COLUMN_COMMENT ? row.comment
                                                                     : row.location));
        less = [&](size_t a, size_t b) { return texts[a] < texts[b]; };
        break;
    }
    // Equal keys fall back to catalogue order (invariant 2).
    auto position = [&](size_t a, size_t b) { return m_rows[a].position < m_rows[b].position; };
    // Descending swaps the operands of less but not those of position. With keys 5, 3, 5 at
    // positions 0, 1, 2, ascending gives positions 1, 0, 2 and descending 0, 2, 1.
    if (ascending)
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return less(a, b) || (!less(b, a) && position(a, b)); });
    else
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return less(b, a) || (!less(a, b) && position(a, b)); });
    std::vector<CategoryRow> sorted;
    sorted.reserve(count);
    for (size_t index : order)
        sorted.push_back(std::move(m_rows[index]));
    m_rows = std::move(sorted);
}

std::string CategoryPaneLogic::CapacityText(uint64_t megabytes)
{
    char text[48];
    // 1023 gives "1023 MB", 1024 gives "1.00 GB" and 1536 gives "1.50 GB".
    if (megabytes < 1024)
        std::snprintf(text, sizeof text, "%" PRIu64 " MB", megabytes);
    else
        std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(megabytes) / 1024.0);
    return text;
}

std::string CategoryPaneLogic::CellText(size_t index, int column, const std::vector<std::string>& mediaTypeNames) const
{
    if (index >= m_rows.size())
        return {};
    const CategoryRow& row = m_rows[index];
    switch (column) {
    case COLUMN_LABEL: return row.label;
    case COLUMN_MEDIA_TYPE:
        return row.mediaType >= 0 && static_cast<size_t>(row.mediaType) < mediaTypeNames.size()
                   ? mediaTypeNames[static_cast<size_t>(row.mediaType)]
                   : std::string();
    case COLUMN_CAPACITY: return CapacityText(row.capacityMb);
    case COLUMN_TRACKS: return std::to_string(row.tracks);
    case COLUMN_ARTIST: return row.artist;
    case COLUMN_COMMENT: return row.comment;
    case COLUMN_LOCATION: return row.location;
    default: return {};
    }
}

Error CategoryPaneLogic::DeleteEntries(CCatalogXmlDoc& doc, storage::Storage& storage,
                                       const std::vector<uint16_t>& numbers)
{
    // Everything is checked before anything goes.
    for (uint16_t number : numbers)
        if (number == 0 || !library::FindDisc(doc, m_path, number))
            return Error(ErrorCode::NotFound, "entry " + std::to_string(number) + " is no longer in the category");
    Error result;
    for (uint16_t number : numbers) {
        Error error;
        if (!library::DeleteDisc(doc, m_path, number, storage, &error)) {
            // Deletion stops at the first failure; entries deleted before it stay deleted.
            result = error;
            break;
        }
    }
    // A copy is needed because Load takes the path by reference and first calls Clear, which would
    // empty m_path before it is looked up.
    const library::CategoryPath path = m_path;
    // Loading runs even after a failed deletion, so the rows match what is left; the deletion's
    // error then takes precedence over one from loading.
    if (Error reloaded = Load(doc, path); reloaded && !result)
        result = reloaded;
    return result;
}

} // namespace orbica::panes
