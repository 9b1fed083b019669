// EXIF reading of picture bytes: ReadExifInfo over the whole input (and over
// the block a PNG or TIFF holds), the stored depth of a picture header, the
// header-only size reading and the EXIF extent over the input as a file's
// head (whole, and as the start of a longer file), and the comment and date
// rules over a slice of it with the first byte as type.
#include "enrol/picture/ExifExtent.h"
#include "enrol/picture/ExifInfo.h"
#include "enrol/picture/PictureHeader.h"
#include "enrol/picture/StoredPictureDepth.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    orbica::enrol::ExifInfo info;
    orbica::enrol::ReadExifInfo(bytes, &info);
    orbica::enrol::ReadExifInfo(orbica::enrol::ExifBlockOf(bytes), &info);
    orbica::enrol::StoredBitsPerPixel(bytes);
    orbica::enrol::ReadPictureHeader(bytes, size);
    orbica::enrol::ReadPictureHeader(bytes, uint64_t{size} * 2 + 1);
    orbica::enrol::FindExifExtent(bytes, size);
    orbica::enrol::FindExifExtent(bytes, uint64_t{size} * 2 + 1);
    if (size > 1) {
        std::string out;
        orbica::enrol::ReadExifComment(bytes.substr(1), data[0] % 12, (data[0] & 0x80) != 0, &out);
        orbica::enrol::FormatExifDate(bytes.substr(1), size - 1);
    }
    return 0;
}
