#include "OrbicaMedia/audio/ID3v1Tag.h"

#include <cstring>

namespace orbica::media {

std::string ID3v1Tag::CopyTagField(const uint8_t* field, size_t width)
{
    size_t end = 0;
    while (end < width && field[end] != 0)
        ++end;
    while (end > 0 && field[end - 1] == ' ')
        --end;
    return std::string(reinterpret_cast<const char*>(field), end);
}

bool ID3v1Tag::parse(const uint8_t* bytes, size_t size)
{
    if (size < TAG_BYTES || std::memcmp(bytes, "TAG", 3) != 0)
        return false;
    title = CopyTagField(bytes + 3, 30);
    artist = CopyTagField(bytes + 33, 30);
    album = CopyTagField(bytes + 63, 30);
    year = CopyTagField(bytes + 93, 4);
    if (bytes[125] == 0 && bytes[126] != 0) {
        minorVersion = 1;
        track = bytes[126];
        comment = CopyTagField(bytes + 97, 28);
    } else {
        minorVersion = 0;
        track = 0;
        comment = CopyTagField(bytes + 97, 30);
    }
    genreIndex = bytes[127];
    return true;
}

} // namespace orbica::media
