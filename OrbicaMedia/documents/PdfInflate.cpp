// /FlateDecode through zlib, and the PNG predictors of /DecodeParms.
#include "OrbicaMedia/documents/PdfInflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace orbica::media {

// The zlib wrapper is read here and the DEFLATE data inflated raw, so that a
// stream whose Adler-32 checksum was cut off (writers often drop it) is still
// read; a checksum that is present must match.
//   offset size meaning
//   0      1    CMF: method 8 (DEFLATE) in the low nibble, window size above
//   1      1    FLG: (CMF * 256 + FLG) is a multiple of 31; bit 5 a preset dictionary
//   2      n    DEFLATE data
//   2+n    4    Adler-32 of the inflated data, big-endian (may be missing)
bool InflateZlib(std::string_view input, size_t maxOutput, std::string& out)
{
    out.clear();
    constexpr unsigned METHOD_DEFLATE = 8;
    constexpr unsigned PRESET_DICTIONARY = 0x20;
    constexpr size_t CHECKSUM_BYTES = 4;
    if (input.size() < 2)
        return false;
    const unsigned cmf = uint8_t(input[0]), flg = uint8_t(input[1]);
    if ((cmf & 0x0F) != METHOD_DEFLATE || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & PRESET_DICTIONARY))
        return false;
    input.remove_prefix(2);
    if (input.size() > UINT32_MAX)
        return false;

    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = uInt(input.size());
    constexpr size_t CHUNK = 16 * 1024;
    char buffer[CHUNK];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = uInt(CHUNK);
        status = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = CHUNK - stream.avail_out;
        if (produced > maxOutput - out.size()) {
            status = Z_DATA_ERROR; // beyond the cap
            break;
        }
        out.append(buffer, produced);
    }
    const size_t left = stream.avail_in;
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return false;
    if (left >= CHECKSUM_BYTES) {
        const auto* tail = reinterpret_cast<const uint8_t*>(input.data() + input.size() - left);
        const uint32_t stored = uint32_t(tail[0]) << 24 | uint32_t(tail[1]) << 16 | uint32_t(tail[2]) << 8 | tail[3];
        const uLong computed = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(out.data()),
                                       uInt(out.size()));
        if (stored != computed)
            return false;
    }
    return true;
}

bool UndoPngPredictor(std::string_view input, size_t columns, std::string& out)
{
    out.clear();
    if (columns == 0 || input.size() % (columns + 1) != 0)
        return false;
    std::string previous(columns, '\0');
    std::string row(columns, '\0');
    for (size_t start = 0; start < input.size(); start += columns + 1) {
        const int filter = uint8_t(input[start]);
        for (size_t i = 0; i < columns; ++i) {
            const int raw = uint8_t(input[start + 1 + i]);
            const int left = i > 0 ? uint8_t(row[i - 1]) : 0;
            const int up = uint8_t(previous[i]);
            const int upLeft = i > 0 ? uint8_t(previous[i - 1]) : 0;
            int value = 0;
            switch (filter) {
            case 0: value = raw; break;
            case 1: value = raw + left; break;
            case 2: value = raw + up; break;
            case 3: value = raw + (left + up) / 2; break;
            case 4: {
                const int estimate = left + up - upLeft;
                const int toLeft = estimate > left ? estimate - left : left - estimate;
                const int toUp = estimate > up ? estimate - up : up - estimate;
                const int toUpLeft = estimate > upLeft ? estimate - upLeft : upLeft - estimate;
                const int predictor = (toLeft <= toUp && toLeft <= toUpLeft) ? left : (toUp <= toUpLeft ? up : upLeft);
                value = raw + predictor;
                break;
            }
            default: return false;
            }
            row[i] = char(value & 0xFF);
        }
        out += row;
        previous = row;
    }
    return true;
}

} // namespace orbica::media
