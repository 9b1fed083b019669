// How many of a picture file's leading bytes its EXIF reading looks at, so
// that a file is read only as far as its EXIF block reaches.
//
// The EXIF texts are read from the first MAX_EXIF_SCAN_BYTES of a file (the
// window): a TIFF's whole window, a PNG's eXIf chunk, or the first APP1
// "Exif" segment that leads a JPEG's APPn segments. ExifExtent follows the
// same walk over the bytes at hand and says whether they already decide the
// reading (the same texts as from the whole window) or how many more it
// needs. It never reads past head.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orbica::enrol {

struct ExifExtent {
    enum class Result {
        None,     // the window holds no EXIF block: nothing to read
        Ready,    // head holds the block: read EXIF from head
        NeedMore, // read needBytes leading bytes (more than head, at most the window) and ask again
    };
    Result result = Result::None;
    size_t needBytes = 0;
};

// head: the file's first bytes; window: min(file size, MAX_EXIF_SCAN_BYTES).
ExifExtent FindExifExtent(std::string_view head, uint64_t window);

} // namespace orbica::enrol
