/*
 * Decodes picture bytes with Qt, shrinks the image into a small square box, re-encodes it and
 * turns the result into RTF. MakeCoverThumbnail takes its target size from FitCover and fills the
 * struct that PictureGroup later reads; no state is kept between calls.
 */
#include "Docforge/CoverThumbnail.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace orbica::docforge {

namespace {
constexpr int MAX_SIDE = 64;
constexpr qint64 MAX_PIXELS = 64ll << 20; // a header can claim any size
}

void FitCover(int width, int height, int* fittedWidth, int* fittedHeight)
{
    *fittedWidth = width;
    *fittedHeight = height;
    if (width <= MAX_SIDE && height <= MAX_SIDE)
        return;
    // The longer side becomes 64 and the other is rounded to nearest: 300 x 200 gives 64 x 43. A
    // 1000 x 5 strip would round to height 0, so both sides are raised to at least 1.
    if (width > height) {
        *fittedWidth = MAX_SIDE;
        *fittedHeight = static_cast<int>(static_cast<double>(height) * MAX_SIDE / width + 0.5);
    } else {
        *fittedHeight = MAX_SIDE;
        *fittedWidth = static_cast<int>(static_cast<double>(width) * MAX_SIDE / height + 0.5);
    }
    *fittedWidth = std::max(*fittedWidth, 1);
    *fittedHeight = std::max(*fittedHeight, 1);
}

bool MakeCoverThumbnail(std::string_view pictureBytes, CoverThumbnail* out)
{
    // No copy is made here, so pictureBytes has to stay alive until decoding ends.
    QByteArray data = QByteArray::fromRawData(pictureBytes.data(), static_cast<qsizetype>(pictureBytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Tested before read() decodes the pixels, in 64 bits so the product cannot overflow. 8192 x
    // 8192 just passes; a size the reader cannot tell in advance skips the test.
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > MAX_PIXELS)
        return false;
    QImage picture = reader.read();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return false;
    int width = 0, height = 0;
    FitCover(picture.width(), picture.height(), &width, &height);
    if (width != picture.width() || height != picture.height())
        picture = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (picture.isNull())
        return false;
    out->png = picture.hasAlphaChannel();
    out->width = picture.width();
    out->height = picture.height();
    QByteArray encoded;
    QBuffer target(&encoded);
    target.open(QIODevice::WriteOnly);
    if (!picture.save(&target, out->png ? "PNG" : "JPEG") || encoded.isEmpty())
        return false;
    out->encoded.assign(encoded.constData(), static_cast<size_t>(encoded.size()));
    return true;
}

std::string PictureGroup(const CoverThumbnail& thumbnail)
{
    const unsigned w = static_cast<unsigned>(thumbnail.width);
    const unsigned h = static_cast<unsigned>(thumbnail.height);
    // At 15 twips a pixel, 64 pixels make a goal of 960; the other pair gives the same length in
    // hundredths of a millimetre, 64 * 15000 / 567 = 1693.
    std::string group = "{\\pict\\picw" + std::to_string(w * 15000 / 567) + "\\pich" + std::to_string(h * 15000 / 567) +
                        "\\picwgoal" + std::to_string(w * 15) + "\\pichgoal" + std::to_string(h * 15) + "\\" +
                        (thumbnail.png ? "png" : "jpeg") + "blip ";
    static const char digits[] = "0123456789abcdef";
    group.reserve(group.size() + thumbnail.encoded.size() * 2 + 2);
    for (unsigned char b : thumbnail.encoded) {
        group += digits[b >> 4];
        group += digits[b & 15];
    }
    group += " }";
    return group;
}

} // namespace orbica::docforge
