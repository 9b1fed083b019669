// The scanner's face of the picture codec, free of Qt types: what a
// picture file tells the catalogue, and its encoded thumbnail.
#pragma once

#include "enrol/picture/ExifInfo.h"

#include <fcntl.h>

#include <memory>
#include <string>

namespace orbica::enrol {

class CImageCodec;

struct PictureFacts {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    ExifInfo exif;
};

class CPictureReader {
public:
    CPictureReader();
    ~CPictureReader();
    CPictureReader(const CPictureReader&) = delete;
    CPictureReader& operator=(const CPictureReader&) = delete;

    // Reads the picture at path with its EXIF texts. With thumbnail given,
    // the picture fitted into a box x box square (aspect kept; the picture
    // itself when it fits) is encoded into *thumbnail, PNG when it has
    // alpha, else JPEG. Without it only the header is read. False when the
    // picture cannot be read or the thumbnail not encoded.
    // With folderFd (an open folder), path is the file's name in it.
    bool Read(const std::string& path, int box, PictureFacts* facts, std::string* thumbnail,
              int folderFd = AT_FDCWD);

private:
    std::unique_ptr<CImageCodec> m_codec; // one per scan, used by one thread
};

} // namespace orbica::enrol
