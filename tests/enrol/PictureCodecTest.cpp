// The picture codec: thumbnail sizes, depths, encodings, EXIF texts and
// files that are not pictures.
#include "EnrolTestSupport.h"

#include "enrol/ContentDocument.h"
#include "enrol/picture/CImageCodec.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

namespace orbica::enrol::test {
namespace {

TEST(PictureCodecTest, ThumbnailSizes)
{
    struct Case {
        int width, height, box;
        bool keepAspect;
        int outWidth, outHeight;
    };
    const Case cases[] = {
        {1600, 1200, 64, true, 64, 48}, {1200, 1600, 64, true, 48, 64}, {100, 3, 64, true, 64, 2},
        {64, 64, 32, true, 32, 32},     {1600, 1200, 64, false, 64, 64}, {30, 1200, 64, false, 30, 64},
        {65535, 1, 64, true, 64, 1},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        CImageCodec::ThumbnailSize(c.width, c.height, c.box, c.box, c.keepAspect, &w, &h);
        EXPECT_EQ(w, c.outWidth) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.outHeight) << c.width << "x" << c.height;
    }
}

TEST(PictureCodecTest, LoadsFitsAndEncodesByAlpha)
{
    TempFolder folder;
    struct Case {
        const char* name;
        QImage::Format format;
        QSize size;
        const char* fileFormat;
        int bits;
        QSize thumbnail;
        ThumbnailKind kind;
    };
    const Case cases[] = {
        {"wide.jpg", QImage::Format_RGB32, {1600, 1200}, "JPEG", 24, {64, 48}, ThumbnailKind::Jpeg},
        {"fits.png", QImage::Format_RGB32, {50, 40}, "PNG", 24, {50, 40}, ThumbnailKind::Jpeg},
        {"alpha.png", QImage::Format_ARGB32, {200, 100}, "PNG", 32, {64, 32}, ThumbnailKind::Png},
        {"grey.png", QImage::Format_Grayscale8, {10, 300}, "PNG", 8, {3, 64}, ThumbnailKind::Jpeg},
    };
    for (const Case& c : cases) {
        QImage image(c.size, c.format);
        image.fill(QColor(10, 200, 30, 100));
        std::string path = folder.path() + "/" + c.name;
        ASSERT_TRUE(image.save(QString::fromStdString(path), c.fileFormat)) << c.name;
        CImageCodec codec;
        int width = 0, height = 0, bits = 0;
        QImage picture;
        ASSERT_TRUE(codec.LoadFileWithInfo(path, 64, 64, &width, &height, &bits, nullptr, true, &picture)) << c.name;
        EXPECT_EQ(QSize(width, height), c.size) << c.name;
        EXPECT_EQ(bits, c.bits) << c.name;
        EXPECT_EQ(picture.size(), c.thumbnail) << c.name;
        std::string encoded;
        ASSERT_TRUE(codec.SaveToStream(picture, encoded)) << c.name;
        EXPECT_EQ(DetectThumbnailKind(encoded), c.kind) << c.name;

        // Header only: the same size and depth, no picture.
        CImageCodec headerOnly;
        int w2 = 0, h2 = 0, b2 = 0;
        ASSERT_TRUE(headerOnly.LoadFileWithInfo(path, 0, 0, &w2, &h2, &b2, nullptr, true, nullptr));
        EXPECT_EQ(QSize(w2, h2), c.size) << c.name;
        EXPECT_EQ(b2, c.bits) << c.name;
        // A box side of 0 returns the picture itself.
        QImage whole;
        ASSERT_TRUE(headerOnly.LoadFileWithInfo(path, 0, 64, &w2, &h2, &b2, nullptr, true, &whole));
        EXPECT_EQ(whole.size(), c.size) << c.name;
    }
    CImageCodec codec;
    std::string encoded;
    EXPECT_FALSE(codec.SaveToStream(QImage(), encoded));
}

TEST(PictureCodecTest, NonPicturesAreRefusedWithoutWaiting)
{
    TempFolder folder;
    std::string fifo = folder.path() + "/pipe.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string files[] = {
        fifo,
        folder.File("text.jpg", "just text"),
        folder.File("truncated.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)),
        folder.File("empty.gif", ""),
        folder.path() + "/missing.png",
        folder.path(),
    };
    for (const std::string& path : files) {
        CImageCodec codec;
        int w = 0, h = 0, b = 0;
        QImage picture;
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(codec.LoadFileWithInfo(path, 64, 64, &w, &h, &b, nullptr, true, &picture)) << path;
        EXPECT_FALSE(codec.LoadFileWithInfo(path, 0, 0, &w, &h, &b, nullptr, true, nullptr)) << path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << path;
    }
}

TEST(PictureCodecTest, StreamThumbnailAndEncoderChoice)
{
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(Qt::blue);
    CImageCodec codec;
    std::string png;
    codec.SelectEncoder("PNG");
    EXPECT_EQ(codec.CurrentEncoder(), "png");
    codec.SelectEncoder("no-such-format");
    EXPECT_EQ(codec.CurrentEncoder(), "png");
    EXPECT_EQ(codec.FindEncoder("png"), 0);
    EXPECT_EQ(codec.FindEncoder("PNG"), -1) << "MIME types compare exactly";
    ASSERT_TRUE(codec.SaveToStream(image, png));
    int w = 0, h = 0, b = 0;
    QImage thumbnail;
    ASSERT_TRUE(codec.LoadStreamThumbnail(png, 100, 100, &w, &h, &b, true, &thumbnail));
    EXPECT_EQ(thumbnail.size(), QSize(100, 34));
    EXPECT_FALSE(codec.LoadStreamThumbnail(png, 0, 0, &w, &h, &b, true, &thumbnail));
    EXPECT_FALSE(codec.LoadStreamThumbnail("garbage", 64, 64, &w, &h, &b, true, &thumbnail));
}

TEST(ExifTextTest, DatesAndComments)
{
    struct DateCase {
        std::string text;
        size_t size;
        const char* expected;
    };
    const DateCase dates[] = {
        {"2020:01:02 03:04:05", 20, "2020-01-02T03:04:05"},
        {"2020:01:02 03:04", 16, "2020-01-02T03:04: 0"},
        {"2020:01", 8, "2020-01- 1T 0: 0: 0"},
        {"", 0, "1971- 1- 1T 0: 0: 0"},
    };
    for (const DateCase& c : dates)
        EXPECT_EQ(FormatExifDate(c.text, c.size), c.expected) << c.text;

    struct CommentCase {
        std::string bytes;
        int format;
        bool ok;
        std::string expected;
    };
    const CommentCase comments[] = {
        {std::string("UNICODE\0h\0i\0", 12), 7, true, "hi"},
        {std::string("unicode\0h\0i\0", 12), 7, true, "hi"},
        {std::string("ASCII\0\0\0tab\there\x01x\0pad", 22), 7, true, "tab\there.x"},
        {std::string("JIS\0\0\0\0\0caf\xe9", 12), 7, true, "caf\xC3\xA9"},
        {std::string("plain\x05", 6), 2, true, "plain."},
        {std::string("w\0i\0n\0\0\0", 8), 1, true, "win"},
        {"abc", 6, false, ""},
        {"short", 7, false, ""},
    };
    for (const CommentCase& c : comments) {
        std::string out;
        EXPECT_EQ(ReadExifComment(c.bytes, c.format, true, &out), c.ok) << c.format;
        EXPECT_EQ(out, c.expected) << c.format;
    }
}

} // namespace
} // namespace orbica::enrol::test
