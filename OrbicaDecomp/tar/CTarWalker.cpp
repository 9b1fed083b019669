#include "OrbicaDecomp/tar/CTarWalker.h"

#include "OrbicaDecomp/CExtract.h"

#include <algorithm>
#include <cstring>

using orbica::Error;
using orbica::ErrorCode;

namespace {

constexpr size_t NAME_OFFSET = 0, NAME_SIZE = 100;
constexpr size_t SIZE_OFFSET = 124, SIZE_SIZE = 12;
constexpr size_t TIME_OFFSET = 136, TIME_SIZE = 12;
constexpr size_t CHECKSUM_OFFSET = 148, CHECKSUM_SIZE = 8;
constexpr size_t TYPE_OFFSET = 156;
constexpr size_t MAGIC_OFFSET = 257;
constexpr size_t PREFIX_OFFSET = 345, PREFIX_SIZE = 155;

constexpr char TYPE_FOLDER = '5';
constexpr char TYPE_GNU_LONG_NAME = 'L';
constexpr char TYPE_GNU_LONG_LINK = 'K';
constexpr char TYPE_PAX = 'x';
constexpr char TYPE_PAX_GLOBAL = 'g';

uint64_t PaddedSize(uint64_t size)
{
    const uint64_t rest = size % CTarWalker::RECORD_SIZE;
    return rest ? size + (CTarWalker::RECORD_SIZE - rest) : size;
}

std::string_view Field(const uint8_t* header, size_t offset, size_t size)
{
    const char* start = reinterpret_cast<const char*>(header + offset);
    return std::string_view(start, strnlen(start, size));
}

} // namespace

CTarWalker::CTarWalker(ListingDocument& document, ListContext& context) : m_document(document), m_context(context) {}

bool CTarWalker::ChecksumMatches(const uint8_t* record)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < RECORD_SIZE; ++i)
        sum += (i >= CHECKSUM_OFFSET && i < CHECKSUM_OFFSET + CHECKSUM_SIZE) ? ' ' : record[i];
    // "%lo": leading blanks, then octal digits up to the first other character.
    size_t i = CHECKSUM_OFFSET;
    const size_t end = CHECKSUM_OFFSET + CHECKSUM_SIZE;
    while (i < end && record[i] == ' ')
        ++i;
    if (i == end || record[i] < '0' || record[i] > '7')
        return false;
    uint64_t stored = 0;
    for (; i < end && record[i] >= '0' && record[i] <= '7'; ++i)
        stored = stored * 8 + (record[i] - '0');
    return stored == sum;
}

uint64_t CTarWalker::ParseNumber(const uint8_t* field, size_t size)
{
    if (size && (field[0] & 0x80)) {
        // Base-256 (GNU, star): big-endian after the marker bit; negative
        // values (bit 6) are not sizes or times we list.
        if (field[0] & 0x40)
            return 0;
        uint64_t value = field[0] & 0x3F;
        for (size_t i = 1; i < size; ++i) {
            if (value > (UINT64_MAX >> 8))
                return UINT64_MAX;
            value = (value << 8) | field[i];
        }
        return value;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < size && field[i]; ++i) {
        if (field[i] < '0' || field[i] > '7')
            continue;
        if (value > (UINT64_MAX >> 3))
            return UINT64_MAX;
        value = value * 8 + (field[i] - '0');
    }
    return value;
}

uint64_t CTarWalker::TakeSkip()
{
    const uint64_t skip = m_skip;
    m_skip = 0;
    return skip;
}

bool CTarWalker::WalkTarRecords(const uint8_t* data, size_t length)
{
    while (length) {
        if (m_ended || m_notTar)
            return false;
        if (m_skip) {
            const size_t count = static_cast<size_t>(std::min<uint64_t>(m_skip, length));
            m_skip -= count;
            data += count;
            length -= count;
            continue;
        }
        if (m_collecting != Collecting::None) {
            const size_t count = static_cast<size_t>(std::min<uint64_t>(m_collectRemaining, length));
            const size_t keep = std::min(count, MAX_METADATA_BYTES - m_collected.size());
            m_collected.append(reinterpret_cast<const char*>(data), keep);
            m_collectRemaining -= count;
            data += count;
            length -= count;
            if (m_collectRemaining == 0) {
                FinishCollected();
                m_skip = m_collectPadding;
            }
            continue;
        }
        const size_t count = std::min(RECORD_SIZE - m_headerFill, length);
        std::memcpy(m_header + m_headerFill, data, count);
        m_headerFill += count;
        data += count;
        length -= count;
        if (m_headerFill < RECORD_SIZE)
            return true;
        m_headerFill = 0;
        if (!ProcessHeader())
            return false;
    }
    return !(m_ended || m_notTar);
}

bool CTarWalker::IsZeroRecord(const uint8_t* record)
{
    return std::all_of(record, record + RECORD_SIZE, [](uint8_t byte) { return byte == 0; });
}

