// A cover picture reduced for a report row: at most 64 x 64 pixels, the
// aspect kept, encoded as PNG when the picture has alpha, else as JPEG.
#pragma once

#include <string>
#include <string_view>

namespace orbica::docforge {

struct CoverThumbnail {
    int width = 0;
    int height = 0;
    bool png = false;     // else JPEG
    std::string encoded;  // the picture file's bytes
};

// The size a width x height picture is written at (64 x 64 at most).
void FitCover(int width, int height, int* fittedWidth, int* fittedHeight);

// false when the bytes are no picture we can decode or encode.
bool MakeCoverThumbnail(std::string_view pictureBytes, CoverThumbnail* out);

// The RTF picture group of a thumbnail, its data in lower-case hex.
std::string PictureGroup(const CoverThumbnail& thumbnail);

} // namespace orbica::docforge
