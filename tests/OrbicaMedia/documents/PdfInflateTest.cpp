// The stream decoding of the PDF reader against zlib, and damaged streams.
#include "OrbicaMedia/documents/PdfInflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

using orbica::media::InflateZlib;
using orbica::media::UndoPngPredictor;

namespace {

std::string Compress(const std::string& data, int level)
{
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                        uLong(data.size()), level),
              Z_OK);
    out.resize(size);
    return out;
}

std::string SampleData()
{
    std::mt19937 random(7);
    std::string data;
    for (int i = 0; i < 4000; ++i)
        data += "obj " + std::to_string(i % 97) + " 0 R /Type /Page ";
    for (int i = 0; i < 20000; ++i)
        data.push_back(char(random() & 0xFF)); // incompressible: stored and literal-heavy blocks
    return data;
}

} // namespace

TEST(PdfInflate, AgreesWithZlibAtEveryLevel)
{
    const std::string data = SampleData();
    for (int level : {0, 1, 6, 9}) {
        std::string out;
        ASSERT_TRUE(InflateZlib(Compress(data, level), data.size(), out)) << level;
        EXPECT_EQ(out, data) << level;
    }
    std::string empty;
    EXPECT_TRUE(InflateZlib(Compress("", 9), 16, empty));
    EXPECT_TRUE(empty.empty());
}

TEST(PdfInflate, ChecksumMayBeCutButNotWrong)
{
    const std::string data = SampleData();
    const std::string good = Compress(data, 6);
    for (size_t cut : {1, 2, 4}) {
        std::string out;
        EXPECT_TRUE(InflateZlib(good.substr(0, good.size() - cut), data.size(), out)) << cut;
        EXPECT_EQ(out, data) << cut;
    }
    std::string wrong = good;
    wrong.back() = char(wrong.back() ^ 1);
    std::string out;
    EXPECT_FALSE(InflateZlib(wrong, data.size(), out));
}

TEST(PdfInflate, DamagedStreamsAndTheOutputCap)
{
    const std::string data = SampleData();
    const std::string good = Compress(data, 6);
    std::string out;
    EXPECT_FALSE(InflateZlib(good, data.size() - 1, out)) << "output beyond the cap";
    EXPECT_FALSE(InflateZlib(good.substr(0, good.size() / 2), data.size(), out)) << "cut in the middle";
    EXPECT_FALSE(InflateZlib("\x78", data.size(), out)) << "header cut";
    EXPECT_FALSE(InflateZlib("\x79\x9C" + good.substr(2), data.size(), out)) << "header check";
    // A fixed-Huffman block whose first code is a back reference: nothing to refer to yet.
    EXPECT_FALSE(InflateZlib(std::string("\x78\x9C\x03\x02", 4) + std::string(8, '\0'), 100, out));
    // A stored block whose length and its complement disagree.
    EXPECT_FALSE(InflateZlib(std::string("\x78\x01\x01\x05\x00\x00\x00", 7) + "hello", 100, out));
    // Flipped bits anywhere: either an error or some output, never a crash.
    for (size_t i = 2; i < good.size(); i += 97) {
        std::string damaged = good;
        damaged[i] = char(damaged[i] ^ 0x5A);
        InflateZlib(damaged, data.size() * 2, out);
    }
}

TEST(PdfInflate, PngPredictors)
{
    // Two rows of three bytes: the first with "Sub", the second with "Up".
    const std::string encoded = std::string("\x01\x01\x01\x01", 4) + std::string("\x02\x01\x01\x01", 4);
    std::string out;
    ASSERT_TRUE(UndoPngPredictor(encoded, 3, out));
    EXPECT_EQ(out, std::string("\x01\x02\x03\x02\x03\x04", 6));
    // "Average" and "Paeth" rows.
    ASSERT_TRUE(UndoPngPredictor(std::string("\x00\x0A\x14\x03\x05\x05\x04\x00\x00", 9), 2, out));
    EXPECT_EQ(out, std::string("\x0A\x14\x0A\x14\x0A\x14", 6));
    EXPECT_FALSE(UndoPngPredictor(std::string("\x02\x01\x01", 3), 3, out)) << "not whole rows";
    EXPECT_FALSE(UndoPngPredictor(std::string("\x07\x01\x01\x01", 4), 3, out)) << "unknown filter";
}
