/*
 * Lists one folder of a catalogue entry from its XML content and turns it into rows, cell texts
 * and sort orders, and takes the user's renames back into the XML. ShowContent binds an entry and
 * reads its part list. LoadFolderByNames then finds the part that holds the folder, loads it if
 * needed, fills the folder and file lists and sorts them. Row methods go through IndexOfRow, which
 * maps a screen row to a list index. Renames mark the document as modified, and SavePartDocument
 * writes it back before another folder or entry replaces it.
 */
#include "panes/files/FilesPaneLogic.h"

#include "panes/files/FileListOrder.h"

#include "catalogue/CatalogShortNames.h"
#include "catalogue/FileHelpers.h"
#include "catalogue/TextHelpers.h"
#include "platform/text/CaseFold.h"
#include "platform/text/Utf8.h"
#include "platform/xml/XmlDocument.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace orbica::panes {

namespace {

constexpr const char* CONTENT_NAMESPACE = "urn:CDs";
constexpr int INDEX_USER_NAME = 68; // "e3"
constexpr int64_t WRAPPED_32_BIT = int64_t{1} << 32;

// The element's name without its namespace prefix.
const char* LocalName(const pugi::xml_node& node)
{
    // A name of one or two characters without a colon in it returns at once, before the search. In
    // a longer one the part after the first colon is taken, so "x:e1" gives "e1".
    const char* name = node.name();
    if (name[0] != ':' && name[0] != 0 && (name[1] == 0 || (name[1] != ':' && name[2] == 0)))
        return name; // the short names of content documents hold no prefix
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool IsNamed(const pugi::xml_node& node, const char* name)
{
    return node.type() == pugi::node_element && std::strcmp(LocalName(node), name) == 0;
}

// All character data of the element (text and CDATA).
std::string ElementText(const pugi::xml_node& element)
{
    return xml::OwnTextOf(element);
}

// The same without a copy where the element holds one block of text (the
// usual case); else the text is gathered in scratch.
std::string_view ElementTextView(const pugi::xml_node& element, std::string& scratch)
{
    // The view points into the document or into scratch, so it holds only until the element
    // changes or scratch is filled again. Callers use it up before they read the next element.
    pugi::xml_node first = element.first_child();
    if (!first)
        return element.value(); // empty, or the text the parse kept in the element
    if (!*element.value() && !first.next_sibling() &&
        (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata))
        return first.value();
    scratch = ElementText(element);
    return scratch;
}

pugi::xml_node ChildNamed(const pugi::xml_node& node, const char* name)
{
    for (pugi::xml_node child : node.children())
        if (IsNamed(child, name))
            return child;
    return {};
}

std::string TrimBlanks(std::string text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

int64_t ParseDecimal64(std::string_view text)
{
    // from_chars skips no blanks itself, so leading ones are removed here. It stops at the first
    // character that is no digit: " 12 KB" gives 12. Text without a number, or a number beyond 64
    // bits, gives 0.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return ec == std::errc() ? value : 0;
}

// The 32-bit code point of the next character, lower-cased (ASCII without
// a table look-up).
char32_t NextLowered(std::string_view text, size_t& position)
{
    const auto byte = static_cast<unsigned char>(text[position]);
    if (byte < 0x80) {
        ++position;
        return byte >= 'A' && byte <= 'Z' ? byte + 32 : byte;
    }
    // DecodeUtf8 has to move position past the bytes it read, or the loop in CompareLowered would
    // not end.
    return text::ToLowerCodePoint(text::DecodeUtf8(text, position));
}

// Compares code point by code point; when one text is the start of the other, the shorter comes
// first. "AB" against "abc" is equal for two characters, then a has ended and b has not, so the
// result is -1.
int CompareLowered(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t x = NextLowered(a, i);
        char32_t y = NextLowered(b, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

// The index shown at rank: the order's entry, the rank itself before the
// first sort made the order.
int Shown(const std::vector<uint32_t>& order, int rank)
{
    return static_cast<size_t>(rank) < order.size() ? static_cast<int>(order[static_cast<size_t>(rank)]) : rank;
}

// Two comparisons instead of a subtraction, which could overflow for 64-bit sizes and times.
template <typename T>
int Compare3(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

} // namespace

FilesPaneLogic::FilesPaneLogic() = default;
FilesPaneLogic::~FilesPaneLogic() = default;

// Either function may be empty: reading a part or saving a change then reports NotFound.
void FilesPaneLogic::SetStreamAccess(StreamLoader loader, StreamSaver saver)
{
    m_loader = std::move(loader);
    m_saver = std::move(saver);
}

void FilesPaneLogic::SetTypeTexts(std::string folderTypeName, std::string fileWord)
{
    m_folderTypeName = std::move(folderTypeName);
    m_fileWord = std::move(fileWord);
}

// Each name gets a leading separator, so A and B give "/A/B" and an empty list gives "", the
// entry's root.
std::string FilesPaneLogic::JoinFolderPath(const std::vector<std::string>& names)
{
    std::string path;
    for (const std::string& name : names)
        path += FOLDER_SEPARATOR + name;
    return path;
}

std::vector<std::string> FilesPaneLogic::SplitFolderPath(const std::string& path)
{
    std::vector<std::string> names;
    if (path.empty())
        return names;
    // One leading separator is skipped, and empty segments are kept as names: "/A/B" gives A and
    // B, "/A/" gives A and an empty name. Only the empty path gives no names.
    size_t start = path[0] == FOLDER_SEPARATOR ? 1 : 0;
    while (start <= path.size()) {
        size_t end = path.find(FOLDER_SEPARATOR, start);
        if (end == std::string::npos)
            end = path.size();
        names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Clears both things partModified() looks at, so the next SavePartDocument has nothing to write.
// The document shown is not touched.
void FilesPaneLogic::DiscardUnsavedNames()
{
    m_partModified = false;
    m_unsaved.clear();
}

void FilesPaneLogic::ShowContent(CCatalogXmlDoc* doc, const std::string& streamName, const EntryContext& entry)
{
    // The changes must be written while m_doc and m_loadedStreamName still describe the old entry;
    // both are replaced below.
    if (m_partModified && SavePartDocument()) {
        // Keep the changes: the document given now replaces the one shown.
        std::unique_ptr<CCatalogXmlDoc> kept;
        // A document owned here is handed over whole. The main one belongs to the container, so
        // its root is set into a new document that m_unsaved can own.
        if (m_doc == m_ownedDoc.get()) {
            kept = std::move(m_ownedDoc);
        } else if (m_doc) {
            kept = std::make_unique<CCatalogXmlDoc>();
            kept->SetRoot(m_doc->GetRoot());
        }
        if (kept)
            m_unsaved.emplace_back(m_loadedStreamName, std::move(kept));
    }
    m_mainDoc = doc;
    m_doc = doc;
    m_ownedDoc.reset();
    m_treeDoc.reset();
    // -2 means that no part is cached; -1 would not do, since it names the main part.
    m_treeDocPart = -2;
    m_mainStreamName = streamName;
    m_loadedStreamName = streamName;
    m_loadedPart = -1;
    m_partModified = false;
    m_entry = entry;
    // JoinFolderPath starts with a separator, so the location must not end in one: "D:\" becomes
    // "D:", and diskFolderPath then gives "D:/A/B".
    while (!m_entry.location.empty() && (m_entry.location.back() == '\\' || m_entry.location.back() == '/'))
        m_entry.location.pop_back();
    // The names must be emptied before ClearListing, which derives m_atRoot from them, and m_doc
    // must be set before ReadPartList, which reads it.
    m_folderNames.clear();
    m_folderPath.clear();
    m_listed = false;
    ClearListing();
    ReadPartList();
}

void FilesPaneLogic::ReadPartList()
{
    m_parts.clear();
    if (!m_doc || !m_doc->GetRoot())
        return;
    // Without an "e1" element this is a null node, which has no children, so the entry simply has
    // no continuation parts.
    pugi::xml_node list = ChildNamed(m_doc->GetRoot(), "e1");
    for (pugi::xml_node part : list.children()) {
        if (!IsNamed(part, "d8"))
            continue;
        pugi::xml_node path = ChildNamed(part, "d9");
        if (!path)
            continue;
        ContentPartRef ref;
        // The leading backslash gives the stored path the form ResolveFolderPath builds from the
        // names, so the two can be compared directly.
        ref.folderPath = "\\" + ElementText(path);
        ref.partNumber = ParseLeadingNumber(ElementText(ChildNamed(part, "e0")));
        // Entries without a positive number are left out. Elsewhere a part is named by its
        // position in m_parts, not by this number, which serves to build the stream name.
        if (ref.partNumber > 0)
            m_parts.push_back(std::move(ref));
    }
}

// part must be negative for the main part or a valid index into m_parts; it is not checked against
// the size.
std::string FilesPaneLogic::PartStreamName(int part) const
{
    if (part < 0)
        return m_mainStreamName;
    return library::GetContentPartStreamName(m_entry.categoryPath, m_entry.entryNumber,
                                             static_cast<uint32_t>(m_parts[part].partNumber));
}

int FilesPaneLogic::ResolveFolderPath(const std::vector<std::string>& names, std::vector<std::string>* relativeNames,
                                      std::string* partStreamName) const
{
    // A part's folder is stored as its names joined by "\", which names may
    // hold too: the part is found by joining the leading names the same way,
    // never by splitting the stored text.
    int best = -1;
    size_t bestDepth = 0;
    std::string joined;
    // The search goes on after a match, so the deepest part wins. With parts "\A" and "\A\B", the
    // names A, B, C match at depth 1 and again at depth 2, which leaves C as the relative name.
    // Without a match the result is -1 and all names stay relative to the main root.
    for (size_t depth = 1; depth <= names.size(); ++depth) {
        joined += '\\';
        joined += names[depth - 1];
        for (size_t i = 0; i < m_parts.size(); ++i) {
            if (m_parts[i].folderPath == joined) {
                best = static_cast<int>(i);
                bestDepth = depth;
            }
        }
    }
    // The stream name is written only for a part other than the loaded one, so a caller must not
    // rely on it when the part is unchanged.
    if (partStreamName && best != m_loadedPart)
        *partStreamName = PartStreamName(best);
    if (relativeNames)
        relativeNames->assign(names.begin() + static_cast<std::ptrdiff_t>(bestDepth), names.end());
    return best;
}

// Goes down one "a" element per name and compares its "c" text exactly. No names give the start
// node itself, a missing level gives a null node, and of several folders with the same name the
// first is taken.
pugi::xml_node FilesPaneLogic::FindFolder(const pugi::xml_node& from, const std::vector<std::string>& names)
{
    pugi::xml_node node = from;
    for (const std::string& name : names) {
        pugi::xml_node next;
        for (pugi::xml_node child : node.children()) {
            if (!IsNamed(child, "a"))
                continue;
            if (ElementText(ChildNamed(child, "c")) == name) {
                next = child;
                break;
            }
        }
        if (!next)
            return {};
        node = next;
    }
    return node;
}

bool FilesPaneLogic::LoadFolder(const std::string& path, Error* error)
{
    return LoadFolderByNames(SplitFolderPath(path), error);
}

bool FilesPaneLogic::LoadFolderByNames(const std::vector<std::string>& names, Error* error)
{
    // partModified() also counts documents kept aside from earlier entries. If only one of those
    // fails again, the error is reported but the folder still changes, since the document being
    // left has no unsaved changes.
    if (partModified()) {
        Error saved = SavePartDocument();
        if (saved && error)
            *error = saved;
        if (saved && m_partModified)
            return false; // leaving this document would drop its changes
    }
    if (!m_doc || !m_doc->IsOpen())
        return false;
    const std::string path = JoinFolderPath(names);
    // The root is exempt, so loading "" can be used to list it again.
    if (m_listed && !path.empty() && path == m_folderPath)
        return false;
    std::vector<std::string> relative;
    std::string streamName;
    const int part = ResolveFolderPath(names, &relative, &streamName);

    m_folderNames = names;
    m_folderPath = path;
    m_listed = true;
    // The items hold elements of the document that may be released below, so they go first.
    // m_folderNames is already the new one, which ClearListing needs for m_atRoot.
    ClearListing();
    if (part != m_loadedPart && part < 0 && m_mainDoc && m_mainDoc->GetRoot()) {
        // The main part is still held by the container.
        m_ownedDoc.reset();
        m_doc = m_mainDoc;
        m_loadedPart = -1;
        m_loadedStreamName = m_mainStreamName;
    } else if (part != m_loadedPart) {
        // Load first; the pane switches documents only when that worked.
        auto loaded = std::make_unique<CCatalogXmlDoc>();
        // The main part also comes here when the container's document has no root; it is then read
        // again from its own stream.
        Error failure = m_loader ? m_loader(streamName, *loaded) : Error(ErrorCode::NotFound, "no library is open");
        if (!failure && !loaded->GetRoot())
            failure = Error(ErrorCode::NotFound, "the content part " + streamName + " is missing");
        if (failure) {
            if (error)
                *error = failure;
            // m_doc and m_loadedPart still describe the old part. The path is already the new one,
            // so below the root the pane shows just the ".." row.
            SortItems(m_sortColumn, m_ascending);
            return true; // the folder shows empty
        }
        m_ownedDoc = std::move(loaded);
        m_doc = m_ownedDoc.get();
        m_loadedPart = part;
        m_loadedStreamName = streamName;
        // DocumentOfPart now answers for this part from m_doc, which renames can change, so the
        // separate tree copy is dropped rather than left to grow stale.
        if (m_treeDocPart == part) {
            m_treeDoc.reset();
            m_treeDocPart = -2;
        }
    }
    // A folder that is not found leaves the listing empty, and the call still counts as a rebuilt
    // listing.
    if (pugi::xml_node folder = FindFolder(m_doc->GetRoot(), relative))
        ListFolder(folder);
    // No recorded column means SortItems must order the new items, by the column and direction the
    // user chose last.
    m_foldersColumn = m_filesColumn = -1;
    SortItems(m_sortColumn, m_ascending);
    return true;
}

void FilesPaneLogic::ClearListing()
{
    m_folders.clear();
    m_files.clear();
    m_folderOrder.clear();
    m_fileOrder.clear();
    m_foldersColumn = m_filesColumn = -1;
    m_atRoot = m_folderNames.empty();
}

void FilesPaneLogic::ListFolder(const pugi::xml_node& folder)
{
    size_t children = 0;
    for (pugi::xml_node node = folder.first_child(); node; node = node.next_sibling())
        ++children;
    // The child count is an upper limit for the files, so the list does not grow again while it is
    // filled.
    m_files.reserve(children);
    std::string scratch;
    for (pugi::xml_node node : folder.children()) {
        if (node.type() != pugi::node_element)
            continue;
        const char* kind = LocalName(node);
        const bool isFolder = std::strcmp(kind, "a") == 0;
        if (!isFolder && std::strcmp(kind, "b") != 0)
            continue;
        // Counted over both lists together, before the item is added: a folder, a file and a
        // folder get 0, 1 and 2.
        const auto documentOrder = static_cast<uint32_t>(m_folders.size() + m_files.size());
        FileListItem& item = isFolder ? m_folders.emplace_back() : m_files.emplace_back();
        item.element = node;
        item.documentOrder = documentOrder;
        bool hasExtension = false;
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element)
                continue;
            const char* name = LocalName(child);
            if (std::strcmp(name, "c") == 0) {
                item.name = ElementText(child);
            } else if (std::strcmp(name, "d") == 0) {
                const std::string_view text = ElementTextView(child, scratch);
                size_t used = 0;
                const uint64_t hex = HexTextToUInt64(text, text.size(), &used);
                // Hexadecimal text counts only when it was read to its end and fits a signed
                // 64-bit number, so "3E8" gives 1000 seconds. Other text goes to ParseDateTime,
                // and the time stays 0 if that sets nothing.
                if (!text.empty() && used == text.size() && hex <= static_cast<uint64_t>(INT64_MAX)) {
                    item.modified = static_cast<int64_t>(hex); // the catalogue's own form, read fast
                } else if (!text.empty()) {
                    int64_t seconds = 0;
                    ParseDateTime(text, &seconds);
                    item.modified = seconds;
                }
            } else if (std::strcmp(name, "e3") == 0) {
                item.displayName = ElementText(child);
            } else if (isFolder) {
                // Folders use only the three elements above; their nested folders and files are
                // passed over here and listed when the folder itself is opened.
                continue;
            } else if (std::strcmp(name, "e") == 0) {
                // A stored -1294967296 becomes 3000000000 by adding 4294967296. Numbers below
                // -4294967296 stay negative and are set to 0 further down.
                item.size = ParseDecimal64(ElementTextView(child, scratch));
                // Older entries hold the low 32 bits as a signed number.
                if (item.size < 0 && item.size >= -WRAPPED_32_BIT)
                    item.size += WRAPPED_32_BIT;
            } else if (std::strcmp(name, "f") == 0) {
                item.extension = TrimBlanks(ElementText(child));
                // Records that the element was present, even if blank, since the extension may
                // later be taken from the name instead.
                hasExtension = true;
            } else if (std::strcmp(name, "a9") == 0) {
                item.archiveOffset = static_cast<int64_t>(HexTextToUInt64(ElementText(child), 16));
            } else if (std::strcmp(name, "c2") == 0) {
                int kindNumber = ParseLeadingNumber(ElementText(child));
                item.documentKind = kindNumber >= 0 && kindNumber <= 3 ? static_cast<int8_t>(kindNumber) : -1;
            }
        }
        if (isFolder) {
            item.size = -1;
            // Every folder gets the same type text, so sorting by type leaves the folders in the
            // order they had.
            item.extension = m_folderTypeName;
            continue;
        }
        // Covers a file without a size element, which still has the default -1. CellText converts
        // the size to unsigned, where a negative value would show as a huge one.
        if (item.size < 0)
            item.size = 0;
        // item refers to the last entry of m_files, so nothing may use it after pop_back. The next
        // item takes over its document order number.
        if (m_entry.mediaType == 3 && hasExtension && IsCdaEntry(item.name, item.extension)) {
            m_files.pop_back(); // the audio pane shows the tracks of a CD-Extra
            continue;
        }
        if (item.extension.empty()) {
            // The last dot counts and stays in the result: "a.tar.gz" gives ".gz".
            size_t dot = item.name.rfind('.');
            if (dot != std::string::npos && dot + 1 < item.name.size()) // "notes." has no extension
                item.extension = item.name.substr(dot);
        }
        // Runs last, so the hook sees the final size and extension, and not for the tracks left
        // out above.
        if (m_detailsHook)
            m_detailsHook(node, item);
    }
}

// SortItems does not call this but builds its own keys, so a change to what a column compares must
// be made in both places. An unknown column makes all items equal.
int FilesPaneLogic::CompareFileListItems(const FileListItem& a, const FileListItem& b, int column)
{
    switch (column) {
    case COLUMN_NAME: return CompareLowered(a.name, b.name);
    case COLUMN_SIZE: return Compare3(a.size, b.size);
    case COLUMN_TYPE: return CompareLowered(a.extension, b.extension);
    case COLUMN_MODIFIED: return Compare3(a.modified, b.modified);
    case COLUMN_USER_NAME: return CompareLowered(a.displayName, b.displayName);
    default: return 0;
    }
}

void FilesPaneLogic::SortItems(int column, bool ascending)
{
    m_sortColumn = column;
    m_ascending = ascending;
    // Each sort orders the order shown before by the new column's keys,
    // made once per item: items equal by it keep their order.
    auto order = [column](const std::vector<FileListItem>& items, std::vector<uint32_t>& shown, int& recorded) {
        // After a listing the orders are empty, so they start as 0, 1, 2 and so on, which is
        // document order.
        if (shown.size() != items.size()) {
            shown.resize(items.size());
            for (size_t i = 0; i < shown.size(); ++i)
                shown[i] = static_cast<uint32_t>(i);
        }
        // A change of direction alone ends here, because IndexOfRow reads the same order
        // backwards.
        if (recorded == column)
            return;
        recorded = column;
        if (items.size() < 2 || column < COLUMN_NAME || column > COLUMN_USER_NAME)
            return;
        std::vector<uint32_t> positions;
        if (column == COLUMN_SIZE || column == COLUMN_MODIFIED) {
            std::vector<int64_t> keys(items.size());
            for (size_t i = 0; i < items.size(); ++i) {
                // Keys are taken in the order shown, not in document order; this is what lets
                // equal items keep their present places.
                const FileListItem& item = items[shown[i]];
                keys[i] = column == COLUMN_SIZE ? item.size : item.modified;
            }
            positions = OrderByNumber(keys);
        } else {
            // The views point into the items' own strings, so the items must not change until the
            // ordering is done.
            std::vector<std::string_view> texts(items.size());
            for (size_t i = 0; i < items.size(); ++i) {
                const FileListItem& item = items[shown[i]];
                texts[i] = column == COLUMN_NAME ? item.name : column == COLUMN_TYPE ? item.extension : item.displayName;
            }
            positions = OrderByLoweredText(texts);
        }
        // positions counts within the old order and must be turned into item indexes. With shown
        // 2, 0, 1 and sizes 5, 9, 5 in that order, positions is 0, 2, 1 and the new order is 2, 1,
        // 0.
        for (uint32_t& position : positions)
            position = shown[position];
        shown.swap(positions);
    };
    order(m_folders, m_folderOrder, m_foldersColumn);
    order(m_files, m_fileOrder, m_filesColumn);
    m_atRoot = m_folderNames.empty();
}

int FilesPaneLogic::RowCount() const
{
    return static_cast<int>(m_folders.size() + m_files.size()) + (m_atRoot ? 0 : 1);
}

// Returns an index into m_folders or m_files, as *kind says, and -1 for the ".." row or no row.
// Below the root with 2 folders and 3 files, descending, row 1 is order entry 1 of the folders,
// row 3 is entry 2 of the files, and row 6 is none.
int FilesPaneLogic::IndexOfRow(int row, RowKind* kind) const
{
    const int up = m_atRoot ? 0 : 1;
    const int folders = static_cast<int>(m_folders.size());
    const int files = static_cast<int>(m_files.size());
    *kind = RowKind::None;
    if (row < 0)
        return -1;
    if (up && row == 0) {
        *kind = RowKind::Up;
        return -1;
    }
    int r = row - up;
    if (r < folders) {
        *kind = RowKind::Folder;
        return Shown(m_folderOrder, m_ascending ? r : folders - 1 - r);
    }
    r -= folders;
    if (r < files) {
        *kind = RowKind::File;
        return Shown(m_fileOrder, m_ascending ? r : files - 1 - r);
    }
    return -1;
}

FilesPaneLogic::RowKind FilesPaneLogic::KindOfRow(int row) const
{
    RowKind kind;
    IndexOfRow(row, &kind);
    return kind;
}

// The pointer leads into the item lists and holds until the next listing or ShowContent.
const FileListItem* FilesPaneLogic::ItemAtRow(int row) const
{
    RowKind kind;
    int index = IndexOfRow(row, &kind);
    if (kind == RowKind::Folder)
        return &m_folders[index];
    if (kind == RowKind::File)
        return &m_files[index];
    return nullptr;
}

int FilesPaneLogic::FileIndexFromRow(int row) const
{
    RowKind kind;
    int index = IndexOfRow(row, &kind);
    if (kind == RowKind::File)
        return index;
    return kind == RowKind::None ? -1 : -2;
}

std::string FilesPaneLogic::CellText(int row, int column) const
{
    RowKind kind;
    int index = IndexOfRow(row, &kind);
    if (kind == RowKind::Up)
        return column == COLUMN_NAME ? ".." : std::string();
    if (kind == RowKind::None)
        return {};
    const FileListItem& item = kind == RowKind::Folder ? m_folders[index] : m_files[index];
    std::string text;
    switch (column) {
    case COLUMN_NAME: return item.name;
    case COLUMN_SIZE:
        // The size cell of a folder stays empty; its -1 must not reach the unsigned conversion.
        if (kind == RowKind::File)
            FormatLengthOrSize(false, static_cast<uint64_t>(item.size), text);
        return text;
    case COLUMN_TYPE:
        if (kind == RowKind::Folder)
            return m_folderTypeName;
        return item.extension.empty() ? m_fileWord : text::AsciiToUpper(item.extension) + " " + m_fileWord;
    case COLUMN_MODIFIED:
        if (item.modified != 0)
            FormatDateTime(SystemTimeFromSeconds(item.modified, true), true, text);
        return text;
    case COLUMN_USER_NAME: return item.displayName;
    default: return {};
    }
}

std::optional<std::vector<std::string>> FilesPaneLogic::FolderOfRow(int row) const
{
    RowKind kind = KindOfRow(row);
    if (kind == RowKind::Up) {
        // Taking the last name off needs at least one name in the list.
        if (m_folderNames.empty())
            return std::nullopt;
        return std::vector<std::string>(m_folderNames.begin(), m_folderNames.end() - 1);
    }
    if (kind == RowKind::Folder) {
        std::vector<std::string> names = m_folderNames;
        names.push_back(ItemAtRow(row)->name);
        return names;
    }
    return std::nullopt;
}

// Only finds the row and selects nothing. The ".." row has no item, so it is never matched, and
// "first" means first in the order shown.
int FilesPaneLogic::SelectItemByName(const std::string& name) const
{
    for (int row = 0, count = RowCount(); row < count; ++row) {
        const FileListItem* item = ItemAtRow(row);
        if (item && item->name == name && KindOfRow(row) == RowKind::Folder)
            return row;
    }
    for (int row = 0, count = RowCount(); row < count; ++row) {
        const FileListItem* item = ItemAtRow(row);
        if (item && item->name == name)
            return row;
    }
    return -1;
}

bool FilesPaneLogic::RenameItem(int row, const std::string& newName)
{
    if (!m_doc || !m_doc->GetRoot())
        return false;
    RowKind kind;
    int index = IndexOfRow(row, &kind);
    if (kind != RowKind::Folder && kind != RowKind::File)
        return false;
    FileListItem& item = kind == RowKind::Folder ? m_folders[index] : m_files[index];
    if (newName == item.displayName || !item.element)
        return false;
    if (!newName.empty()) {
        // The document is changed before the item, so a refusal leaves the row, the order and the
        // modified mark as they were.
        if (!m_doc->SetChildText(item.element, INDEX_USER_NAME, newName, CONTENT_NAMESPACE))
            return false;
    } else if (pugi::xml_node old = ChildNamed(item.element, "e3")) {
        item.element.remove_child(old);
    }
    item.displayName = newName;
    // The row keeps its place for now. Forgetting the recorded column makes the next SortItems
    // order this list again; the other list is unaffected and keeps its column.
    if (m_sortColumn == COLUMN_USER_NAME)
        (kind == RowKind::Folder ? m_foldersColumn : m_filesColumn) = -1;
    m_partModified = true;
    return true;
}

Error FilesPaneLogic::SavePartDocument()
{
    if (!partModified())
        return {};
    // The modified marks stay set, so the save can be repeated once a saver is given.
    if (!m_saver)
        return Error(ErrorCode::NotFound, "no library is open to take the changed content");
    Error first;
    // A document is dropped only after its save succeeded. A failure does not stop the loop or the
    // save of the current document; the first error is the one returned.
    for (auto it = m_unsaved.begin(); it != m_unsaved.end();) {
        if (Error error = m_saver(it->first, *it->second)) {
            if (!first)
                first = error;
            ++it;
        } else {
            it = m_unsaved.erase(it);
        }
    }
    if (m_partModified && m_doc && !m_loadedStreamName.empty()) {
        if (Error error = m_saver(m_loadedStreamName, *m_doc)) {
            if (!first)
                first = error;
        } else {
            m_partModified = false;
        }
    }
    return first;
}

const CCatalogXmlDoc* FilesPaneLogic::DocumentOfPart(int part) const
{
    // The loaded document comes first because it holds renames that may not have been written yet.
    if (part == m_loadedPart)
        return m_doc;
    if (part < 0 && m_mainDoc && m_mainDoc->GetRoot())
        return m_mainDoc; // still held by the container
    // One part is cached at a time, so a pointer returned earlier ends when another part is asked
    // for. The part is recorded before loading, so a failed read is not repeated while it stays
    // cached.
    if (m_treeDocPart != part) {
        m_treeDoc = std::make_unique<CCatalogXmlDoc>();
        m_treeDocPart = part;
        // A part that cannot be read leaves the document without root: its
        // folder then simply shows no sub-folders.
        if (m_loader)
            (void)m_loader(PartStreamName(part), *m_treeDoc);
    }
    return m_treeDoc.get();
}

// out must not be null. True with an empty list means a folder without sub-folders; false means no
// content or no such folder.
bool FilesPaneLogic::GetSubFolderNames(const std::vector<std::string>& names, std::vector<std::string>* out) const
{
    out->clear();
    if (!HasContent())
        return false;
    std::vector<std::string> relative;
    const int part = ResolveFolderPath(names, &relative, nullptr);
    const CCatalogXmlDoc* doc = DocumentOfPart(part);
    pugi::xml_node folder = doc ? FindFolder(doc->GetRoot(), relative) : pugi::xml_node();
    if (!folder)
        return false;
    for (pugi::xml_node child : folder.children())
        if (IsNamed(child, "a"))
            out->push_back(ElementText(ChildNamed(child, "c")));
    return true;
}

std::vector<FolderLevelEntry> FilesPaneLogic::GetFolderLevel() const
{
    std::vector<FolderLevelEntry> level;
    level.reserve(m_folders.size());
    // Document order, as the folder tree adds them.
    std::vector<const FileListItem*> ordered;
    for (const FileListItem& item : m_folders)
        ordered.push_back(&item);
    std::sort(ordered.begin(), ordered.end(),
              [](const FileListItem* a, const FileListItem* b) { return a->documentOrder < b->documentOrder; });
    for (const FileListItem* item : ordered) {
        FolderLevelEntry entry;
        entry.name = item->name;
        // For a folder with this element the names are looked up by its full path, which can lead
        // to a continuation part. Other folders have their sub-folders directly below their own
        // element.
        if (ChildNamed(item->element, "d7")) {
            std::vector<std::string> names = m_folderNames;
            names.push_back(item->name);
            // The result can be ignored: on failure the list is left empty and the folder shows no
            // sub-folders.
            GetSubFolderNames(names, &entry.subFolders);
        } else {
            for (pugi::xml_node child : item->element.children())
                if (IsNamed(child, "a"))
                    entry.subFolders.push_back(ElementText(ChildNamed(child, "c")));
        }
        level.push_back(std::move(entry));
    }
    return level;
}

std::string FilesPaneLogic::diskFolderPath() const
{
    return m_folderPath.empty() ? m_entry.location : m_entry.location + m_folderPath;
}

} // namespace orbica::panes
