/*
 * Reads a picture's size, depth, EXIF texts and pixels from a file or from encoded bytes, and
 * encodes pictures as PNG or JPEG. A file load opens m_head, tries the header parser when no
 * picture is wanted, falls back on the decoder, reads the EXIF texts and closes m_head again.
 * Files and streams that need decoding meet in ReadFromDevice, which applies the pixel limit and
 * the thumbnail box. The alpha flag left by a load decides the format of the following
 * SaveToStream, so a thumbnail is saved before the next picture is loaded.
 */
#include "enrol/picture/CImageCodec.h"

#include "catalogue/FileHelpers.h"
#include "enrol/picture/ExifExtent.h"
#include "enrol/picture/FileHead.h"
#include "enrol/picture/PictureHeader.h"
#include "enrol/picture/StoredPictureDepth.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <fcntl.h>

#include <algorithm>
#include <cmath>

namespace orbica::enrol {

namespace {

constexpr std::string_view PNG = "png";
constexpr std::string_view JPEG = "jpeg";
// Header bytes looked at for the stored depth: a JPEG's frame header may
// follow an EXIF segment of up to 64 KiB.
constexpr qint64 DEPTH_HEADER_BYTES = 72 * 1024;

// Lowers only a, so b must already be lower case, as PNG and JPEG are.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i])
            return false;
    }
    return true;
}

// Ceiling of a * b / c for positive values, without overflow for pictures
// of up to 65535 pixels a side.
int CeilScaled(int a, int b, int c)
{
    // Widened before multiplying: 65535 x 65535 is 4294836225, more than an int holds.
    int64_t product = static_cast<int64_t>(a) * b;
    // Rounding up keeps a very flat picture at least one pixel high: 160 * 1 / 5000 gives (160 +
    // 4999) / 5000 = 1, where plain division gives 0.
    return static_cast<int>((product + c - 1) / c);
}

} // namespace

CImageCodec::CImageCodec() : m_head(std::make_unique<FileHead>()) {}
// Defined here because the header only declares FileHead, and unique_ptr needs the complete type
// to delete it.
CImageCodec::~CImageCodec() = default;

// Bits per pixel as the catalogue records them. Colour JPEG and 24-bit PNG
// or BMP pictures decode to RGB32 without alpha: they are 24-bit pictures.
int CImageCodec::GetBitsPerPixel(QImage::Format format)
{
    m_alphaFlag = false;
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        return 8;
    case QImage::Format_RGB16:
    case QImage::Format_RGB555:
    case QImage::Format_RGB444:
    case QImage::Format_Grayscale16:
        return 16;
    case QImage::Format_ARGB4444_Premultiplied:
        m_alphaFlag = true;
        return 16;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32:
    case QImage::Format_RGB666:
        return 24;
    case QImage::Format_RGBX8888:
    case QImage::Format_BGR30:
    case QImage::Format_RGB30:
        return 32;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_A2RGB30_Premultiplied:
        m_alphaFlag = true;
        return 32;
    case QImage::Format_RGBX64:
        return 48;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        m_alphaFlag = true;
        return 64;
    // Also reached by Format_Invalid, which a reader may announce before decoding; a header-only
    // read then reports 0 unless the file's header told the stored depth.
    default:
        return 0;
    }
}

int CImageCodec::FindEncoder(std::string_view format) const
{
    QByteArray mime = QByteArray("image/") + QByteArray(format.data(), static_cast<qsizetype>(format.size()));
    const QList<QByteArray> types = QImageWriter::supportedMimeTypes();
    return types.contains(mime) ? 0 : -1;
}

// JPEG and PNG are taken without asking for an encoder, so a missing one shows only when the save
// fails. A format without an encoder leaves the current choice as it was.
void CImageCodec::SelectEncoder(std::string_view format)
{
    if (EqualsAsciiNoCase(format, JPEG))
        m_currentFormat = JPEG;
    else if (EqualsAsciiNoCase(format, PNG))
        m_currentFormat = PNG;
    else if (FindEncoder(format) == 0)
        m_currentFormat = std::string(format);
}

void CImageCodec::ThumbnailSize(int width, int height, int maxWidth, int maxHeight, bool keepAspect, int* outWidth,
                                int* outHeight)
{
    // Each side is cut on its own, so proportions may change: 4000 x 100 in a 160 x 160 box
    // becomes 160 x 100.
    if (!keepAspect) {
        *outWidth = std::min(maxWidth, width);
        *outHeight = std::min(maxHeight, height);
        return;
    }
    // In a 160 x 160 box, 4000 x 3000 becomes 160 x 120. In a 200 x 100 box the first fit gives
    // 200 x 150, too high, so the second step makes it 134 x 100. A smaller picture would be
    // enlarged here; ReadFromDevice calls this only for pictures that do not fit.
    if (width > height) {
        *outWidth = maxWidth;
        *outHeight = CeilScaled(maxWidth, height, width);
    } else {
        *outHeight = maxHeight;
        *outWidth = height > 0 ? CeilScaled(maxHeight, width, height) : 0;
    }
    // A box wider or taller than square: the long side's fit may pass the
    // short side of the box; the picture is then fitted by that side.
    if (*outHeight > maxHeight && height > 0) {
        *outHeight = maxHeight;
        *outWidth = CeilScaled(maxHeight, width, height);
    } else if (*outWidth > maxWidth && width > 0) {
        *outWidth = maxWidth;
        *outHeight = CeilScaled(maxWidth, height, width);
    }
}

