// Pictures for the catalogue: size, colour depth, EXIF texts, thumbnails
// fitted into a box, and encoding as PNG or JPEG. Built on QtGui's QImage
// and QImageReader (no display needed), EXIF through libexif.
//
// Files are opened as RegularFile (non-blocking open, then fstat), so a
// FIFO or a device named like a picture is refused instead of waited on.
// A file is opened once and read from its start: a JPEG's or PNG's size
// and depth come from its header bytes alone (PictureHeader), EXIF from as
// far as its block reaches (ExifExtent); only other formats, unusual
// headers and pictures to decode go through QImageReader.
//
// Invariants:
//  1. m_alphaFlag is reset by every depth query and set only by formats
//     with alpha (a header read without the decoder: a PNG colour type
//     with alpha), or by a save that finds alpha in the picture.
//  2. m_currentFormat names the encoder of the next save ("png" or "jpeg",
//     or a format chosen with SelectEncoder).
// One codec serves one thread at a time.
#pragma once

#include "enrol/picture/ExifInfo.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QIODevice;

namespace orbica::enrol {

class FileHead;

class CImageCodec {
public:
    // Largest picture file decoded for a thumbnail or a full picture.
    static constexpr uint64_t MAX_PICTURE_FILE_BYTES = 512ull << 20;
    // Pictures with more pixels than this are refused (a header can claim
    // any size).
    static constexpr int64_t MAX_PIXELS = 256ll << 20;

    CImageCodec();
    virtual ~CImageCodec();

    // The bits per pixel of a QImage format; sets the alpha flag for formats
    // with alpha and clears it otherwise. 0 for an unknown format.
    int GetBitsPerPixel(QImage::Format format);
    bool HasAlpha() const { return m_alphaFlag; }

    // 0 when an encoder for "image/" + format exists (exact MIME type), -1
    // otherwise.
    int FindEncoder(std::string_view format) const;
    // "jpeg" or "png" (any case) select those; another format is taken when
    // an encoder exists for it.
    void SelectEncoder(std::string_view format);
    const std::string& CurrentEncoder() const { return m_currentFormat; }

    // Reads the picture at path: its width, height and bits per pixel and,
    // with exif, its EXIF texts. With picture null only the header is read.
    // Otherwise *picture receives the picture, or, when a box side is not 0
    // and the picture does not fit the box, a thumbnail of ThumbnailSize
    // decoded at that size. False (nothing reported) when the file cannot be
    // opened or decoded.
    bool LoadFileWithInfo(const std::string& path, int maxWidth, int maxHeight, int* width, int* height, int* bits,
                          ExifInfo* exif, bool keepAspect, QImage* picture);
    // The same for the file name in the open folder folderFd.
    bool LoadFileAt(int folderFd, const std::string& name, int maxWidth, int maxHeight, int* width, int* height,
                    int* bits, ExifInfo* exif, bool keepAspect, QImage* picture);
    // The same from encoded bytes, without EXIF and without the rule for a
    // box side of 0: such a box gives no thumbnail (false).
    bool LoadStreamThumbnail(std::string_view bytes, int maxWidth, int maxHeight, int* width, int* height, int* bits,
                             bool keepAspect, QImage* picture);

    // The size a width x height picture takes in the box: with keepAspect
    // the longer side fills the box and the other is rounded up; without it
    // each side is clipped to the box.
    static void ThumbnailSize(int width, int height, int maxWidth, int maxHeight, bool keepAspect, int* outWidth,
                              int* outHeight);

    // Encodes picture into out (replaced): PNG when the alpha flag is set or
    // the picture has alpha, else JPEG at default quality. False for an empty
    // picture or a failed encoding.
    bool SaveToStream(const QImage& picture, std::string& out);

private:
    // On the file m_head holds: a JPEG's or PNG's header without the
    // decoder (false when it is neither or unusual; *read tells the answer
    // otherwise); the decoder over the file; the EXIF texts.
    bool ReadKnownHeader(int* width, int* height, int* bits, bool* read);
    bool ReadWithDecoder(int maxWidth, int maxHeight, int* width, int* height, int* bits, bool keepAspect,
                         QImage* picture);
    void ReadExif(ExifInfo* exif);
    bool ReadFromDevice(QIODevice& device, int maxWidth, int maxHeight, int* width, int* height, int* bits,
                        bool keepAspect, QImage* picture, bool fitWhenBoxIsEmpty);

    std::string m_currentFormat = "png"; // encoder of the next save
    bool m_alphaFlag = false;            // alpha seen by the last query or save
    std::unique_ptr<FileHead> m_head;    // the file being read; its buffer serves every file
};

// Draws the image resource name (PNG or JPEG, from the program's resource
// folder) on an opaque background into out; with sourceX -1 the whole
// image, otherwise the part (sourceX, sourceY, width, height) at (0, 0).
bool LoadResourceImageToBitmap(std::string_view name, std::string_view type, uint32_t backgroundRgb, QImage* out,
                               int sourceX = -1, int sourceY = 0, int width = 0, int height = 0);

} // namespace orbica::enrol
