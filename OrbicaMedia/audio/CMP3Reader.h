// Reads an MP3 file for CGeneralTagsInfo::loadInfo: the first MPEG audio
// frame (and its Xing/Info header) for the stream properties, the ID3v1 tag
// with a Lyrics3 block in front of it, and the ID3v2 tag at the start, whose
// frames win over the ID3v1 values.
//
// The file is laid out as
//   [ID3v2 tag] audio frames [Lyrics3 block] [ID3v1 tag]
// and the audio size is the file size less the tags.
#pragma once

#include "OrbicaMedia/audio/AudioSource.h"
#include "OrbicaMedia/audio/CMpegFrameHeader.h"
#include "OrbicaMedia/audio/CXingHeader.h"

#include <cstdint>
#include <string>

class CGeneralTagsInfo;

namespace orbica::media {

class CMP3Reader {
public:
    // Frames are looked for within this many bytes of the audio start.
    static constexpr uint64_t FRAME_SEARCH_WINDOW = 204800;

    // Reads the file; non-zero when an MPEG audio frame was found.
    int load(AudioSource& source);

    // Copies the values into the record, the way loadInfo takes them.
    void CopyTo(CGeneralTagsInfo& record) const;

    // Searches [start, min(end, start + FRAME_SEARCH_WINDOW)) byte by byte
    // for a valid header that the header one frame later confirms (or whose
    // frame reaches end). Returns the offset of the frame, or -1.
    static int64_t FindFirstFrame(AudioSource& source, uint64_t start, uint64_t end, CMpegFrameHeader& header);

    const CMpegFrameHeader& frameHeader() const { return m_header; }
    const CXingHeader& xingHeader() const { return m_xing; }
    int64_t audioSize() const { return m_audioSize; }
    int64_t durationSeconds() const { return m_duration; }
    int bitrateKbps() const { return m_bitrate; }

private:
    // Mean bit rate over the frames after the first (the Xing frame), by
    // the Xing frame count: from the Xing byte count when it is there and
    // fits the file, else by walking the frames.
    int AverageBitrate(AudioSource& source, uint64_t firstFrame, uint64_t audioEnd) const;

    // The header of the frame after a Xing/Info frame, or the first header
    // when there is no such frame or it does not follow. Encoders that write
    // the Xing frame themselves give it any bit rate that fits the header
    // and plain stereo, whatever the stream holds.
    CMpegFrameHeader FirstAudioFrame(AudioSource& source, uint64_t xingFrame, uint64_t audioEnd) const;

    CMpegFrameHeader m_header;  // the first frame's header
    CMpegFrameHeader m_audioHeader; // the first audio frame's: channel mode and constant bit rate
    CXingHeader m_xing;         // its Xing/Info header
    int64_t m_audioSize = 0;    // file size less the tags
    int32_t m_sampleRate = 0;   // Hz, of the first frame
    int64_t m_duration = 0;     // seconds
    int32_t m_bitrate = 0;      // kbps
    int32_t m_track = 0;
    bool m_tagFound = false;    // an ID3v1 tag, or an ID3v2 tag whose frames were read
    std::string m_title;        // texts in UTF-8
    std::string m_artist;
    std::string m_album;
    std::string m_year;
    std::string m_genre;
    std::string m_comment;
    std::string m_lyrics;
    std::string m_format;
};

} // namespace orbica::media
