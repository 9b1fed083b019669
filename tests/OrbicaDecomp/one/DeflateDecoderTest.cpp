// The DEFLATE decoder against zlib, and its handling of malformed streams.
#include "OrbicaDecomp/deflate/CDeflateDecoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

struct Collect final : DeflateOutput {
    std::string bytes;
    std::vector<size_t> pieces;
    size_t stopAfter = SIZE_MAX; // answer "stop" after this many pieces
    bool Write(const uint8_t* data, size_t length) override
    {
        bytes.append(reinterpret_cast<const char*>(data), length);
        pieces.push_back(length);
        return pieces.size() < stopAfter;
    }
};

std::string RawDeflate(const std::string& data, int level, int strategy = Z_DEFAULT_STRATEGY)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -15, 9, strategy), Z_OK);
    std::string out(deflateBound(&stream, data.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

int Decode(const std::string& compressed, Collect& out, CDeflateDecoder* decoder = nullptr)
{
    CDeflateDecoder local;
    CDeflateDecoder& d = decoder ? *decoder : local;
    MemoryDeflateInput input(compressed.data(), compressed.size());
    return d.DecodeStream(input, out);
}

// Writes bits least significant first, as DEFLATE packs them.
struct BitWriter {
    std::string bytes;
    unsigned used = 0;
    void Put(uint32_t value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            if (used == 0)
                bytes.push_back('\0');
            if (value & (1u << i))
                bytes.back() = static_cast<char>(bytes.back() | (1 << used));
            used = (used + 1) & 7;
        }
    }
    // A Huffman code, most significant bit first.
    void PutCode(uint32_t code, unsigned length)
    {
        for (unsigned i = length; i-- > 0;)
            Put((code >> i) & 1, 1);
    }
};

std::string MixedData(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string data;
    data.reserve(size);
    const char* words[] = {"archive ", "listing ", "folder/", "file.txt ", "\n", "0123456789"};
    while (data.size() < size) {
        const uint32_t pick = random() % 10;
        if (pick < 4) {
            data += words[random() % 6];
        } else if (pick < 7) {
            for (int i = 0; i < 64; ++i)
                data.push_back(static_cast<char>(random()));
        } else if (pick < 9 && data.size() > 100) {
            const size_t from = random() % data.size();
            data += data.substr(from, std::min<size_t>(300, data.size() - from));
        } else {
            data.append(random() % 1000, static_cast<char>(random()));
        }
    }
    data.resize(size);
    return data;
}

} // namespace

TEST(DeflateDecoder, AgreesWithZlibByteForByte)
{
    struct Case {
        const char* name;
        std::string data;
        int level;
        int strategy;
    };
    std::vector<Case> cases = {
        {"empty", "", 6, Z_DEFAULT_STRATEGY},
        {"one byte", "x", 9, Z_DEFAULT_STRATEGY},
        {"mixed, level 1", MixedData(300000, 1), 1, Z_DEFAULT_STRATEGY},
        {"mixed, level 9", MixedData(300000, 2), 9, Z_DEFAULT_STRATEGY},
        {"stored blocks", MixedData(100000, 3), 0, Z_DEFAULT_STRATEGY},
        {"fixed codes", MixedData(100000, 4), 6, Z_FIXED},
        {"huffman only", MixedData(100000, 5), 6, Z_HUFFMAN_ONLY},
        {"run lengths", std::string(200000, 'a') + MixedData(5000, 6), 6, Z_RLE},
        {"random bytes", MixedData(0, 0), 6, Z_DEFAULT_STRATEGY},
    };
    // Real data: this test program and the sources of the decoder.
    for (const char* path : {"/proc/self/exe", ORBICA_SOURCE_DIR "/OrbicaDecomp/deflate/CDeflateDecoder.cpp"}) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes.resize(std::min<size_t>(bytes.size(), 3 << 20));
        ASSERT_FALSE(bytes.empty()) << path;
        cases.push_back({path, bytes, 6, Z_DEFAULT_STRATEGY});
        cases.push_back({path, std::move(bytes), 9, Z_FILTERED});
    }
    std::mt19937 random(7);
    cases[8].data.resize(70000);
    for (char& c : cases[8].data)
        c = static_cast<char>(random());
    for (const Case& c : cases) {
        Collect out;
        ASSERT_EQ(Decode(RawDeflate(c.data, c.level, c.strategy), out), CDeflateDecoder::DEFLATE_OK) << c.name;
        EXPECT_TRUE(out.bytes == c.data) << c.name;
        for (size_t i = 0; i + 1 < out.pieces.size(); ++i)
            EXPECT_EQ(out.pieces[i], CDeflateDecoder::WINDOW_SIZE) << c.name;
    }
}

TEST(DeflateDecoder, StoredBlockHandsOverAFullWindowThenTheRest)
{
    const std::string data = MixedData(40000, 11);
    BitWriter bits;
    bits.Put(1, 1); // last block
    bits.Put(0, 2); // stored
    bits.bytes += std::string("\x40\x9C\xBF\x63", 4); // LEN 40000, NLEN
    bits.bytes += data;
    Collect out;
    ASSERT_EQ(Decode(bits.bytes, out), CDeflateDecoder::DEFLATE_OK);
    EXPECT_EQ(out.pieces, (std::vector<size_t>{32768, 7232}));
    EXPECT_TRUE(out.bytes == data);
}

