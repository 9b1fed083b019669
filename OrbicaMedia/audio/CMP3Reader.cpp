#include "OrbicaMedia/audio/CMP3Reader.h"

#include "OrbicaMedia/CGeneralTagsInfo.h"
#include "OrbicaMedia/MediaTextConversion.h"
#include "OrbicaMedia/audio/ID3v1Tag.h"
#include "OrbicaMedia/audio/ID3v2Tag.h"
#include "OrbicaMedia/audio/Id3GenreList.h"
#include "OrbicaMedia/audio/Lyrics3Block.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace orbica::media {

namespace {

constexpr size_t SEARCH_CHUNK_BYTES = 16 * 1024;
constexpr size_t XING_READ_BYTES = 136; // reaches the frame count at any tag offset

// Format text for a file-type frame (compared exactly, case included).
std::string MapFileType(const std::string& text, const CMpegFrameHeader& header)
{
    const std::string version = header.versionText();
    if (text == "/1")
        return "MPEG " + version + " Layer I";
    if (text == "/2")
        return "MPEG " + version + " Layer II";
    if (text == "/3")
        return "MPEG " + version + " Layer III";
    if (text == "/2.5")
        return "MPEG 2.5";
    if (text == "/AAC")
        return "Advanced audio compression";
    if (text == "VQF")
        return "Transform-domain Weighted Interleave Vector Quantization";
    if (text == "PCM")
        return "Pulse Code Modulated audio";
    return "MPEG Audio";
}

int32_t ClampToInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

} // namespace

int64_t CMP3Reader::FindFirstFrame(AudioSource& source, uint64_t start, uint64_t end, CMpegFrameHeader& header)
{
    end = std::min(end, source.size());
    if (start >= end)
        return -1;
    const uint64_t limit = end - start > FRAME_SEARCH_WINDOW ? start + FRAME_SEARCH_WINDOW : end;
    uint8_t chunk[SEARCH_CHUNK_BYTES];
    uint64_t position = start;
    while (position < limit && end - position >= 4) {
        const size_t got = source.readAt(position, chunk, static_cast<size_t>(std::min<uint64_t>(sizeof chunk, end - position)));
        if (got < 4)
            return -1;
        for (size_t i = 0; i + 4 <= got && position + i < limit; ++i) {
            if (chunk[i] != 0xFF)
                continue;
            const CMpegFrameHeader candidate = CMpegFrameHeader::FromBytes(chunk + i);
            if (!candidate.isValid())
                continue;
            const uint64_t frameStart = position + i;
            const uint64_t next = frameStart + candidate.frameLength();
            bool confirmed = next + 4 > end; // the frame reaches the end of the audio
            if (!confirmed) {
                uint8_t following[4];
                if (next + 4 <= position + got)
                    std::copy(chunk + (next - position), chunk + (next - position) + 4, following);
                else if (!source.readExact(next, following, 4))
                    continue;
                const CMpegFrameHeader nextHeader = CMpegFrameHeader::FromBytes(following);
                confirmed = nextHeader.isValid() && nextHeader.isSameStream(candidate);
            }
            if (confirmed) {
                header = candidate;
                return static_cast<int64_t>(frameStart);
            }
        }
        position += got - 3; // the last three bytes start the next chunk
    }
    return -1;
}

int CMP3Reader::AverageBitrate(AudioSource& source, uint64_t firstFrame, uint64_t audioEnd) const
{
    const int64_t frameCount = m_xing.frameCount();
    if (frameCount <= 0)
        return m_header.bitrateKbps();

    // With the stream's byte count in the header, the mean over the frames
    // is their bytes over their playing time: no need to visit each frame.
    const uint64_t firstLength = m_header.frameLength();
    const int64_t streamBytes = m_xing.streamBytes();
    if (streamBytes > static_cast<int64_t>(firstLength) && static_cast<uint64_t>(streamBytes) <= audioEnd - firstFrame) {
        const double seconds = static_cast<double>(frameCount) * m_header.samplesPerFrame() / m_header.sampleRate();
        const double bits = static_cast<double>(static_cast<uint64_t>(streamBytes) - firstLength) * 8;
        return static_cast<int>(bits / seconds / 1000 + 0.5);
    }

    uint64_t sum = 0;
    uint64_t position = firstFrame + firstLength;
    while (position < audioEnd && audioEnd - position >= 4) {
        uint8_t bytes[4];
        if (!source.readExact(position, bytes, 4))
            break;
        const CMpegFrameHeader header = CMpegFrameHeader::FromBytes(bytes);
        if (header.isValid() && header.isSameStream(m_header)) {
            sum += static_cast<uint64_t>(header.bitrateKbps());
            position += header.frameLength();
            continue;
        }
        // Lost the stream: pick it up again at the next confirmed frame.
        CMpegFrameHeader resumed;
        const int64_t found = FindFirstFrame(source, position + 1, audioEnd, resumed);
        if (found < 0)
            break;
        position = static_cast<uint64_t>(found);
    }
    return static_cast<int>(static_cast<double>(sum) / static_cast<double>(frameCount) + 0.5);
}

CMpegFrameHeader CMP3Reader::FirstAudioFrame(AudioSource& source, uint64_t xingFrame, uint64_t audioEnd) const
{
    const uint64_t next = xingFrame + m_header.frameLength();
    uint8_t bytes[4];
    if (next + 4 > audioEnd || !source.readExact(next, bytes, 4))
        return m_header;
    const CMpegFrameHeader header = CMpegFrameHeader::FromBytes(bytes);
    return header.isValid() && header.isSameStream(m_header) ? header : m_header;
}

