// Reads an Ogg Vorbis file for CGeneralTagsInfo::loadInfo: the stream
// properties from the identification header and the tags from the comment
// header, all decoded by libvorbisfile over our byte source.
#pragma once

#include "OrbicaMedia/audio/AudioSource.h"

#include <cstdint>
#include <string>

class CGeneralTagsInfo;

namespace orbica::media {

class COggVorbisReader {
public:
    // Reads the file; 1 when libvorbisfile took it for a Vorbis stream.
    int load(AudioSource& source);

    void CopyTo(CGeneralTagsInfo& record) const;

    // "monophonic", "stereo", ... by channel count; "" from 7 on.
    static const char* ChannelDescription(int channels);

private:
    bool m_isValid = false;
    int64_t m_audioSize = 0;   // end offset of the stream
    uint8_t m_channels = 0;
    int64_t m_duration = 0;    // whole seconds
    int32_t m_sampleRate = 0;  // Hz
    float m_bitrate = 0;       // kbps
    int m_encoderVersion = 0;
    std::string m_title;       // texts in UTF-8
    std::string m_artist;
    std::string m_album;
    std::string m_date;
    std::string m_genre;
    std::string m_comment;
    std::string m_description; // DESCRIPTION, the comment when there is no COMMENT
    std::string m_lyrics;
    std::string m_trackNumber; // TRACKNUMBER as written
    std::string m_vendor;
};

} // namespace orbica::media
