// Byte builders for the audio reader tests: MPEG frames, ID3 tags, Lyrics3
// blocks and ASF objects, plus helpers that run loadInfo over bytes or over
// files made by Debian's encoders and tag tools.
#pragma once

#include "OrbicaMedia/CGeneralTagsInfo.h"
#include "OrbicaMedia/audio/AudioSource.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace audio_test {

using Bytes = std::string;

// MPEG-1 Layer III, 128 kbps, 44100 Hz, joint stereo, no padding: 417 bytes.
constexpr uint32_t MPEG1_L3_128K = 0xFFFB9044;
// MPEG-1 Layer III, 192 kbps, 44100 Hz: 626 bytes.
constexpr uint32_t MPEG1_L3_192K = 0xFFFBB044;
// MPEG-1 Layer III, 64 kbps, 44100 Hz: 208 bytes.
constexpr uint32_t MPEG1_L3_64K = 0xFFFB5044;
// MPEG-2.5 Layer III, 16 kbps, 8000 Hz, single channel: 144 bytes.
constexpr uint32_t MPEG25_L3_16K_8000 = 0xFFE328C0;

inline Bytes BigEndian32(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline Bytes SyncSafe32(uint32_t v)
{
    return {static_cast<char>((v >> 21) & 0x7F), static_cast<char>((v >> 14) & 0x7F),
            static_cast<char>((v >> 7) & 0x7F), static_cast<char>(v & 0x7F)};
}

inline Bytes LittleEndian(uint64_t v, int bytes)
{
    Bytes out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(i < 8 ? v >> (8 * i) : 0);
    return out;
}

// Frame length of a header word, as the standard gives it.
inline size_t FrameLength(uint32_t header);

// One frame: the header, then zeros.
inline Bytes Frame(uint32_t header)
{
    Bytes frame(FrameLength(header), '\0');
    frame.replace(0, 4, BigEndian32(header));
    return frame;
}

inline Bytes Frames(uint32_t header, int count)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        out += Frame(header);
    return out;
}

// A first frame carrying a Xing or Info header at the MPEG-1 stereo offset.
// With streamBytes non-zero the header also carries the stream's byte count.
inline Bytes XingFrame(uint32_t header, const char* tag, bool withCount, uint32_t frames, uint32_t streamBytes = 0)
{
    Bytes frame = Frame(header);
    const uint32_t flags = (withCount ? 1 : 0) | (streamBytes ? 2 : 0);
    Bytes xing = Bytes(tag, 4) + BigEndian32(flags) + (withCount ? BigEndian32(frames) : Bytes()) +
                 (streamBytes ? BigEndian32(streamBytes) : Bytes());
    frame.replace(36, xing.size(), xing);
    return frame;
}

// An ID3v2 tag of the given major version around frames (sync-safe size).
inline Bytes Id3v2Tag(int major, const Bytes& frames, uint8_t flags = 0)
{
    return Bytes("ID3") + static_cast<char>(major) + '\0' + static_cast<char>(flags) +
           SyncSafe32(static_cast<uint32_t>(frames.size())) + frames;
}

// A 2.3 frame (big-endian size) or a 2.4 frame (sync-safe size).
inline Bytes Id3v2Frame(int major, const char* id, const Bytes& data, uint8_t formatFlags = 0)
{
    const uint32_t size = static_cast<uint32_t>(data.size());
    return Bytes(id, 4) + (major == 4 ? SyncSafe32(size) : BigEndian32(size)) + '\0' +
           static_cast<char>(formatFlags) + data;
}

// A 2.2 frame: 3-character id, 3-byte size.
inline Bytes Id3v22Frame(const char* id, const Bytes& data)
{
    const uint32_t size = static_cast<uint32_t>(data.size());
    return Bytes(id, 3) + BigEndian32(size).substr(1) + data;
}

// A 128-byte ID3v1 tag; track 0 writes an ID3v1.0 tag.
inline Bytes Id3v1Tag(const Bytes& title, const Bytes& artist, const Bytes& album, const Bytes& year,
                      const Bytes& comment, int track, int genre)
{
    const auto field = [](const Bytes& text, size_t width) {
        Bytes out = text.substr(0, width);
        out.resize(width, '\0');
        return out;
    };
    Bytes tag = "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4);
    if (track > 0)
        tag += field(comment, 28) + '\0' + static_cast<char>(track);
    else
        tag += field(comment, 30);
    return tag + static_cast<char>(genre);
}

// Runs loadInfo over bytes in memory.
inline int LoadBytes(const Bytes& bytes, int type, CGeneralTagsInfo& info)
{
    orbica::media::MemoryAudioSource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return info.LoadFromSource(source, type);
}

// A scratch folder for generated fixtures, removed with the object.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/orbica-audio-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    void write(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }

private:
    std::filesystem::path m_path;
};

inline bool HaveTool(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; returns its exit status.
inline int RunQuiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Standard output of a shell command.
inline std::string Capture(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

inline size_t FrameLength(uint32_t header)
{
    static const int MPEG1_L3[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int MPEG2_L3[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int RATES[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    const int version = (header >> 19) & 3;
    const int* kbpsTable = version == 3 ? MPEG1_L3 : MPEG2_L3;
    const int kbps = kbpsTable[(header >> 12) & 15];
    const int rate = RATES[version][(header >> 10) & 3];
    return static_cast<size_t>((version == 3 ? 144000 : 72000) * kbps / rate + ((header >> 9) & 1));
}

} // namespace audio_test

// Shows the text in test failure messages.
inline void PrintTo(const MediaText& text, std::ostream* out)
{
    *out << (text.isNull() ? "(null)" : "\"" + text.str() + "\"");
}
