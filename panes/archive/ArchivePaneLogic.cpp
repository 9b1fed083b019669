#include "panes/archive/ArchivePaneLogic.h"

#include "OrbicaDecomp/CExtract.h"
#include "OrbicaDecomp/ListingXml.h"
#include "catalogue/TextHelpers.h"
#include "platform/storage/LengthPrefixedRecord.h"
#include "platform/text/CaseFold.h"

#include <algorithm>

namespace orbica::panes {

namespace {

template <typename T> int Compare3(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

uint32_t CrcValue(const std::string& text)
{
    uint32_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
        if (digit < 0)
            break;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

int CompareEntries(const ArchiveEntry& a, const ArchiveEntry& b, int column)
{
    switch (column) {
    case ArchivePaneLogic::COLUMN_NAME: return text::CompareNoCase(a.name, b.name);
    case ArchivePaneLogic::COLUMN_TYPE: return text::CompareNoCase(a.type, b.type);
    case ArchivePaneLogic::COLUMN_COMMENT:
        return text::CompareNoCase(a.comment, b.comment);
    case ArchivePaneLogic::COLUMN_SIZE: return Compare3(a.size, b.size);
    case ArchivePaneLogic::COLUMN_PACKED_SIZE: return Compare3(a.packedSize, b.packedSize);
    case ArchivePaneLogic::COLUMN_MODIFIED: return Compare3(a.modified, b.modified);
    case ArchivePaneLogic::COLUMN_CRC: return Compare3(CrcValue(a.crc), CrcValue(b.crc));
    default: return 0;
    }
}

std::string FileType(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string CrcText(uint32_t crc)
{
    if (crc == 0)
        return {};
    static const char digits[] = "0123456789ABCDEF";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, crc >>= 4)
        out[static_cast<size_t>(i)] = digits[crc & 0xF];
    return out;
}

std::string FileTitle(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Line ends become "\n" (the box breaks lines there), then every "\n\n"
// becomes "\n": each run of blank lines loses one.
std::string ReduceBlankLines(const std::string& text)
{
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            lines += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            lines += text[i];
        }
    }
    std::string out;
    out.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (lines[i] == '\n' && i + 1 < lines.size() && lines[i + 1] == '\n')
            ++i;
    }
    return out;
}

} // namespace

void ArchivePaneLogic::Clear()
{
    m_document.Clear();
    m_comment.clear();
    m_title.clear();
    m_folderPath.clear();
    m_listed = false;
    m_folders.clear();
    m_files.clear();
}

Error ArchivePaneLogic::Load(storage::ByteStream& stream, uint64_t offset)
{
    Clear();
    std::string xml;
    if (Error error = storage::ReadLengthPrefixedRecord(stream, offset, MAX_LISTING_BYTES, xml))
        return error;
    return LoadXml(xml);
}

Error ArchivePaneLogic::LoadXml(std::string_view xml)
{
    Clear();
    if (Error error = ReadListingXml(xml, m_document)) {
        Clear();
        return error;
    }
    if (!m_document.HasRoot())
        return Error(ErrorCode::Corrupt, "the listing has no root");
    std::string text;
    CExtract::GetArchiveComments(&m_document, text);
    m_comment = ReduceBlankLines(text);
    CExtract::GetArchivefullPath(&m_document, text);
    m_title = FileTitle(text);
    ShowFolder({});
    return {};
}

bool ArchivePaneLogic::ShowFolder(const std::string& path)
{
    std::vector<std::string> pieces;
    CExtract::GetListBySeperator(path, "\\", &pieces);
    std::string normal;
    for (const std::string& piece : pieces)
        normal += "\\" + piece;
    if (m_listed && !normal.empty() && normal == m_folderPath)
        return true;
    m_folderPath = normal;
    m_folders.clear();
    m_files.clear();
    m_listed = true;
    if (!m_document.HasRoot())
        return false;
    ListingDocument::NodeId folder = ListingDocument::ROOT;
    for (const std::string& piece : pieces) {
        folder = m_document.FindChild(folder, ListingDocument::NodeKind::Folder, piece);
        if (folder == ListingDocument::NO_NODE)
            return false;
    }
    Fill(folder);
    return true;
}

void ArchivePaneLogic::Fill(ListingDocument::NodeId folder)
{
    for (ListingDocument::NodeId id : m_document.GetNode(folder).children) {
        const ListingDocument::Node& node = m_document.GetNode(id);
        if (node.kind != ListingDocument::NodeKind::Folder && node.kind != ListingDocument::NodeKind::File)
            continue;
        ArchiveEntry entry;
        entry.name = node.name;
        entry.comment = node.comment;
        entry.modified = node.time < 0 || node.time == 0xFFFFFFFF ? 0 : node.time;
        entry.isFolder = node.kind == ListingDocument::NodeKind::Folder;
        if (entry.isFolder) {
            entry.type = "Folder";
            m_folders.push_back(std::move(entry));
        } else {
            entry.type = FileType(node.name);
            entry.size = node.size < 0 ? 0 : node.size;
            entry.packedSize = node.packedSize < 0 ? -1 : node.packedSize;
            entry.crc = CrcText(node.crc);
            m_files.push_back(std::move(entry));
        }
    }
    SortArray(m_folders);
    SortArray(m_files);
}

void ArchivePaneLogic::SortArray(std::vector<ArchiveEntry>& entries) const
{
    const int column = m_sortColumn;
    if (m_ascending)
        std::stable_sort(entries.begin(), entries.end(),
                         [column](const ArchiveEntry& a, const ArchiveEntry& b) { return CompareEntries(a, b, column) < 0; });
    else
        std::stable_sort(entries.begin(), entries.end(),
                         [column](const ArchiveEntry& a, const ArchiveEntry& b) { return CompareEntries(a, b, column) > 0; });
}

void ArchivePaneLogic::Sort(int column, bool ascending)
{
    if (column < 0 || column >= COLUMN_COUNT)
        return;
    m_sortColumn = column;
    m_ascending = ascending;
    // From the listing's order each time, so that ties keep it.
    if (m_listed) {
        const std::string path = m_folderPath;
        m_listed = false;
        ShowFolder(path);
    }
}

int ArchivePaneLogic::RowCount() const
{
    if (!m_listed)
        return 0;
    return static_cast<int>(m_folders.size() + m_files.size()) + (m_folderPath.empty() ? 0 : 1);
}

ArchivePaneLogic::RowKind ArchivePaneLogic::KindOfRow(int row) const
{
    if (row < 0 || row >= RowCount())
        return RowKind::None;
    if (!m_folderPath.empty()) {
        if (row == 0)
            return RowKind::Up;
        --row;
    }
    return static_cast<size_t>(row) < m_folders.size() ? RowKind::Folder : RowKind::File;
}

const ArchiveEntry* ArchivePaneLogic::EntryAtRow(int row) const
{
    const RowKind kind = KindOfRow(row);
    if (kind == RowKind::None || kind == RowKind::Up)
        return nullptr;
    size_t index = static_cast<size_t>(row) - (m_folderPath.empty() ? 0 : 1);
    return index < m_folders.size() ? &m_folders[index] : &m_files[index - m_folders.size()];
}

std::string ArchivePaneLogic::GroupedNumber(int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

std::string ArchivePaneLogic::CellText(int row, int column) const
{
    const RowKind kind = KindOfRow(row);
    if (kind == RowKind::Up)
        return column == COLUMN_NAME ? ".." : std::string();
    const ArchiveEntry* entry = EntryAtRow(row);
    if (!entry)
        return {};
    switch (column) {
    case COLUMN_NAME: return entry->name;
    case COLUMN_SIZE: return entry->isFolder ? std::string() : GroupedNumber(entry->size);
    case COLUMN_PACKED_SIZE:
        return entry->isFolder || entry->packedSize < 0 ? std::string() : GroupedNumber(entry->packedSize);
    case COLUMN_TYPE: return entry->type;
    case COLUMN_MODIFIED: {
        std::string text;
        if (entry->modified != 0)
            FormatDateTime(SystemTimeFromSeconds(entry->modified, true), true, text);
        return text;
    }
    case COLUMN_CRC: return entry->crc;
    case COLUMN_COMMENT: return entry->comment;
    default: return {};
    }
}

bool ArchivePaneLogic::ActivateRow(int row)
{
    switch (KindOfRow(row)) {
    case RowKind::Up: {
        const size_t cut = m_folderPath.rfind('\\');
        return ShowFolder(cut == std::string::npos ? std::string() : m_folderPath.substr(0, cut));
    }
    case RowKind::Folder: return ShowFolder(m_folderPath + "\\" + EntryAtRow(row)->name);
    default: return false;
    }
}

int ArchivePaneLogic::RowOfName(const std::string& name) const
{
    const int first = m_folderPath.empty() ? 0 : 1;
    for (size_t i = 0; i < m_folders.size(); ++i)
        if (m_folders[i].name == name)
            return first + static_cast<int>(i);
    for (size_t i = 0; i < m_files.size(); ++i)
        if (m_files[i].name == name)
            return first + static_cast<int>(m_folders.size() + i);
    return -1;
}

std::string ArchivePaneLogic::LocationText() const
{
    // The archive is named at its root too, where the folder reads "\".
    if (!hasListing())
        return "\\";
    return "<<" + m_title + ">> - " + (m_folderPath.empty() ? std::string("\\") : m_folderPath);
}

} // namespace orbica::panes
