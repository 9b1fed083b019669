#include "OrbicaMedia/audio/CWMAReader.h"

#include "OrbicaMedia/CGeneralTagsInfo.h"
#include "OrbicaMedia/MediaTextConversion.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>

namespace orbica::media {

namespace {

using Guid = std::array<uint8_t, 16>;

// A GUID in the byte order of the file: the first three groups
// little-endian, the last eight bytes as written.
constexpr Guid MakeGuid(uint32_t a, uint16_t b, uint16_t c, uint64_t d)
{
    Guid g{};
    for (int i = 0; i < 4; ++i)
        g[i] = static_cast<uint8_t>(a >> (8 * i));
    g[4] = static_cast<uint8_t>(b);
    g[5] = static_cast<uint8_t>(b >> 8);
    g[6] = static_cast<uint8_t>(c);
    g[7] = static_cast<uint8_t>(c >> 8);
    for (int i = 0; i < 8; ++i)
        g[8 + i] = static_cast<uint8_t>(d >> (8 * (7 - i)));
    return g;
}

constexpr Guid HEADER_OBJECT = MakeGuid(0x75B22630, 0x668E, 0x11CF, 0xA6D900AA0062CE6C);
constexpr Guid FILE_PROPERTIES = MakeGuid(0x8CABDCA1, 0xA947, 0x11CF, 0x8EE400C00C205365);
constexpr Guid STREAM_PROPERTIES = MakeGuid(0xB7DC0791, 0xA9B7, 0x11CF, 0x8EE600C00C205365);
constexpr Guid CONTENT_DESCRIPTION = MakeGuid(0x75B22633, 0x668E, 0x11CF, 0xA6D900AA0062CE6C);
constexpr Guid EXTENDED_CONTENT_DESCRIPTION = MakeGuid(0xD2D0A440, 0xE307, 0x11D2, 0x97F000A0C95EA850);
constexpr Guid CODEC_LIST = MakeGuid(0x86D15240, 0x311D, 0x11D0, 0xA3A400A0C90348F6);
constexpr Guid AUDIO_MEDIA = MakeGuid(0xF8699E40, 0x5B4D, 0x11CF, 0xA8FD00805F5C442B);

constexpr size_t OBJECT_HEADER_BYTES = 24;      // GUID and 64-bit size
constexpr size_t HEADER_OBJECT_FIXED_BYTES = 30; // + object count and two reserved bytes
// Header objects larger than this (pictures in the descriptions) are read
// only this far.
constexpr uint64_t MAX_HEADER_BYTES = 64ull * 1024 * 1024;

constexpr uint16_t CODEC_TYPE_AUDIO = 2;

enum DescriptorType : uint16_t { STRING = 0, BYTES = 1, BOOL = 2, DWORD = 3, QWORD = 4, WORD = 5 };

bool ReadGuid(ByteCursor& cursor, Guid& guid) { return cursor.readBytes(guid.data(), guid.size()); }

std::string TrimUpper(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    std::string out(text.substr(begin, end - begin));
    for (char& c : out)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return out;
}

} // namespace

std::string CWMAReader::ReadAsfString(ByteCursor& cursor, size_t length)
{
    ByteCursor string = cursor.sub(std::min(length, cursor.remaining()));
    std::string units;
    for (size_t i = 0; i < MAX_STRING_UNITS && string.remaining() >= 2; ++i) {
        std::string_view unit = string.readView(2);
        if (unit[0] != 0 || unit[1] != 0)
            units += unit;
    }
    return Utf16ToUtf8(units, false);
}

void CWMAReader::ReadFileProperties(ByteCursor object)
{
    // 0 file id (16), 16 file size, 24 creation date, 32 data packets,
    // 40 play duration, 48 send duration, 56 preroll (8 each), 64 flags,
    // 68 minimum and 72 maximum packet size, 76 maximum bit rate (4 each).
    uint64_t playDuration = 0;
    uint64_t preroll = 0;
    uint32_t maxBitrate = 0;
    if (!object.seek(40) || !object.readU64LE(playDuration) || !object.skip(8) || !object.readU64LE(preroll) ||
        !object.seek(76) || !object.readU32LE(maxBitrate))
        return;
    m_playDuration = playDuration;
    m_preroll = preroll;
    m_maxBitrate = maxBitrate;
}

void CWMAReader::ReadStreamProperties(ByteCursor object)
{
    // 0 stream type (16), 16 error correction type (16), 32 time offset (8),
    // 40 type-specific length, 44 error correction length (4 each), 48
    // flags (2), 50 reserved (4), 54 type-specific data: for audio a wave
    // format, 54 format tag, 56 channels, 58 sample rate, 62 bytes per second.
    Guid type{};
    if (m_hasAudioStream || !ReadGuid(object, type) || type != AUDIO_MEDIA)
        return;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t avgBytesPerSec = 0;
    if (!object.seek(56) || !object.readU16LE(channels) || !object.readU32LE(sampleRate) ||
        !object.readU32LE(avgBytesPerSec))
        return;
    m_hasAudioStream = true;
    m_channels = channels;
    m_sampleRate = sampleRate;
    m_avgBytesPerSec = avgBytesPerSec;
    m_bitrate = static_cast<int32_t>(uint64_t{avgBytesPerSec} * 8 / 1000);
}

void CWMAReader::ReadContentDescription(ByteCursor object)
{
    // Five 16-bit byte lengths (title, author, copyright, description,
    // rating), then the strings in that order.
    uint16_t lengths[5] = {};
    for (uint16_t& length : lengths)
        if (!object.readU16LE(length))
            return;
    std::string* targets[5] = {&m_title, &m_author, nullptr, &m_description, nullptr};
    for (int i = 0; i < 5; ++i) {
        if (lengths[i] == 0)
            continue;
        std::string text = ReadAsfString(object, lengths[i]);
        if (targets[i])
            *targets[i] = std::move(text);
    }
}

void CWMAReader::ReadExtendedContentDescription(ByteCursor object)
{
    // 16-bit count, then per descriptor: name length (16), name (UTF-16),
    // value type (16), value length (16), value.
    uint16_t count = 0;
    if (!object.readU16LE(count))
        return;
    int64_t lastNumber = 0;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t nameLength = 0;
        if (!object.readU16LE(nameLength) || nameLength > object.remaining())
            return;
        const std::string name = TrimUpper(ReadAsfString(object, nameLength));
        uint16_t type = 0;
        uint16_t valueLength = 0;
        if (!object.readU16LE(type) || !object.readU16LE(valueLength) || valueLength > object.remaining())
            return;
        ByteCursor value = object.sub(valueLength);

        bool isText = false;
        std::string text;
        bool isNumber = false;
        switch (type) {
        case STRING:
            isText = true;
            text = ReadAsfString(value, valueLength);
            break;
        case BOOL:
        case DWORD: {
            uint32_t number = 0;
            isNumber = value.readU32LE(number);
            lastNumber = number;
            break;
        }
        case QWORD: {
            uint64_t number = 0;
            isNumber = value.readU64LE(number);
            lastNumber = static_cast<uint32_t>(number);
            break;
        }
        case WORD: {
            uint16_t number = 0;
            isNumber = value.readU16LE(number);
            lastNumber = number;
            break;
        }
        default: break; // byte arrays and unknown types: stepped over
        }

        std::string* field = nullptr;
        if (name == "WM/TITLE")
            field = &m_title;
        else if (name == "WM/AUTHOR")
            field = &m_author;
        else if (name == "WM/ALBUMTITLE")
            field = &m_album;
        else if (name == "WM/YEAR")
            field = &m_year;
        else if (name == "WM/GENRE")
            field = &m_genre;
        else if (name == "WM/DESCRIPTION")
            field = &m_description;
        else if (name == "DESCRIPTION")
            field = &m_plainDescription;
        else if (name == "WM/LYRICS")
            field = &m_lyrics;
        else if (name == "WM/TRACKNUMBER")
            m_track = isText ? LeadingNumber(text) : static_cast<int32_t>(std::min<int64_t>(lastNumber, INT32_MAX));
        if (!field)
            continue;
        if (isText)
            *field = std::move(text);
        else if (isNumber && field == &m_year)
            *field = std::to_string(lastNumber);
        else
            field->clear();
    }
}

