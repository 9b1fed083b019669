// The record of an audio file: tags and stream properties, filled by
// loadInfo from an MP3, Ogg Vorbis or ASF/WMA file.
#pragma once

#include "OrbicaMedia/MediaExport.h"
#include "OrbicaMedia/MediaText.h"

#include <cstdint>

namespace orbica::media {
class AudioSource;
}

class ORBICA_MEDIA_EXPORT CGeneralTagsInfo {
public:
    // Audio file types of loadInfo, as the scanner picks them by extension.
    static constexpr int TYPE_MP3 = 0;  // .mp3
    static constexpr int TYPE_OGG = 1;  // .ogg
    static constexpr int TYPE_WMA = 2;  // .wma, .asf

    // reserved and bitrate null, the other texts "", numbers 0, track -1.
    CGeneralTagsInfo();
    virtual ~CGeneralTagsInfo();
    CGeneralTagsInfo(const CGeneralTagsInfo&) = default;
    CGeneralTagsInfo& operator=(const CGeneralTagsInfo&) = default;

    // Resets the record (all texts but reserved and bitrate become "",
    // numbers 0, track -1), then reads the file at path (UTF-8) with the
    // reader of type. Returns 1 when the file was read and its values copied
    // in, 0 otherwise (unknown type, unreadable file, not the format); the
    // record then stays as reset. Never throws.
    int loadInfo(const char* path, int type);

    MediaText reserved;  // 1: no reader fills it
    MediaText format;    // 2: stream format, e.g. "MPEG 1 Layer III"
    MediaText channels;  // 3: channel mode
    MediaText bitrate;   // 4: bit rate, e.g. "128 kbps"
    MediaText length;    // 5: playing time, "mm:ss" or "hh:mm:ss"
    MediaText title;     // 6
    MediaText artist;    // 7
    MediaText album;     // 8
    MediaText genre;     // 9
    MediaText comment;   // 10
    MediaText lyrics;    // 11
    MediaText vendor;    // 12: encoder vendor string (Ogg Vorbis only)
    int32_t sampleRate = 0; // 13: Hz
    int32_t audioSize = 0;  // 14: bytes of audio data
    int32_t year = 0;       // 15
    int32_t track = -1;     // 16

    // loadInfo over bytes already open (tests and fuzz harnesses use a
    // memory source).
    int LoadFromSource(orbica::media::AudioSource& source, int type);

private:
    void Reset();
};
