// The header-only picture reading of the enrolment: sizes and depths of
// JPEG and PNG from their first bytes as the codec reads them (4 KiB, then
// as much as the header asks), the EXIF extent, and hostile headers.
// Every call gets a buffer of exactly the bytes at hand, so a read past it
// is caught by the sanitizer builds.
#include "enrol/picture/ExifExtent.h"
#include "enrol/picture/ExifInfo.h"
#include "enrol/picture/FileHead.h"
#include "enrol/picture/PictureHeader.h"
#include "enrol/picture/StoredPictureDepth.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace orbica::enrol::test {
namespace {

using Result = PictureHeader::Result;

std::string Encode(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    QImageWriter writer(&device, format);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes.toStdString();
}

QImage Filled(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 7, y * 5, (x + y) * 3, 40 + x % 200));
    return image.convertToFormat(format);
}

// A JPEG segment: FF, marker, length, data.
std::string Segment(uint8_t marker, const std::string& data)
{
    const size_t length = data.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length)} +
           data;
}

// data inserted behind a JPEG's SOI.
std::string AfterSoi(const std::string& jpeg, const std::string& data) { return jpeg.substr(0, 2) + data + jpeg.substr(2); }

// An APP1 EXIF block with one IFD0 entry: Make (010Fh, ASCII, 4 bytes
// inline) "Cam".
std::string ExifSegment()
{
    const std::string tiff("II*\0\x08\0\0\0"
                           "\x01\0"
                           "\x0F\x01\x02\0\x04\0\0\0Cam\0"
                           "\0\0\0\0",
                           26);
    return Segment(0xE1, std::string("Exif\0\0", 6) + tiff);
}

std::string Padding(uint8_t marker, size_t bytes) { return Segment(marker, std::string(bytes, '\0')); }

// The file's first count bytes in a buffer of exactly that size.
struct ExactBytes {
    ExactBytes(const std::string& file, size_t count) : bytes(std::make_unique<char[]>(std::max<size_t>(count, 1)))
    {
        std::memcpy(bytes.get(), file.data(), count);
        size = count;
    }
    std::string_view view() const { return {bytes.get(), size}; }
    std::unique_ptr<char[]> bytes;
    size_t size;
};

// What FileHead holds after asking for need bytes with held at hand.
size_t Grown(size_t held, size_t need, size_t fileSize)
{
    return std::min(fileSize, std::min(FileHead::MAX_BYTES, std::max(need, held + held / 2)));
}

// Reads as the codec does: FileHead::FIRST_BYTES, then what each answer
// asks; *reads counts the reads.
PictureHeader ReadInRounds(const std::string& file, int* reads)
{
    size_t held = std::min(FileHead::FIRST_BYTES, file.size());
    for (*reads = 1;; ++*reads) {
        ExactBytes head(file, held);
        const PictureHeader header = ReadPictureHeader(head.view(), file.size());
        if (header.result != Result::NeedMore)
            return header;
        EXPECT_GT(header.needBytes, held);
        EXPECT_LE(header.needBytes, file.size());
        if (header.needBytes <= held || header.needBytes > FileHead::MAX_BYTES || *reads > 64)
            return PictureHeader{};
        held = Grown(held, header.needBytes, file.size());
    }
}

