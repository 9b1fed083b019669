// Our DEFLATE decoder against zlib's inflate on the same compressed data.
//
//   decomp_inflate_bench [MiB]
//
// Builds MiB (default 100) of mixed data (text-like runs, repeats, random
// bytes), compresses it with zlib at level 6, decodes it with both, checks
// that both give the data back and prints the speed of ours as a ratio of
// zlib's (goal: at least 0.7).
#include "OrbicaDecomp/deflate/CDeflateDecoder.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

std::string MixedData(size_t size)
{
    std::mt19937 random(42);
    static const char* words[] = {"archive ", "listing ", "folder/", "file.txt ", "\n", "catalogue ",
                                  "<e><f>", "</f></e>", "0123456789", "the quick brown fox "};
    std::string data;
    data.reserve(size + 4096);
    while (data.size() < size) {
        const uint32_t pick = random() % 16;
        if (pick < 9) {
            data += words[random() % 10];
        } else if (pick < 11) {
            for (int i = 0; i < 256; ++i)
                data.push_back(static_cast<char>(random()));
        } else if (pick < 15 && data.size() > 4096) {
            const size_t from = data.size() - 1 - random() % 32000 % data.size();
            data += data.substr(from, std::min<size_t>(64 + random() % 400, data.size() - from));
        } else {
            data.append(random() % 2000, static_cast<char>('a' + random() % 26));
        }
    }
    data.resize(size);
    return data;
}

struct Checksum final : DeflateOutput {
    uLong crc = crc32(0, nullptr, 0);
    size_t total = 0;
    bool Write(const uint8_t* data, size_t length) override
    {
        crc = crc32(crc, data, static_cast<uInt>(length));
        total += length;
        return true;
    }
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    const std::string data = MixedData(mib << 20);
    const uLong expectedCrc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));

    z_stream deflater{};
    deflateInit2(&deflater, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string compressed(deflateBound(&deflater, data.size()), '\0');
    deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    deflater.avail_in = static_cast<uInt>(data.size());
    deflater.next_out = reinterpret_cast<Bytef*>(compressed.data());
    deflater.avail_out = static_cast<uInt>(compressed.size());
    deflate(&deflater, Z_FINISH);
    compressed.resize(deflater.total_out);
    deflateEnd(&deflater);

    double best[2] = {1e9, 1e9};
    for (int round = 0; round < 3; ++round) {
        // zlib, through a 32 KiB output buffer as our decoder's window.
        auto start = std::chrono::steady_clock::now();
        z_stream inflater{};
        inflateInit2(&inflater, -15);
        inflater.next_in = reinterpret_cast<Bytef*>(compressed.data());
        inflater.avail_in = static_cast<uInt>(compressed.size());
        Checksum zlibOut;
        unsigned char buffer[32768];
        int result;
        do {
            inflater.next_out = buffer;
            inflater.avail_out = sizeof buffer;
            result = inflate(&inflater, Z_NO_FLUSH);
            zlibOut.Write(buffer, sizeof buffer - inflater.avail_out);
        } while (result == Z_OK);
        inflateEnd(&inflater);
        best[0] = std::min(best[0], Seconds(start));

        start = std::chrono::steady_clock::now();
        CDeflateDecoder decoder;
        MemoryDeflateInput input(compressed.data(), compressed.size());
        Checksum ourOut;
        const int ours = decoder.DecodeStream(input, ourOut);
        best[1] = std::min(best[1], Seconds(start));
        if (result != Z_STREAM_END || ours != CDeflateDecoder::DEFLATE_OK || zlibOut.crc != expectedCrc ||
            ourOut.crc != expectedCrc) {
            std::fprintf(stderr, "decoders disagree (zlib %d, ours %d)\n", result, ours);
            return 1;
        }
    }
    std::printf("inflate %zu MiB (%zu compressed): zlib %.3f s, ours %.3f s\n", mib, compressed.size(), best[0],
                best[1]);
    std::printf("ratio ours/zlib speed: %.2f (goal >= 0.70)\n", best[0] / best[1]);
    return 0;
}
