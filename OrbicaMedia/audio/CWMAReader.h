// Reads an ASF (Windows Media Audio) file for CGeneralTagsInfo::loadInfo: the
// objects of the header object give the stream properties, the content
// descriptions the tags and the codec list the codec name. All numbers are
// little-endian.
//
// Object:        offset  size  field
//                0       16    GUID
//                16      8     size of the object, header included
// Header object: 24      4     number of header objects
//                28      2     reserved
//                30      ...   header objects
#pragma once

#include "OrbicaMedia/audio/AudioSource.h"
#include "platform/core/ByteCursor.h"

#include <cstdint>
#include <string>

class CGeneralTagsInfo;

namespace orbica::media {

class CWMAReader {
public:
    virtual ~CWMAReader() = default;

    // Reads the file; 1 when the values found pass IsPlausible.
    int load(AudioSource& source);
    void CopyTo(CGeneralTagsInfo& record) const;

    // 0 < maximum bit rate <= 1536000, 1 or 2 channels, 8000 to 96000 Hz
    // and 0 < average bytes per second <= 192000.
    int IsPlausible() const;

    // UTF-16 string stored in `length` bytes at the cursor, cut at
    // MAX_STRING_UNITS characters, zero units dropped.
    static std::string ReadAsfString(ByteCursor& cursor, size_t length);
    static constexpr size_t MAX_STRING_UNITS = 250;

private:
    void ReadFileProperties(ByteCursor object);
    void ReadStreamProperties(ByteCursor object);
    void ReadContentDescription(ByteCursor object);
    void ReadExtendedContentDescription(ByteCursor object);
    void ReadCodecList(ByteCursor object);

    int64_t m_fileSize = 0;
    uint32_t m_maxBitrate = 0;      // bits per second (File Properties)
    uint32_t m_sampleRate = 0;      // Hz (audio Stream Properties)
    uint32_t m_avgBytesPerSec = 0;  // (audio Stream Properties)
    uint64_t m_playDuration = 0;    // 100 ns units, preroll included (File Properties)
    uint64_t m_preroll = 0;         // milliseconds (File Properties)
    int64_t m_duration = 0;         // seconds
    uint16_t m_channels = 0;
    int32_t m_bitrate = 0;          // kbps
    int32_t m_track = 0;
    bool m_hasAudioStream = false;  // the first audio stream's values are taken
    bool m_hasCodecName = false;
    std::string m_title;            // texts in UTF-8
    std::string m_author;
    std::string m_album;
    std::string m_year;
    std::string m_genre;
    std::string m_description;
    // A descriptor named "Description" without the "WM/" (ffmpeg puts the
    // comment there): the comment when no other description is given.
    std::string m_plainDescription;
    std::string m_lyrics;
    std::string m_codecName;
};

} // namespace orbica::media
