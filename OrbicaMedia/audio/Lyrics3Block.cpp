#include "OrbicaMedia/audio/Lyrics3Block.h"

#include "platform/core/ByteCursor.h"

#include <cstring>
#include <string_view>

namespace orbica::media {

namespace {

constexpr std::string_view BEGIN_MARKER = "LYRICSBEGIN";
constexpr std::string_view END_MARKER_V1 = "LYRICSEND";
constexpr std::string_view END_MARKER_V2 = "LYRICS200";
constexpr size_t MARKER_BYTES = 9;        // either end marker
constexpr size_t SIZE_DIGITS_V2 = 6;      // block size before "LYRICS200"
constexpr size_t MAX_LYRICS_V1 = 5100;    // lyrics bytes of a version 1 block
constexpr size_t FIELD_HEADER_BYTES = 8;  // id and five size digits

// The value of count decimal digits, false when any is not a digit.
bool ParseDigits(std::string_view digits, uint64_t& value)
{
    value = 0;
    if (digits.empty())
        return false;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

std::string UpToZero(std::string_view bytes) { return std::string(bytes.substr(0, bytes.find('\0'))); }

} // namespace

bool Lyrics3Block::read(AudioSource& source, uint64_t tagStart)
{
    if (tagStart < MARKER_BYTES)
        return false;
    char marker[MARKER_BYTES];
    if (!source.readExact(tagStart - MARKER_BYTES, marker, MARKER_BYTES))
        return false;
    const std::string_view markerText(marker, MARKER_BYTES);

    if (markerText == END_MARKER_V1) {
        // The lyrics have no length field: the block begins at the first
        // "LYRICSBEGIN" within reach of the end marker.
        const uint64_t markerStart = tagStart - MARKER_BYTES;
        const uint64_t reach = MAX_LYRICS_V1 + BEGIN_MARKER.size();
        const uint64_t windowStart = markerStart > reach ? markerStart - reach : 0;
        std::vector<uint8_t> window = source.readRange(windowStart, markerStart - windowStart);
        if (window.size() != markerStart - windowStart)
            return false;
        std::string_view text(reinterpret_cast<const char*>(window.data()), window.size());
        size_t begin = text.find(BEGIN_MARKER);
        if (begin == std::string_view::npos)
            return false;
        version = 1;
        blockLength = window.size() - begin + MARKER_BYTES;
        lyrics = UpToZero(text.substr(begin + BEGIN_MARKER.size()));
        return true;
    }

    if (markerText != END_MARKER_V2 || tagStart < MARKER_BYTES + SIZE_DIGITS_V2)
        return false;
    const uint64_t digitsStart = tagStart - MARKER_BYTES - SIZE_DIGITS_V2;
    char digits[SIZE_DIGITS_V2];
    uint64_t size = 0;
    if (!source.readExact(digitsStart, digits, SIZE_DIGITS_V2) ||
        !ParseDigits(std::string_view(digits, SIZE_DIGITS_V2), size))
        return false;
    if (size < BEGIN_MARKER.size() || size > digitsStart)
        return false;
    std::vector<uint8_t> block = source.readRange(digitsStart - size, size);
    if (block.size() != size)
        return false;
    ByteCursor cursor(block.data(), block.size());
    if (cursor.readView(BEGIN_MARKER.size()) != BEGIN_MARKER)
        return false;
    version = 2;
    blockLength = size + SIZE_DIGITS_V2 + MARKER_BYTES;
    while (cursor.remaining() >= FIELD_HEADER_BYTES) {
        std::string_view id = cursor.readView(3);
        uint64_t fieldSize = 0;
        if (!ParseDigits(cursor.readView(5), fieldSize) || fieldSize > cursor.remaining())
            break; // a field that cannot be stepped over ends the walk
        std::string_view data = cursor.readView(static_cast<size_t>(fieldSize));
        if (id == "LYR")
            lyrics = std::string(data);
    }
    return true;
}

} // namespace orbica::media