int CMP3Reader::load(AudioSource& source)
{
    const uint64_t fileSize = source.size();
    uint64_t audioStart = 0;
    uint64_t audioEnd = fileSize;

    ID3v2Tag id3v2;
    bool hasId3v2 = false;
    uint8_t head[ID3v2Tag::HEADER_BYTES];
    if (source.readExact(0, head, sizeof head) && id3v2.parseHeader(head, sizeof head)) {
        hasId3v2 = true;
        audioStart = std::min(id3v2.tagLength(), fileSize);
    }

    ID3v1Tag id3v1;
    bool hasId3v1 = false;
    Lyrics3Block lyrics3;
    bool hasLyrics3 = false;
    if (fileSize - audioStart >= ID3v1Tag::TAG_BYTES) {
        uint8_t tag[ID3v1Tag::TAG_BYTES];
        if (source.readExact(fileSize - ID3v1Tag::TAG_BYTES, tag, sizeof tag) && id3v1.parse(tag, sizeof tag)) {
            hasId3v1 = true;
            audioEnd -= ID3v1Tag::TAG_BYTES;
            if (lyrics3.read(source, audioEnd) && lyrics3.blockLength <= audioEnd - audioStart) {
                hasLyrics3 = true;
                audioEnd -= lyrics3.blockLength;
            }
        }
    }

    int64_t frameStart = FindFirstFrame(source, audioStart, audioEnd, m_header);
    if (frameStart < 0 && audioStart > 0) {
        // The tag's size may be wrong: look where the tag claims to be, and
        // let the audio begin where the frames do.
        frameStart = FindFirstFrame(source, 0, audioEnd, m_header);
        if (frameStart >= 0)
            audioStart = static_cast<uint64_t>(frameStart);
    }
    if (frameStart < 0)
        return 0;

    uint8_t frameBytes[XING_READ_BYTES];
    const size_t got = source.readAt(static_cast<uint64_t>(frameStart), frameBytes, sizeof frameBytes);
    m_xing = CXingHeader::Read(m_header, frameBytes, std::min<size_t>(got, m_header.frameLength()));
    m_audioHeader = m_xing.isFound() ? FirstAudioFrame(source, static_cast<uint64_t>(frameStart), audioEnd) : m_header;

    m_sampleRate = m_header.sampleRate();
    m_format = "MPEG " + m_header.versionText() + " Layer " + std::string(static_cast<size_t>(m_header.layer()), 'I');
    m_audioSize = static_cast<int64_t>(audioEnd - audioStart);
    m_bitrate = m_audioHeader.bitrateKbps();
    m_duration = m_audioSize * 8 / 1000 / m_bitrate;
    if (m_xing.isFound() && m_xing.frameCount() > 0) {
        m_duration = m_xing.frameCount() * m_header.samplesPerFrame() / m_sampleRate;
        if (m_xing.isVariableBitrate())
            m_bitrate = AverageBitrate(source, static_cast<uint64_t>(frameStart), audioEnd);
    }

    if (hasId3v1) {
        m_tagFound = true;
        m_title = AnsiToUtf8(id3v1.title);
        m_artist = AnsiToUtf8(id3v1.artist);
        m_album = AnsiToUtf8(id3v1.album);
        m_year = AnsiToUtf8(id3v1.year);
        m_comment = AnsiToUtf8(id3v1.comment);
        m_track = id3v1.track;
        m_genre = Id3v1GenreName(id3v1.genreIndex);
        if (hasLyrics3)
            m_lyrics = AnsiToUtf8(lyrics3.lyrics);
    }

    if (hasId3v2 && id3v2.isSupportedVersion()) {
        const std::vector<uint8_t> tag = source.readRange(0, std::min(id3v2.tagLength(), audioStart));
        id3v2.parseFrames(tag.data(), tag.size());
        m_tagFound = true;
        const auto take = [](const std::optional<std::string>& value, std::string& field) {
            if (value)
                field = *value;
        };
        take(id3v2.title, m_title);
        take(id3v2.artist, m_artist);
        take(id3v2.album, m_album);
        take(id3v2.year, m_year);
        take(id3v2.genre, m_genre);
        take(id3v2.comment, m_comment);
        take(id3v2.lyrics, m_lyrics);
        if (id3v2.track)
            m_track = *id3v2.track;
        if (id3v2.lengthMilliseconds && *id3v2.lengthMilliseconds >= 0)
            m_duration = *id3v2.lengthMilliseconds / 1000;
        if (id3v2.fileType)
            m_format = MapFileType(*id3v2.fileType, m_header);
    }
    return 1;
}

void CMP3Reader::CopyTo(CGeneralTagsInfo& record) const
{
    char text[64];
    record.format = m_format;
    record.channels = m_audioHeader.channelModeName();
    if (m_xing.isVariableBitrate())
        std::snprintf(text, sizeof text, "%d kbps(VBR) %lld frames", m_bitrate,
                      static_cast<long long>(m_xing.frameCount()));
    else
        std::snprintf(text, sizeof text, "%d kbps", m_bitrate);
    record.bitrate = text;
    record.length = FormatPlayingTime(m_duration);
    if (m_tagFound) {
        record.title = m_title;
        record.artist = m_artist;
        record.album = m_album;
        record.genre = m_genre;
        record.comment = m_comment;
        record.year = LeadingNumber(m_year);
    }
    record.lyrics = m_lyrics;
    record.sampleRate = m_sampleRate;
    record.audioSize = ClampToInt32(m_audioSize);
    record.track = m_track;
}

} // namespace orbica::media