void CWMAReader::ReadCodecList(ByteCursor object)
{
    // Reserved GUID (16), entry count (32), then entries: type (16), name
    // length in characters (16), name, description length in characters
    // (16), description, information length in bytes (16), information.
    uint32_t count = 0;
    if (!object.skip(16) || !object.readU32LE(count) || count < 1)
        return;
    for (uint32_t i = 0; i < count && !object.atEnd(); ++i) {
        uint16_t type = 0;
        uint16_t nameLength = 0;
        if (!object.readU16LE(type) || !object.readU16LE(nameLength))
            return;
        const std::string name = ReadAsfString(object, size_t{nameLength} * 2);
        uint16_t descriptionLength = 0;
        uint16_t informationLength = 0;
        if (!object.readU16LE(descriptionLength) || !object.skip(size_t{descriptionLength} * 2) ||
            !object.readU16LE(informationLength))
            return;
        if (type == CODEC_TYPE_AUDIO) {
            m_codecName = name;
            m_hasCodecName = true;
            return;
        }
        if (!object.skip(informationLength))
            return;
    }
}

int CWMAReader::load(AudioSource& source)
{
    const uint64_t fileSize = source.size();
    m_fileSize = static_cast<int64_t>(fileSize);

    uint8_t start[HEADER_OBJECT_FIXED_BYTES];
    if (!source.readExact(0, start, sizeof start))
        return IsPlausible();
    ByteCursor head(start, sizeof start);
    Guid guid{};
    uint64_t headerSize = 0;
    uint32_t objectCount = 0;
    if (!ReadGuid(head, guid) || guid != HEADER_OBJECT || !head.readU64LE(headerSize) ||
        !head.readU32LE(objectCount))
        return IsPlausible();

    // The whole header object, bounded by the file; the objects inside it
    // are walked forward only, each within what is left of the header.
    const uint64_t headerBytes = std::min({headerSize, fileSize, MAX_HEADER_BYTES});
    const std::vector<uint8_t> header = source.readRange(0, headerBytes);
    ByteCursor cursor(header.data(), header.size());
    cursor.seek(HEADER_OBJECT_FIXED_BYTES);
    for (uint32_t i = 0; i < objectCount && cursor.remaining() >= OBJECT_HEADER_BYTES; ++i) {
        uint64_t objectSize = 0;
        if (!ReadGuid(cursor, guid) || !cursor.readU64LE(objectSize) || objectSize < OBJECT_HEADER_BYTES ||
            objectSize - OBJECT_HEADER_BYTES > cursor.remaining())
            break;
        ByteCursor object = cursor.sub(static_cast<size_t>(objectSize - OBJECT_HEADER_BYTES));
        if (guid == FILE_PROPERTIES)
            ReadFileProperties(object);
        else if (guid == STREAM_PROPERTIES)
            ReadStreamProperties(object);
        else if (guid == CONTENT_DESCRIPTION)
            ReadContentDescription(object);
        else if (guid == EXTENDED_CONTENT_DESCRIPTION)
            ReadExtendedContentDescription(object);
        else if (guid == CODEC_LIST)
            ReadCodecList(object);
    }

    // The play duration counts the preroll; without it, the data that
    // follows the header at the maximum bit rate.
    constexpr uint64_t UNITS_PER_SECOND = 10'000'000; // 100 ns units
    const uint64_t prerollUnits = m_preroll <= UINT64_MAX / 10'000 ? m_preroll * 10'000 : UINT64_MAX;
    if (m_playDuration > prerollUnits)
        m_duration = static_cast<int64_t>((m_playDuration - prerollUnits) / UNITS_PER_SECOND);
    else if (m_maxBitrate > 0 && fileSize > cursor.position())
        m_duration = static_cast<int64_t>((fileSize - cursor.position()) * 8 / m_maxBitrate);
    return IsPlausible();
}