TEST(DeflateDecoder, DistanceOneRepeatsThePreviousByte)
{
    // Fixed codes: literal 'z' (0x30 + 'z', 8 bits), length 258 (code 285:
    // 11000101, 8 bits), distance code 0 (5 bits), end of block (7 zero bits).
    BitWriter bits;
    bits.Put(1, 1);
    bits.Put(1, 2);
    bits.PutCode(0x30 + 'z', 8);
    bits.PutCode(0xC5, 8);
    bits.PutCode(0, 5);
    bits.PutCode(0, 7);
    Collect out;
    ASSERT_EQ(Decode(bits.bytes, out), CDeflateDecoder::DEFLATE_OK);
    EXPECT_EQ(out.bytes, std::string(259, 'z'));
}

TEST(DeflateDecoder, MalformedStreamsEndWithAnError)
{
    struct Case {
        const char* name;
        std::string stream;
        int expected;
    };
    std::vector<Case> cases;
    {
        BitWriter bits; // stored block whose NLEN is not the complement
        bits.Put(1, 3);
        bits.bytes += std::string("\x05\x00\x00\x00", 4) + "abcde";
        cases.push_back({"NLEN mismatch", bits.bytes, CDeflateDecoder::DEFLATE_BAD_DATA});
    }
    {
        BitWriter bits;
        bits.Put(1, 1);
        bits.Put(3, 2);
        cases.push_back({"block type 3", bits.bytes, CDeflateDecoder::DEFLATE_BAD_CODES});
    }
    {
        BitWriter bits; // dynamic block announcing 287 literal/length codes
        bits.Put(1, 1);
        bits.Put(2, 2);
        bits.Put(30, 5);
        bits.Put(0, 5);
        bits.Put(0, 4);
        bits.bytes += std::string(8, '\0');
        cases.push_back({"287 literal codes", bits.bytes, CDeflateDecoder::DEFLATE_BAD_DATA});
    }
    {
        BitWriter bits; // fixed block: a distance of 1 before any byte was written
        bits.Put(1, 1);
        bits.Put(1, 2);
        bits.PutCode(0xC5, 8);
        bits.PutCode(0, 5);
        bits.PutCode(0, 7);
        cases.push_back({"distance before the start", bits.bytes, CDeflateDecoder::DEFLATE_BAD_DATA});
    }
    {
        BitWriter bits; // fixed block: distance code 30 does not exist
        bits.Put(1, 1);
        bits.Put(1, 2);
        bits.PutCode(0x30 + 'a', 8);
        bits.PutCode(0xC5, 8);
        bits.PutCode(30, 5);
        bits.PutCode(0, 7);
        cases.push_back({"distance code 30", bits.bytes, CDeflateDecoder::DEFLATE_BAD_DATA});
    }
    {
        BitWriter bits; // fixed block: literal/length code 286 does not exist
        bits.Put(1, 1);
        bits.Put(1, 2);
        bits.PutCode(0xC6, 8);
        cases.push_back({"length code 286", bits.bytes, CDeflateDecoder::DEFLATE_BAD_DATA});
    }
    {
        BitWriter bits; // not the last block, and nothing follows
        bits.Put(0, 1);
        bits.Put(1, 2);
        bits.PutCode(0, 7);
        cases.push_back({"no last block", bits.bytes, CDeflateDecoder::DEFLATE_BAD_DATA});
    }
    const std::string good = RawDeflate(MixedData(50000, 12), 6);
    cases.push_back({"truncated", good.substr(0, good.size() / 2), CDeflateDecoder::DEFLATE_BAD_DATA});
    cases.push_back({"empty input", "", CDeflateDecoder::DEFLATE_BAD_DATA});

    for (const Case& c : cases) {
        Collect out;
        CDeflateDecoder decoder;
        EXPECT_EQ(Decode(c.stream, out, &decoder), c.expected) << c.name;
        EXPECT_FALSE(decoder.error().ok()) << c.name;
    }
}

TEST(DeflateDecoder, StopsWhenTheOutputOrTheLimitSaysSo)
{
    const std::string data = MixedData(200000, 13);
    const std::string compressed = RawDeflate(data, 6);
    Collect out;
    out.stopAfter = 1;
    CDeflateDecoder decoder;
    EXPECT_EQ(Decode(compressed, out, &decoder), CDeflateDecoder::DEFLATE_BAD_DATA);
    EXPECT_TRUE(decoder.stopped());
    EXPECT_EQ(out.pieces, std::vector<size_t>{32768});

    Collect limited;
    CDeflateDecoder bounded;
    bounded.SetLimits(65536, nullptr);
    EXPECT_NE(Decode(compressed, limited, &bounded), CDeflateDecoder::DEFLATE_OK);
    EXPECT_LE(limited.bytes.size(), 65536u + 32768u);

    std::atomic<bool> cancel{true};
    Collect cancelled;
    CDeflateDecoder stoppable;
    stoppable.SetLimits(UINT64_MAX, &cancel);
    EXPECT_NE(Decode(compressed, cancelled, &stoppable), CDeflateDecoder::DEFLATE_OK);
    EXPECT_EQ(cancelled.pieces.size(), 1u);
}

TEST(DeflateDecoder, BytesAfterTheLastBlockAreNotRead)
{
    const std::string data = MixedData(1000, 14);
    Collect out;
    ASSERT_EQ(Decode(RawDeflate(data, 6) + "trailing garbage", out), CDeflateDecoder::DEFLATE_OK);
    EXPECT_TRUE(out.bytes == data);
}
