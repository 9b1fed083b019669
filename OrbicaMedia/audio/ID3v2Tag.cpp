#include "OrbicaMedia/audio/ID3v2Tag.h"

#include "OrbicaMedia/MediaTextConversion.h"
#include "OrbicaMedia/audio/Id3GenreList.h"
#include "platform/core/ByteCursor.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace orbica::media {

namespace {

constexpr uint8_t TAG_UNSYNCHRONISED = 0x80;
constexpr uint8_t TAG_EXTENDED_HEADER = 0x40; // compression in version 2.2
constexpr uint8_t TAG_FOOTER = 0x10;
constexpr size_t FOOTER_BYTES = 10;

constexpr uint8_t V3_COMPRESSED = 0x80;
constexpr uint8_t V3_ENCRYPTED = 0x40;
constexpr uint8_t V3_GROUPED = 0x20;
constexpr uint8_t V4_GROUPED = 0x40;
constexpr uint8_t V4_COMPRESSED = 0x08;
constexpr uint8_t V4_ENCRYPTED = 0x04;
constexpr uint8_t V4_UNSYNCHRONISED = 0x02;
constexpr uint8_t V4_DATA_LENGTH = 0x01;

enum class FrameKind { Title, Artist, Album, Track, Year, ReleaseYear, FileType, Length, Lyrics, Comment, Genre };

struct KnownFrame {
    const char* id22;
    const char* id23; // also the id of version 2.4
    FrameKind kind;
};

constexpr KnownFrame KNOWN_FRAMES[] = {
    {"TT2", "TIT2", FrameKind::Title},    {"TP1", "TPE1", FrameKind::Artist},
    {"TAL", "TALB", FrameKind::Album},    {"TRK", "TRCK", FrameKind::Track},
    {"TYE", "TYER", FrameKind::Year},     {"TFT", "TFLT", FrameKind::FileType},
    {"TLE", "TLEN", FrameKind::Length},   {"ULT", "USLT", FrameKind::Lyrics},
    {"COM", "COMM", FrameKind::Comment},  {"TCO", "TCON", FrameKind::Genre},
    // Version 2.4 keeps the year in the recording time, else in the release time.
    {nullptr, "TDRC", FrameKind::Year},   {nullptr, "TDRL", FrameKind::ReleaseYear},
};

const KnownFrame* FindKnownFrame(std::string_view id, int major)
{
    for (const KnownFrame& frame : KNOWN_FRAMES) {
        const char* name = major == 2 ? frame.id22 : frame.id23;
        if (name && id == name)
            return &frame;
    }
    return nullptr;
}

uint32_t SyncSafe(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0] & 0x7F) << 21) | (static_cast<uint32_t>(p[1] & 0x7F) << 14) |
           (static_cast<uint32_t>(p[2] & 0x7F) << 7) | (p[3] & 0x7F);
}

// Undoes unsynchronisation: every FF 00 becomes FF.
std::string RemoveUnsynchronisation(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (static_cast<uint8_t>(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0)
            ++i;
    }
    return out;
}

bool IsWide(uint8_t encoding) { return encoding == 1 || encoding == 2; }

// Length of the string at the start of bytes, up to its terminator (one
// zero byte, or one aligned zero unit for UTF-16), and the length with the
// terminator.
void FindTerminator(std::string_view bytes, uint8_t encoding, size_t& textLength, size_t& withTerminator)
{
    if (IsWide(encoding)) {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            if (bytes[i] == 0 && bytes[i + 1] == 0) {
                textLength = i;
                withTerminator = i + 2;
                return;
            }
        }
        textLength = withTerminator = bytes.size();
        return;
    }
    size_t zero = bytes.find('\0');
    textLength = zero == std::string_view::npos ? bytes.size() : zero;
    withTerminator = zero == std::string_view::npos ? bytes.size() : zero + 1;
}