bool CImageCodec::ReadFromDevice(QIODevice& device, int maxWidth, int maxHeight, int* width, int* height, int* bits,
                                 bool keepAspect, QImage* picture, bool fileRules)
{
    // The depth the file stores, where its header tells it; the decoded
    // format widens 16-bit, CMYK, 2- and 4-bit pictures.
    const QByteArray head = device.peek(DEPTH_HEADER_BYTES);
    const int storedBits = StoredBitsPerPixel(std::string_view(head.constData(), static_cast<size_t>(head.size())));
    QImageReader reader(&device);
    // The size is announced as stored, before any EXIF rotation. With rotation on, a turned
    // thumbnail would no longer match the computed size and the scaling below would squash it.
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return false;
    QSize size = reader.size();
    // Checked before any pixel is decoded. 16384 x 16384 is exactly the limit and passes.
    if (size.isValid() && static_cast<int64_t>(size.width()) * size.height() > MAX_PIXELS)
        return false;
    QImage::Format format = reader.imageFormat();
    if (!picture) {
        // Header only: the size and format the reader announces.
        if (!size.isValid() || size.isEmpty())
            return false;
        *width = size.width();
        *height = size.height();
        *bits = GetBitsPerPixel(format);
        // GetBitsPerPixel is called even when its number is replaced, because it also sets the
        // alpha flag.
        if (storedBits > 0)
            *bits = storedBits;
        return true;
    }
    bool wantThumbnail = false;
    int thumbWidth = 0, thumbHeight = 0;
    if (size.isValid()) {
        bool boxEmpty = maxWidth == 0 || maxHeight == 0;
        bool fits = maxWidth >= size.width() && maxHeight >= size.height();
        // For files, a box with a zero side means the full picture. For streams it goes on to
        // ThumbnailSize, which yields a zero side and so a refusal.
        if (!(fileRules && boxEmpty) && !fits) {
            ThumbnailSize(size.width(), size.height(), maxWidth, maxHeight, keepAspect, &thumbWidth, &thumbHeight);
            if (thumbWidth <= 0 || thumbHeight <= 0)
                return false;
            wantThumbnail = true;
            // Must be set before read, so that the reader delivers the picture already reduced.
            reader.setScaledSize(QSize(thumbWidth, thumbHeight));
        }
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    // The caller is told the size of the original, not of the thumbnail: 4000 x 3000 even when the
    // picture returned is 160 x 120.
    if (!size.isValid())
        size = image.size();
    if (format == QImage::Format_Invalid)
        format = image.format();
    // Needed only when the reader did not deliver the size asked for; the aspect is already
    // settled in the two sides.
    if (wantThumbnail && image.size() != QSize(thumbWidth, thumbHeight))
        image = image.scaled(thumbWidth, thumbHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    *width = size.width();
    *height = size.height();
    *bits = GetBitsPerPixel(format);
    if (storedBits > 0)
        *bits = storedBits;
    *picture = std::move(image);
    return true;
}

// False hands the file to the decoder. True settles the matter, and *read is then false for a
// picture over the pixel limit, which is refused without trying the decoder.
bool CImageCodec::ReadKnownHeader(int* width, int* height, int* bits, bool* read)
{
    FileHead& head = *m_head;
    for (;;) {
        const PictureHeader header = ReadPictureHeader(head.Bytes(), head.FileSize());
        if (header.result == PictureHeader::Result::Unknown)
            return false;
        if (header.result == PictureHeader::Result::Read) {
            *read = static_cast<int64_t>(header.width) * header.height <= MAX_PIXELS;
            *width = header.width;
            *height = header.height;
            *bits = header.bitsPerPixel;
            // No QImage format is queried on this route, so the flag is set directly.
            m_alphaFlag = header.hasAlpha;
            return true;
        }
        // Each round holds more of the file, up to FileHead::MAX_BYTES.
        if (!head.Extend(header.needBytes))
            return false;
    }
}

bool CImageCodec::ReadWithDecoder(int maxWidth, int maxHeight, int* width, int* height, int* bits, bool keepAspect,
                                  QImage* picture)
{
    FileHead& head = *m_head;
    if (head.HoldsWholeFile()) {
        // The bytes at hand are the file: no further reads.
        const std::string_view bytes = head.Bytes();
        // The array refers to the head's buffer without copying it, so the head must not be
        // extended or closed until the decoder is done.
        QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer device(&data);
        return device.open(QIODevice::ReadOnly) &&
               ReadFromDevice(device, maxWidth, maxHeight, width, height, bits, keepAspect, picture, true);
    }
    // The descriptor stays the head's: ReadExif may still read through it after this QFile is
    // gone.
    QFile device;
    // The descriptor's offset is still 0: the head was read positionally.
    return device.open(head.File().descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) &&
           ReadFromDevice(device, maxWidth, maxHeight, width, height, bits, keepAspect, picture, true);
}

void CImageCodec::ReadExif(ExifInfo* exif)
{
    FileHead& head = *m_head;
    const uint64_t window = std::min<uint64_t>(head.FileSize(), MAX_EXIF_SCAN_BYTES);
    for (;;) {
        // The search starts over with each longer head. A JPEG whose EXIF segment follows SOI
        // directly, with a length of 4096 at offset 4, is ready once 4100 bytes are held.
        const ExifExtent extent = FindExifExtent(head.Bytes(), window);
        if (extent.result == ExifExtent::Result::None)
            return;
        if (extent.result == ExifExtent::Result::Ready) {
            ReadExifInfo(ExifBlockOf(head.Bytes().substr(0, static_cast<size_t>(window))), exif);
            return;
        }
        // Missing or unreachable EXIF leaves *exif untouched and does not fail the load.
        if (!head.Extend(extent.needBytes))
            return;
    }
}

bool CImageCodec::LoadFileWithInfo(const std::string& path, int maxWidth, int maxHeight, int* width, int* height,
                                   int* bits, ExifInfo* exif, bool keepAspect, QImage* picture)
{
    return LoadFileAt(AT_FDCWD, path, maxWidth, maxHeight, width, height, bits, exif, keepAspect, picture);
}

bool CImageCodec::LoadFileAt(int folderFd, const std::string& name, int maxWidth, int maxHeight, int* width,
                             int* height, int* bits, ExifInfo* exif, bool keepAspect, QImage* picture)
{
    FileHead& head = *m_head;
    if (head.Open(folderFd, name))
        return false;
    // Results are gathered in locals, so a failed load leaves the caller's numbers unchanged.
    int w = 0, h = 0, b = 0;
    bool read = false;
    // The file size limit concerns decoding only; without a picture, larger files still have their
    // header read.
    if (picture && head.FileSize() > MAX_PICTURE_FILE_BYTES)
        read = false;
    else if (picture || !ReadKnownHeader(&w, &h, &b, &read))
        read = ReadWithDecoder(maxWidth, maxHeight, &w, &h, &b, keepAspect, picture);
    // Must come before Close, since it works on the open head.
    if (read && exif)
        ReadExif(exif);
    head.Close();
    if (!read)
        return false;
    *width = w;
    *height = h;
    *bits = b;
    return true;
}

bool CImageCodec::LoadStreamThumbnail(std::string_view bytes, int maxWidth, int maxHeight, int* width, int* height,
                                      int* bits, bool keepAspect, QImage* picture)
{
    if (!picture || bytes.size() > MAX_PICTURE_FILE_BYTES)
        return false;
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer device(&data);
    if (!device.open(QIODevice::ReadOnly))
        return false;
    return ReadFromDevice(device, maxWidth, maxHeight, width, height, bits, keepAspect, picture, false);
}

bool CImageCodec::SaveToStream(const QImage& picture, std::string& out)
{
    // Emptied first, so a refused picture does not leave an earlier encoding behind.
    out.clear();
    if (picture.isNull() || (picture.width() == 0 && picture.height() == 0))
        return false;
    if (!m_alphaFlag && picture.hasAlphaChannel())
        m_alphaFlag = true;
    // Chosen anew for each save, replacing any format selected before.
    SelectEncoder(m_alphaFlag ? PNG : JPEG);
    QByteArray encoded;
    QBuffer device(&encoded);
    if (!device.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&device, QByteArray::fromStdString(m_currentFormat));
    if (!writer.write(picture))
        return false;
    out.assign(encoded.constData(), static_cast<size_t>(encoded.size()));
    return !out.empty();
}

bool LoadResourceImageToBitmap(std::string_view name, std::string_view type, uint32_t backgroundRgb, QImage* out,
                               int sourceX, int sourceY, int width, int height)
{
    if (!out)
        return false;
    std::string bytes;
    if (!LoadResourceToStream(name, type, bytes))
        return false;
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
        return false;
    // With sourceX -1 the other source arguments are ignored.
    QSize target = sourceX == -1 ? image.size() : QSize(width, height);
    if (target.isEmpty())
        return false;
    QImage bitmap(target, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and transparent parts blend with what lies below, so the
    // fill comes first. 0xFF8000 gives red 255, green 128, blue 0.
    bitmap.fill(QColor((backgroundRgb >> 16) & 0xFF, (backgroundRgb >> 8) & 0xFF, backgroundRgb & 0xFF));
    QPainter painter(&bitmap);
    if (sourceX == -1)
        painter.drawImage(QPoint(0, 0), image);
    else
        painter.drawImage(QPoint(0, 0), image, QRect(sourceX, sourceY, width, height));
    // The painter must let go of the bitmap before it is moved out.
    painter.end();
    *out = std::move(bitmap);
    return true;
}

} // namespace orbica::enrol
