// The size and stored depth of a JPEG or PNG picture from its first bytes,
// without a decoder: the enrolment's fast path for the two formats that
// make up nearly every folder of pictures.
//
// The reader is deliberately strict. It answers Read only for a header that
// the decoder would take without complaint (every segment or chunk up to
// the picture data well formed), so its answer is the decoder's; anything
// unusual (an unsupported JPEG process, garbage between segments, a bad
// PNG checksum, an unknown critical chunk) is Unknown and goes to the
// decoder, which has the last word. It never reads past head.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orbica::enrol {

struct PictureHeader {
    enum class Result {
        Read,     // width, height and bitsPerPixel hold the picture's
        NeedMore, // the header goes on past head: call again with needBytes leading bytes
        Unknown,  // not a header this reader vouches for: ask the decoder
    };
    Result result = Result::Unknown;
    size_t needBytes = 0; // with NeedMore: more than head.size(), at most fileSize
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0; // as stored: precision times components, PNG depth times samples
    bool hasAlpha = false; // a PNG colour type with an alpha channel
};

// Reads the header of the picture whose first bytes are head (of a file of
// fileSize bytes; head.size() <= fileSize).
PictureHeader ReadPictureHeader(std::string_view head, uint64_t fileSize);

} // namespace orbica::enrol
