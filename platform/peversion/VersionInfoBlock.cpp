// Nodes of a version resource (VS_VERSIONINFO, StringFileInfo, StringTable,
// String, VarFileInfo, Var all share this shape). Offsets are relative to the
// node; padding aligns to 4 bytes from the start of the resource.
//
//   offset size meaning
//   0      2    wLength: bytes of the node, its children included
//   2      2    wValueLength: value size, bytes for binary values, UTF-16
//               units for text values
//   4      2    wType: 0 binary value, 1 text value
//   6      ...  szKey: UTF-16 text, zero-terminated
//   ...         padding to 4, the value, padding to 4, the children
// The 16-bit form of NE images has no wType, an ANSI szKey, and values in
// bytes (ANSI texts in the code page of their translation).
#include "platform/peversion/VersionInfoBlock.h"

#include "platform/core/ByteCursor.h"
#include "platform/core/HexDigit.h"
#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"

#include <algorithm>

namespace orbica::peversion {

namespace {

constexpr size_t NODE_HEADER_SIZE = 6;
constexpr size_t NODE_HEADER_SIZE_16 = 4;
constexpr uint16_t DEFAULT_ANSI_CODE_PAGE = 1252;

size_t AlignUp4(size_t offset) { return (offset + 3) & ~size_t(3); }

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool KeyEquals(const std::u16string& key, std::string_view wanted)
{
    if (key.size() != wanted.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (AsciiLower(key[i]) != AsciiLower(char16_t(static_cast<unsigned char>(wanted[i]))))
            return false;
    return true;
}

} // namespace

Error VersionInfoBlock::parse(const uint8_t* data, size_t size, bool sixteenBit)
{
    m_data.assign(data, data + size);
    m_nodes.clear();
    m_sixteenBit = sixteenBit;
    const size_t headerSize = sixteenBit ? NODE_HEADER_SIZE_16 : NODE_HEADER_SIZE;
    if (size < headerSize)
        return Error(ErrorCode::Truncated, "version resource shorter than a node header", 0);
    const uint16_t rootLength = LoadU16LE(m_data.data());
    if (rootLength < headerSize)
        return Error(ErrorCode::Corrupt, "version resource root length too small", 0);
    if (parseNode(0, std::min<size_t>(rootLength, size), 0) != 0) {
        m_nodes.clear();
        return Error(ErrorCode::Corrupt, "version resource root node unreadable", 0);
    }
    return {};
}

// Parses the node at offset, bounded by end (its parent's end); returns its
// index or -1.
int VersionInfoBlock::parseNode(size_t offset, size_t end, int depth)
{
    const size_t headerSize = m_sixteenBit ? NODE_HEADER_SIZE_16 : NODE_HEADER_SIZE;
    if (depth > MAX_DEPTH || m_nodes.size() >= MAX_NODES || offset > end || end - offset < headerSize)
        return -1;
    const uint8_t* base = m_data.data();
    const uint16_t length = LoadU16LE(base + offset);
    const uint16_t valueLength = LoadU16LE(base + offset + 2);
    const uint16_t type = m_sixteenBit ? 0 : LoadU16LE(base + offset + 4);
    if (length < headerSize)
        return -1;
    const size_t nodeEnd = offset + std::min<size_t>(length, end - offset);

    Node node{};
    node.firstChild = node.nextSibling = -1;
    node.isText = type == 1;
    size_t position = offset + headerSize;
    bool terminated = false;
    const size_t unit = m_sixteenBit ? 1 : 2;
    while (nodeEnd - position >= unit) {
        const char16_t c = m_sixteenBit ? char16_t(base[position]) : char16_t(LoadU16LE(base + position));
        position += unit;
        if (c == 0) {
            terminated = true;
            break;
        }
        node.key.push_back(c);
    }
    if (!terminated)
        return -1;
    position = std::min(AlignUp4(position), nodeEnd);
    const size_t valueBytes = node.isText ? size_t(valueLength) * 2 : valueLength;
    node.valueOffset = position;
    node.valueSize = std::min(valueBytes, nodeEnd - position);

    const int index = int(m_nodes.size());
    m_nodes.push_back(std::move(node));

    size_t childOffset = std::min(AlignUp4(position + m_nodes[index].valueSize), nodeEnd);
    int previous = -1;
    while (nodeEnd - childOffset >= headerSize) {
        const uint16_t childLength = LoadU16LE(base + childOffset);
        if (childLength < headerSize)
            break; // no progress: the rest of this node is padding or damage
        const int child = parseNode(childOffset, nodeEnd, depth + 1);
        if (child >= 0) {
            if (previous < 0)
                m_nodes[index].firstChild = child;
            else
                m_nodes[previous].nextSibling = child;
            previous = child;
        }
        childOffset = std::min(AlignUp4(childOffset + childLength), nodeEnd);
    }
    return index;
}

int VersionInfoBlock::findChild(int parent, std::string_view key) const
{
    for (int child = m_nodes[parent].firstChild; child >= 0; child = m_nodes[child].nextSibling)
        if (KeyEquals(m_nodes[child].key, key))
            return child;
    return -1;
}

bool VersionInfoBlock::queryValue(std::string_view path, std::string_view& value, bool& isText) const
{
    if (m_nodes.empty() || path.empty() || path.front() != '\\')
        return false;
    int node = 0;
    while (!path.empty()) {
        while (!path.empty() && path.front() == '\\')
            path.remove_prefix(1);
        if (path.empty())
            break;
        const size_t slash = path.find('\\');
        const std::string_view part = path.substr(0, slash);
        node = findChild(node, part);
        if (node < 0)
            return false;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
    const Node& found = m_nodes[node];
    value = std::string_view(reinterpret_cast<const char*>(m_data.data()) + found.valueOffset, found.valueSize);
    isText = found.isText;
    return true;
}

bool VersionInfoBlock::fixedBlock(FixedBlock& out) const
{
    std::string_view value;
    bool isText = false;
    if (!queryValue("\\", value, isText) || value.size() < FIXED_BLOCK_BYTES)
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = LoadU32LE(bytes + 4 * i);
    return out[0] == FIXED_SIGNATURE;
}

bool VersionInfoBlock::translations(std::vector<Translation>& out) const
{
    out.clear();
    std::string_view value;
    bool isText = false;
    if (!queryValue("\\VarFileInfo\\Translation", value, isText))
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
    for (size_t i = 0; i + 4 <= value.size(); i += 4)
        out.push_back({LoadU16LE(bytes + i), LoadU16LE(bytes + i + 2)});
    return true;
}

bool VersionInfoBlock::stringTables(std::vector<Translation>& out) const
{
    out.clear();
    if (m_nodes.empty())
        return false;
    const int strings = findChild(0, "StringFileInfo");
    if (strings < 0)
        return false;
    for (int child = m_nodes[strings].firstChild; child >= 0; child = m_nodes[child].nextSibling) {
        const std::u16string& key = m_nodes[child].key;
        if (key.size() != 8)
            continue;
        uint32_t value = 0;
        bool hex = true;
        for (char16_t c : key) {
            const int digit = c < 0x80 ? HexDigitValue(char(c)) : -1;
            hex = hex && digit >= 0;
            value = value << 4 | uint32_t(digit < 0 ? 0 : digit);
        }
        if (hex)
            out.push_back({uint16_t(value >> 16), uint16_t(value & 0xFFFF)});
    }
    return !out.empty();
}

bool VersionInfoBlock::stringValue(uint16_t language, uint16_t codePage, std::string_view key,
                                   std::u16string& out) const
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string path = "\\StringFileInfo\\";
    for (int shift = 12; shift >= 0; shift -= 4)
        path.push_back(HEX[(language >> shift) & 0xF]);
    for (int shift = 12; shift >= 0; shift -= 4)
        path.push_back(HEX[(codePage >> shift) & 0xF]);
    path.push_back('\\');
    path.append(key);
    std::string_view value;
    bool isText = false;
    if (!queryValue(path, value, isText))
        return false;
    out.clear();
    if (m_sixteenBit) {
        const std::string_view ansi = value.substr(0, value.find('\0'));
        out = text::Utf8ToUtf16(text::ToUtf8(ansi, codePage ? codePage : DEFAULT_ANSI_CODE_PAGE));
        return true;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
    for (size_t i = 0; i + 2 <= value.size(); i += 2) {
        const char16_t c = char16_t(LoadU16LE(bytes + i));
        if (c == 0)
            break;
        out.push_back(c);
    }
    return true;
}

} // namespace orbica::peversion
