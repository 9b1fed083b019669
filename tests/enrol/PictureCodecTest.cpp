// The picture codec: thumbnail sizes, depths, encodings, EXIF texts and
// files that are not pictures.
#include "EnrolTestSupport.h"

#include "enrol/ContentDocument.h"
#include "enrol/picture/CImageCodec.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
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
    // A box that is not square: the picture stays inside both of its sides.
    struct Boxed {
        int width, height, maxWidth, maxHeight, outWidth, outHeight;
    };
    const Boxed boxed[] = {
        {400, 300, 200, 100, 134, 100}, {300, 400, 100, 200, 100, 134}, {800, 100, 200, 100, 200, 25},
        {100, 800, 100, 200, 25, 200},
    };
    for (const Boxed& c : boxed) {
        int w = 0, h = 0;
        CImageCodec::ThumbnailSize(c.width, c.height, c.maxWidth, c.maxHeight, true, &w, &h);
        EXPECT_EQ(w, c.outWidth) << c.width << "x" << c.height << " in " << c.maxWidth << "x" << c.maxHeight;
        EXPECT_EQ(h, c.outHeight) << c.width << "x" << c.height << " in " << c.maxWidth << "x" << c.maxHeight;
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

namespace {

std::string Capture(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t got = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, got);
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

bool RunQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

} // namespace

TEST(PictureCodecTest, StoredDepthAgreesWithExiftool)
{
    if (!RunQuietly("command -v convert") || !RunQuietly("command -v exiftool"))
        GTEST_SKIP() << "imagemagick or exiftool is not installed";
    TempFolder folder;
    // Each picture is made by ImageMagick; exiftool's tags give its stored
    // depth: their product (a sample's bits times the samples of a pixel).
    struct Case {
        const char* name;
        const char* make;  // convert's options before the name
        const char* tags;  // exiftool tags whose values multiply to the depth
        int samples;       // a factor exiftool leaves out (its BitDepth of a PNG is per sample)
        int bits;
    };
    const Case cases[] = {
        {"b16.bmp", "-define bmp:subtype=RGB565", "-BitDepth", 1, 16},
        {"b32.bmp", "-alpha set -define bmp:format=bmp4", "-BitDepth", 1, 32},
        {"cmyk.jpg", "-colorspace CMYK", "-BitsPerSample -ColorComponents", 1, 32},
        {"grey.jpg", "-colorspace Gray", "-BitsPerSample -ColorComponents", 1, 8},
        {"p2.png", "-colors 4 -define png:bit-depth=2 -define png:color-type=3", "-BitDepth", 1, 2},
        {"p4.png", "-colors 16 -define png:bit-depth=4 -define png:color-type=3", "-BitDepth", 1, 4},
        {"ga.png", "-alpha set -colorspace Gray -define png:color-type=4 -define png:bit-depth=8", "-BitDepth", 2, 16},
        {"c8.gif", "-colors 8", "-BitsPerPixel", 1, 3},
        {"g16.pgm", "-colorspace Gray -depth 16", "", 1, 16},
        {"c16.ppm", "-depth 16", "", 1, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path() + "/" + c.name;
        ASSERT_TRUE(RunQuietly("convert -size 16x8 gradient:red-blue " + std::string(c.make) + " " + path));
        if (*c.tags) {
            int product = 1;
            std::istringstream values(Capture("exiftool -s -s -s " + std::string(c.tags) + " " + path));
            for (int value = 0; values >> value;)
                product *= value;
            EXPECT_EQ(product * c.samples, c.bits);
        } else {
            // exiftool gives PNM's largest sample value only.
            EXPECT_EQ(Capture("exiftool -s -s -s -MaxVal " + path), "65535");
        }
        CImageCodec codec;
        int width = 0, height = 0, bits = 0;
        QImage picture;
        ASSERT_TRUE(codec.LoadFileWithInfo(path, 64, 64, &width, &height, &bits, nullptr, true, &picture));
        EXPECT_EQ(bits, c.bits);
        ASSERT_TRUE(codec.LoadFileWithInfo(path, 0, 0, &width, &height, &bits, nullptr, true, nullptr));
        EXPECT_EQ(bits, c.bits);
    }
}

TEST(PictureCodecTest, ExifOfPngAndTiffIsRead)
{
    if (!RunQuietly("command -v convert") || !RunQuietly("command -v exiftool"))
        GTEST_SKIP() << "imagemagick or exiftool is not installed";
    TempFolder folder;
    for (const char* name : {"tagged.png", "tagged.tif"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.path() + "/" + name;
        ASSERT_TRUE(RunQuietly("convert -size 16x8 gradient:red-blue " + path));
        ASSERT_TRUE(RunQuietly("exiftool -q -overwrite_original -Make=Maker -Model=M2 -FNumber=2.8 " + path));
        ASSERT_EQ(Capture("exiftool -s -s -s -Make " + path), "Maker");
        CImageCodec codec;
        int width = 0, height = 0, bits = 0;
        ExifInfo exif;
        ASSERT_TRUE(codec.LoadFileWithInfo(path, 0, 0, &width, &height, &bits, &exif, true, nullptr));
        EXPECT_EQ(exif.make, "Maker");
        EXPECT_EQ(exif.model, "M2");
        EXPECT_EQ(exif.fNumber, "2.8");
    }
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