int CWMAReader::IsPlausible() const
{
    // The top is what the Windows Media codecs write (lossless stereo at 48
    // kHz, 16 bits: 1536 kbps); 320 kbps at 48 kHz is an ordinary file.
    constexpr uint32_t MAX_BITRATE = 1'536'000;
    constexpr uint32_t MAX_AVERAGE_BYTES_PER_SECOND = MAX_BITRATE / 8;
    return m_maxBitrate > 0 && m_maxBitrate <= MAX_BITRATE && (m_channels == 1 || m_channels == 2) &&
           m_sampleRate >= 8000 && m_sampleRate <= 96000 && m_avgBytesPerSec > 0 &&
           m_avgBytesPerSec <= MAX_AVERAGE_BYTES_PER_SECOND;
}

void CWMAReader::CopyTo(CGeneralTagsInfo& record) const
{
    static constexpr const char* CHANNEL_NAMES[] = {"Unknown", "Mono", "Stereo"};
    char text[64];
    record.format = m_codecName;
    std::snprintf(text, sizeof text, "%d %s", m_channels, m_channels <= 2 ? CHANNEL_NAMES[m_channels] : "");
    record.channels = text;
    std::snprintf(text, sizeof text, "%d kbps", m_bitrate);
    record.bitrate = text;
    record.length = FormatPlayingTime(m_duration);
    record.title = m_title;
    record.artist = m_author;
    record.album = m_album;
    record.genre = m_genre;
    record.comment = m_description.empty() ? m_plainDescription : m_description;
    record.lyrics = m_lyrics;
    record.sampleRate = static_cast<int32_t>(std::min<uint32_t>(m_sampleRate, INT32_MAX));
    record.audioSize = static_cast<int32_t>(std::min<int64_t>(m_fileSize, INT32_MAX));
    record.year = LeadingNumber(m_year);
    record.track = m_track;
}

} // namespace orbica::media