bool CTarWalker::ProcessHeader()
{
    if (m_header[0] == 0) {
        m_ended = true; // end-of-archive record
        m_empty = !m_sawHeader && IsZeroRecord(m_header);
        return false;
    }
    if (!ChecksumMatches(m_header)) {
        if (!m_sawHeader) {
            m_notTar = true;
            m_context.error = Error(ErrorCode::NotThisFormat, "the data does not begin with a tar header");
            return false;
        }
        return true; // a damaged record inside the archive is passed over
    }
    m_sawHeader = true;

    uint64_t size = ParseNumber(m_header + SIZE_OFFSET, SIZE_SIZE);
    const char type = static_cast<char>(m_header[TYPE_OFFSET]);
    if (type == TYPE_GNU_LONG_NAME || type == TYPE_PAX) {
        m_collecting = type == TYPE_PAX ? Collecting::Pax : Collecting::LongName;
        m_collected.clear();
        m_collectRemaining = size;
        m_collectPadding = PaddedSize(size) - size;
        if (size == 0)
            FinishCollected();
        return true;
    }
    if (type == TYPE_GNU_LONG_LINK || type == TYPE_PAX_GLOBAL) {
        m_skip = PaddedSize(size);
        return true;
    }
    if (m_hasPaxSize)
        size = m_paxSize;
    if (m_entryCount >= m_context.maxEntries) {
        m_context.error = Error(ErrorCode::OutOfMemory, "tar holds more entries than a listing takes");
        m_lastNodeResult = false;
        m_ended = true;
        return false;
    }
    AddEntry(m_header, size);
    m_skip = PaddedSize(size);
    m_longName.clear();
    m_hasPaxSize = m_hasPaxTime = false;
    return true;
}

void CTarWalker::FinishCollected()
{
    if (m_collecting == Collecting::LongName) {
        m_longName.assign(m_collected.data(), strnlen(m_collected.data(), m_collected.size()));
    } else {
        // pax records: "<length> <key>=<value>\n", length counting the whole record.
        std::string_view rest(m_collected);
        while (!rest.empty()) {
            const size_t space = rest.find(' ');
            if (space == std::string_view::npos || space == 0 || space > 20)
                break;
            uint64_t recordLength = 0;
            bool digits = true;
            for (char c : rest.substr(0, space)) {
                digits = digits && c >= '0' && c <= '9';
                recordLength = recordLength * 10 + static_cast<uint64_t>(c - '0');
            }
            if (!digits || recordLength <= space + 1 || recordLength > rest.size())
                break;
            std::string_view record = rest.substr(space + 1, recordLength - space - 1);
            rest.remove_prefix(recordLength);
            if (!record.empty() && record.back() == '\n')
                record.remove_suffix(1);
            const size_t equals = record.find('=');
            if (equals == std::string_view::npos)
                continue;
            const std::string_view key = record.substr(0, equals);
            const std::string_view value = record.substr(equals + 1);
            if (key == "path") {
                m_longName.assign(value);
            } else if (key == "size" || key == "mtime") {
                uint64_t number = 0;
                bool any = false;
                for (char c : value) {
                    if (c < '0' || c > '9')
                        break; // a fraction of a second ends the whole seconds
                    any = true;
                    number = number > UINT64_MAX / 10 ? UINT64_MAX : number * 10 + static_cast<uint64_t>(c - '0');
                }
                if (any && key == "size") {
                    m_hasPaxSize = true;
                    m_paxSize = number;
                } else if (any) {
                    m_hasPaxTime = true;
                    m_paxTime = static_cast<int64_t>(std::min<uint64_t>(number, INT64_MAX));
                }
            }
        }
    }
    m_collecting = Collecting::None;
    m_collected.clear();
}

void CTarWalker::AddEntry(const uint8_t* header, uint64_t size)
{
    std::string name;
    if (!m_longName.empty()) {
        name = m_longName;
    } else {
        const std::string_view shortName = Field(header, NAME_OFFSET, NAME_SIZE);
        const bool posix = std::memcmp(header + MAGIC_OFFSET, "ustar\0", 6) == 0;
        const std::string_view prefix = posix ? Field(header, PREFIX_OFFSET, PREFIX_SIZE) : std::string_view();
        if (!prefix.empty()) {
            name.assign(prefix);
            name += '/';
        }
        name += shortName;
    }
    name = CExtract::ConvertA2W(name);
    std::replace(name.begin(), name.end(), '\\', '/');

    CExtractInfo info;
    info.directory = (!name.empty() && name.back() == '/') || header[TYPE_OFFSET] == TYPE_FOLDER;
    info.size = static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX));
    const uint64_t time = m_hasPaxTime ? static_cast<uint64_t>(m_paxTime) : ParseNumber(header + TIME_OFFSET, TIME_SIZE);
    info.time = static_cast<int64_t>(std::min<uint64_t>(time, INT64_MAX));

    std::vector<std::string> components;
    CExtract::SplitMemberPath(name, "/", &components);
    ++m_entryCount;
    if (components.empty()) {
        m_lastNodeResult = true; // "./": the archive's own top folder
        return;
    }
    info.name = components.back();
    m_lastNodeResult = CExtract::CreateNode(&m_document, components, &info);
}