TEST(PictureHeaderTest, SizeAndDepthFromTheHeaderAgreeWithTheDecoder)
{
    const std::string jpeg = Encode(Filled(320, 240, QImage::Format_RGB32), "jpeg");
    struct Case {
        const char* name;
        std::string file;
        int bits;
        bool readsMore; // past FileHead::FIRST_BYTES
    };
    const Case cases[] = {
        {"baseline jpeg", jpeg, 24, false},
        {"progressive jpeg", Encode(Filled(333, 211, QImage::Format_RGB32), "jpeg", true), 24, false},
        {"grey jpeg", Encode(Filled(17, 900, QImage::Format_Grayscale8), "jpeg"), 8, false},
        {"jpeg with exif", AfterSoi(jpeg, ExifSegment()), 24, false},
        // The frame lies behind 60 KiB of colour profile: read further.
        {"frame after a large segment", AfterSoi(jpeg, Padding(0xE2, 60000)), 24, true},
        {"frame after many large segments", AfterSoi(jpeg, Padding(0xE2, 60000) + Padding(0xED, 65000) +
                                                               Padding(0xE2, 60000) + Padding(0xFE, 100)),
         24, true},
        {"fill bytes before markers", AfterSoi(jpeg, "\xFF\xFF\xFF" + Padding(0xE0, 10)), 24, false},
        {"rgb png", Encode(Filled(90, 70, QImage::Format_RGB32), "png"), 24, false},
        {"rgba png", Encode(Filled(90, 70, QImage::Format_ARGB32), "png"), 32, false},
        {"grey png", Encode(Filled(5, 3000, QImage::Format_Grayscale8), "png"), 8, false},
        {"16-bit grey png", Encode(Filled(30, 20, QImage::Format_Grayscale16), "png"), 16, false},
        {"16-bit rgba png", Encode(Filled(30, 20, QImage::Format_RGBA64), "png"), 64, false},
        {"palette png", Encode(Filled(40, 30, QImage::Format_Indexed8), "png"), 8, false},
        {"one-bit png", Encode(Filled(40, 30, QImage::Format_Mono), "png"), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray data = QByteArray::fromStdString(c.file);
        QBuffer device(&data);
        device.open(QIODevice::ReadOnly);
        QImageReader decoder(&device);
        const QSize size = decoder.size();
        ASSERT_TRUE(size.isValid());
        int rounds = 0;
        const PictureHeader header = ReadInRounds(c.file, &rounds);
        ASSERT_EQ(header.result, Result::Read);
        EXPECT_EQ(QSize(header.width, header.height), size);
        EXPECT_EQ(header.bitsPerPixel, c.bits);
        EXPECT_EQ(header.bitsPerPixel, StoredBitsPerPixel(c.file)) << "the depth the decoder path records";
        EXPECT_EQ(rounds > 1, c.readsMore);
    }
}

// Every prefix of a real header, as the whole file (truncated) and as the
// head of the full file: never Read before the header is complete, never
// a request past the file, and the full answer once it is there.
TEST(PictureHeaderTest, TruncatedAndDamagedHeadersAreLeftToTheDecoder)
{
    const std::string files[] = {
        AfterSoi(Encode(Filled(64, 48, QImage::Format_RGB32), "jpeg"), ExifSegment()),
        Encode(Filled(64, 48, QImage::Format_ARGB32), "png"),
    };
    for (const std::string& file : files) {
        int rounds = 0;
        const PictureHeader whole = ReadInRounds(file, &rounds);
        ASSERT_EQ(whole.result, Result::Read);
        for (size_t length = 0; length < std::min<size_t>(file.size(), 2048); ++length) {
            SCOPED_TRACE(length);
            ExactBytes head(file, length);
            const PictureHeader truncated = ReadPictureHeader(head.view(), length);
            EXPECT_NE(truncated.result, Result::NeedMore) << "nothing more to read";
            const PictureHeader partial = ReadPictureHeader(head.view(), file.size());
            if (partial.result == Result::NeedMore) {
                EXPECT_GT(partial.needBytes, length);
                EXPECT_LE(partial.needBytes, file.size());
            } else if (partial.result == Result::Read) {
                EXPECT_EQ(truncated.result, Result::Read);
                EXPECT_EQ(partial.width, whole.width);
                EXPECT_EQ(partial.height, whole.height);
            }
        }
        // Each byte of the header damaged in turn: any answer, no read past the bytes.
        for (size_t at = 0; at < std::min<size_t>(file.size(), 700); ++at) {
            for (char value : {'\x00', '\xFF', '\x7F'}) {
                std::string damaged = file;
                damaged[at] = value;
                ExactBytes head(damaged, std::min<size_t>(damaged.size(), 700));
                const PictureHeader header = ReadPictureHeader(head.view(), damaged.size());
                if (header.result == Result::Read) {
                    EXPECT_GT(header.width, 0);
                    EXPECT_GT(header.height, 0);
                }
            }
        }
    }

    const std::string jpeg = Encode(Filled(8, 8, QImage::Format_RGB32), "jpeg");
    const std::string png = Encode(Filled(8, 8, QImage::Format_RGB32), "png");
    std::string badCrc = png;
    badCrc[29] ^= 1; // inside IHDR's CRC
    std::string zeroWidth = png;
    zeroWidth.replace(16, 4, std::string(4, '\0'));
    // A chunk of an unknown critical type, with its CRC-32 right.
    uint32_t crc = 0xFFFFFFFFu;
    for (char byte : std::string("CRIT"))
        for (int bit = 0; bit < 8; ++bit)
            crc = ((crc ^ (static_cast<uint8_t>(byte) >> bit)) & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    crc ^= 0xFFFFFFFFu;
    const std::string crcBytes{static_cast<char>(crc >> 24), static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
                               static_cast<char>(crc)};
    std::string hugeData = png;
    hugeData.replace(png.find("IDAT") - 4, 4, std::string("\x00\x89\x54\x40", 4)); // 9,000,000 bytes
    std::string unknownCritical = png.substr(0, 33) + std::string("\0\0\0\0CRIT", 8) + crcBytes + png.substr(33);
    const struct {
        const char* name;
        std::string file;
    } hostile[] = {
        {"segment length below two", AfterSoi(jpeg, std::string("\xFF\xE0\x00\x01", 4))},
        {"garbage between segments", AfterSoi(jpeg, "xyz")},
        {"end of image before the scan", jpeg.substr(0, 2) + "\xFF\xD9" + jpeg.substr(2)},
        {"second start of image", AfterSoi(jpeg, "\xFF\xD8")},
        {"unsupported process", AfterSoi(jpeg, Segment(0xC3, std::string(11, '\x01')))},
        {"a length past the file", AfterSoi(jpeg, std::string("\xFF\xE1\xFF\xFF", 4))},
        {"only fill bytes", std::string("\xFF\xD8") + std::string(5000, '\xFF')},
        {"png checksum", badCrc},
        {"png zero width", zeroWidth},
        {"png unknown critical chunk", unknownCritical},
        {"png picture data past the plain chunk limit", hugeData},
        {"png huge chunk length", png.substr(0, 33) + std::string("\xFF\xFF\xFF\xFFtEXt", 8) + png.substr(33)},
    };
    for (const auto& c : hostile) {
        SCOPED_TRACE(c.name);
        int rounds = 0;
        EXPECT_EQ(ReadInRounds(c.file, &rounds).result, Result::Unknown);
    }
}

// The EXIF reading from only as many bytes as the block needs gives the
// texts the whole window gives.
TEST(PictureHeaderTest, ExifExtentReadsTheBlockAndNoMore)
{
    const std::string jpeg = Encode(Filled(64, 48, QImage::Format_RGB32), "jpeg");
    const struct {
        const char* name;
        std::string file;
        ExifExtent::Result expected; // the final answer
        bool needsMore;              // past FIRST_BYTES
    } cases[] = {
        {"first segment", AfterSoi(jpeg, ExifSegment()), ExifExtent::Result::Ready, false},
        {"behind a JFIF segment", AfterSoi(jpeg, Padding(0xE0, 14) + ExifSegment()), ExifExtent::Result::Ready, false},
        {"behind a large segment", AfterSoi(jpeg, Padding(0xE2, 30000) + ExifSegment()), ExifExtent::Result::Ready,
         true},
        {"none", jpeg, ExifExtent::Result::None, false},
        {"tables before it", AfterSoi(jpeg, Segment(0xDB, std::string(65, '\x01')) + ExifSegment()),
         ExifExtent::Result::None, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t window = std::min<uint64_t>(c.file.size(), MAX_EXIF_SCAN_BYTES);
        ExifInfo fromWindow;
        ReadExifInfo(ExifBlockOf(c.file.substr(0, window)), &fromWindow);
        size_t held = std::min(FileHead::FIRST_BYTES, c.file.size());
        ExifExtent extent;
        for (int round = 0; round < 20; ++round) {
            ExactBytes head(c.file, held);
            extent = FindExifExtent(head.view(), window);
            if (extent.result != ExifExtent::Result::NeedMore)
                break;
            ASSERT_GT(extent.needBytes, held);
            ASSERT_LE(extent.needBytes, window);
            held = Grown(held, extent.needBytes, window);
        }
        EXPECT_EQ(extent.result, c.expected);
        EXPECT_EQ(held > FileHead::FIRST_BYTES, c.needsMore);
        ExifInfo fromHead;
        if (extent.result == ExifExtent::Result::Ready)
            ReadExifInfo(ExifBlockOf(c.file.substr(0, held)), &fromHead);
        EXPECT_EQ(fromHead, fromWindow);
        EXPECT_EQ(fromHead.make, c.expected == ExifExtent::Result::Ready ? "Cam" : "");
    }
    // Prefixes of a real block: no read past them, no request past the window.
    const std::string tagged = AfterSoi(jpeg, Padding(0xE0, 14) + ExifSegment());
    for (size_t length = 0; length < 120; ++length) {
        ExactBytes head(tagged, length);
        const ExifExtent extent = FindExifExtent(head.view(), tagged.size());
        if (extent.result == ExifExtent::Result::NeedMore) {
            EXPECT_GT(extent.needBytes, length);
            EXPECT_LE(extent.needBytes, tagged.size());
        }
        EXPECT_EQ(FindExifExtent(head.view(), length).result == ExifExtent::Result::NeedMore, false);
    }
}

} // namespace
} // namespace orbica::enrol::test
