/*
 * Hands a picture file to the codec and returns its facts, with an encoded thumbnail on request;
 * loading and saving share one codec, whose alpha flag carries over.
 */
#include "enrol/picture/CPictureReader.h"

#include "enrol/picture/CImageCodec.h"

namespace orbica::enrol {

CPictureReader::CPictureReader() : m_codec(std::make_unique<CImageCodec>()) {}
CPictureReader::~CPictureReader() = default;

bool CPictureReader::Read(const std::string& path, int box, PictureFacts* facts, std::string* thumbnail,
                          int folderFd)
{
    PictureFacts read;
    QImage picture;
    int side = thumbnail ? box : 0;
    if (!m_codec->LoadFileAt(folderFd, path, side, side, &read.width, &read.height, &read.bitsPerPixel, &read.exif,
                             true, thumbnail ? &picture : nullptr))
        return false;
    // Saved before *facts is written, so a failed encoding leaves the caller's facts unchanged.
    if (thumbnail && !m_codec->SaveToStream(picture, *thumbnail))
        return false;
    *facts = std::move(read);
    return true;
}

} // namespace orbica::enrol