// All of bytes as text of the encoding, to UTF-8.
std::string DecodeString(std::string_view bytes, uint8_t encoding)
{
    if (IsWide(encoding)) {
        bool bigEndian = encoding == 2;
        if (bytes.size() >= 2) {
            const uint8_t a = static_cast<uint8_t>(bytes[0]);
            const uint8_t b = static_cast<uint8_t>(bytes[1]);
            if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)) {
                bigEndian = a == 0xFE;
                bytes.remove_prefix(2);
            }
        }
        return Utf16ToUtf8(bytes, bigEndian);
    }
    if (encoding == 3) {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        return SanitizeUtf8(bytes);
    }
    return AnsiToUtf8(bytes);
}

// The first string of bytes (up to its terminator), to UTF-8.
std::string DecodeFirstString(std::string_view bytes, uint8_t encoding)
{
    size_t textLength = 0;
    size_t withTerminator = 0;
    FindTerminator(bytes, encoding, textLength, withTerminator);
    return DecodeString(bytes.substr(0, textLength), encoding);
}

} // namespace

bool ID3v2Tag::parseHeader(const uint8_t* bytes, size_t size)
{
    if (size < HEADER_BYTES || std::memcmp(bytes, "ID3", 3) != 0 || bytes[3] == 0xFF || bytes[4] == 0xFF)
        return false;
    for (int i = 6; i < 10; ++i)
        if (bytes[i] >= 0x80)
            return false;
    m_major = bytes[3];
    m_flags = bytes[5];
    m_tagLength = uint64_t{SyncSafe(bytes + 6)} + HEADER_BYTES;
    if (m_flags & TAG_FOOTER)
        m_tagLength += FOOTER_BYTES;
    return true;
}

void ID3v2Tag::parseFrames(const uint8_t* bytes, size_t size)
{
    if (!isSupportedVersion() || size <= HEADER_BYTES)
        return;
    if (m_major == 2 && (m_flags & TAG_EXTENDED_HEADER))
        return; // a compressed 2.2 tag: no scheme was ever defined for it
    size = static_cast<size_t>(std::min<uint64_t>(size, m_tagLength));
    if ((m_flags & TAG_FOOTER) && size >= m_tagLength)
        size -= FOOTER_BYTES;

    std::string_view body(reinterpret_cast<const char*>(bytes) + HEADER_BYTES, size - HEADER_BYTES);
    std::string resynchronised;
    if ((m_flags & TAG_UNSYNCHRONISED) && m_major < 4) {
        resynchronised = RemoveUnsynchronisation(body);
        body = resynchronised;
    }
    ByteCursor cursor(body);

    if (m_major >= 3 && (m_flags & TAG_EXTENDED_HEADER)) {
        // 2.3: a big-endian size that excludes itself; 2.4: a sync-safe size
        // that includes itself.
        std::string_view sizeBytes = cursor.readView(4);
        if (cursor.failed())
            return;
        const auto* p = reinterpret_cast<const uint8_t*>(sizeBytes.data());
        if (m_major == 3) {
            if (!cursor.skip(LoadU32BE(p)))
                return;
        } else {
            const uint32_t extendedSize = SyncSafe(p);
            if (extendedSize < 4 || !cursor.skip(extendedSize - 4))
                return;
        }
    }

    const size_t idLength = m_major == 2 ? 3 : 4;
    const size_t frameHeaderLength = m_major == 2 ? 6 : 10;
    while (cursor.remaining() >= frameHeaderLength) {
        std::string_view header = cursor.readView(frameHeaderLength);
        const auto* p = reinterpret_cast<const uint8_t*>(header.data());
        if (p[0] == 0)
            break; // padding
        std::string_view id = header.substr(0, idLength);
        uint32_t frameSize = 0;
        uint8_t formatFlags = 0;
        if (m_major == 2) {
            frameSize = (static_cast<uint32_t>(p[3]) << 16) | (static_cast<uint32_t>(p[4]) << 8) | p[5];
        } else if (m_major == 3) {
            frameSize = LoadU32BE(p + 4);
            formatFlags = p[9];
        } else {
            // Some writers put plain big-endian sizes in 2.4 tags; a byte
            // with its top bit set cannot be sync-safe.
            const bool syncSafe = ((p[4] | p[5] | p[6] | p[7]) & 0x80) == 0;
            frameSize = syncSafe ? SyncSafe(p + 4) : LoadU32BE(p + 4);
            formatFlags = p[9];
        }
        if (frameSize > cursor.remaining())
            break; // a frame that runs past the tag ends the walk
        std::string_view data = cursor.readView(frameSize);
        const KnownFrame* known = FindKnownFrame(id, m_major);
        if (!known)
            continue;

        std::string frameData;
        if (m_major == 3) {
            if (formatFlags & (V3_COMPRESSED | V3_ENCRYPTED))
                continue;
            if (formatFlags & V3_GROUPED)
                data.remove_prefix(std::min<size_t>(1, data.size()));
        } else if (m_major == 4) {
            if (formatFlags & (V4_COMPRESSED | V4_ENCRYPTED))
                continue;
            if (formatFlags & V4_GROUPED)
                data.remove_prefix(std::min<size_t>(1, data.size()));
            if (formatFlags & V4_DATA_LENGTH)
                data.remove_prefix(std::min<size_t>(4, data.size()));
            if ((formatFlags & V4_UNSYNCHRONISED) || (m_flags & TAG_UNSYNCHRONISED)) {
                frameData = RemoveUnsynchronisation(data);
                data = frameData;
            }
        }
        ApplyFrame(id, data);
    }
}

