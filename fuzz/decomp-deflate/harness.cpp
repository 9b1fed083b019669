// Differential harness: our DEFLATE decoder and zlib's raw inflate on the
// same bytes must both fail, or both succeed with the same output.
#include "OrbicaDecomp/deflate/CDeflateDecoder.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t MAX_OUTPUT = 8 << 20;

struct Collect final : DeflateOutput {
    std::string bytes;
    bool Write(const uint8_t* data, size_t length) override
    {
        bytes.append(reinterpret_cast<const char*>(data), length);
        return true;
    }
};

// zlib's answer: true with out when the stream ends properly within MAX_OUTPUT.
bool ZlibInflate(const uint8_t* data, size_t size, std::string& out, bool& tooLarge)
{
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    char buffer[65536];
    int result = Z_OK;
    tooLarge = false;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
        if (out.size() > MAX_OUTPUT) {
            tooLarge = true;
            break;
        }
        if (result == Z_BUF_ERROR || (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0))
            break; // input used up before the end of the stream
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string expected;
    bool tooLarge = false;
    const bool zlibOk = ZlibInflate(data, size, expected, tooLarge);
    if (tooLarge)
        return 0;

    CDeflateDecoder decoder;
    decoder.SetLimits(MAX_OUTPUT, nullptr);
    MemoryDeflateInput input(data, size);
    Collect ours;
    const bool ourOk = decoder.DecodeStream(input, ours) == CDeflateDecoder::DEFLATE_OK;
    if (zlibOk != ourOk || (ourOk && ours.bytes != expected))
        std::abort();
    return 0;
}