void ID3v2Tag::ApplyFrame(std::string_view id, std::string_view data)
{
    const KnownFrame* known = FindKnownFrame(id, m_major);
    if (!known || data.empty())
        return;
    const uint8_t encoding = static_cast<uint8_t>(data[0]);
    std::string_view rest = data.substr(1);

    switch (known->kind) {
    case FrameKind::Title: title = DecodeFirstString(rest, encoding); break;
    case FrameKind::Artist: artist = DecodeFirstString(rest, encoding); break;
    case FrameKind::Album: album = DecodeFirstString(rest, encoding); break;
    case FrameKind::Year: year = DecodeFirstString(rest, encoding); break;
    case FrameKind::ReleaseYear:
        if (!year)
            year = DecodeFirstString(rest, encoding);
        break;
    case FrameKind::FileType: fileType = DecodeFirstString(rest, encoding); break;
    case FrameKind::Track: track = LeadingNumber(DecodeFirstString(rest, encoding)); break;
    case FrameKind::Length: lengthMilliseconds = LeadingNumber(DecodeFirstString(rest, encoding)); break;
    case FrameKind::Genre: {
        // Several values (2.4) are separated by zeros.
        size_t end = rest.size();
        const size_t unit = IsWide(encoding) ? 2 : 1;
        while (end >= unit && rest.substr(end - unit, unit).find_first_not_of('\0') == std::string_view::npos)
            end -= unit;
        genre = DecodeGenreList(DecodeString(rest.substr(0, end), encoding));
        break;
    }
    case FrameKind::Comment:
    case FrameKind::Lyrics: {
        // Language (3 bytes), a content descriptor ended like any string of
        // the encoding, then the text.
        if (rest.size() < 3)
            return;
        std::string_view afterLanguage = rest.substr(3);
        size_t textLength = 0;
        size_t withTerminator = 0;
        FindTerminator(afterLanguage, encoding, textLength, withTerminator);
        // The comment is the one without a description; described ones
        // ("Songs-DB_Custom1", "iTunNORM") are some program's private data.
        // (A UTF-16 description may be nothing but its byte-order mark.)
        if (known->kind == FrameKind::Comment && textLength > 0 &&
            !DecodeString(afterLanguage.substr(0, textLength), encoding).empty())
            return;
        std::string text = DecodeFirstString(afterLanguage.substr(withTerminator), encoding);
        if (known->kind == FrameKind::Comment)
            comment = std::move(text);
        else
            lyrics = std::move(text);
        break;
    }
    }
}

} // namespace orbica::media
