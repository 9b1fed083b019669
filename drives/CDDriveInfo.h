// The record of one CD/DVD drive: what the manager knows of the drive and
// what the last disc reading found.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orbica::drives {

// Disc kinds; the same numbers are the media-type codes of the catalogue.
enum DiscKind : uint8_t {
    DISC_UNKNOWN = 0,
    DISC_AUDIO_CD = 1,
    DISC_DATA_CD = 2,
    DISC_CD_EXTRA = 3,
    DISC_CD_I = 4,
    DISC_CD_XA = 5,        // also a mixed disc with audio after data
    DISC_DVD_ROM = 8,
    DISC_DVD_RAM = 9,
    DISC_DVD_R = 10,       // also DVD+R and DVD+R DL
    DISC_DVD_RW = 11,      // also DVD+RW and DVD+RW DL
    DISC_DVD_BOOK_4 = 12,
};

constexpr size_t MAX_TRACK_FRAMES = 100;
constexpr size_t MAX_NAME_LENGTH = 29;

struct CDDriveInfo {
    std::string device;            // /dev/srN, or what a stand-in drive is called
    std::string mountPoint;        // where its data disc is mounted, empty when not
    std::string name;              // vendor, product and "V" revision, single blanks
    std::string accessError;       // why the drive cannot be used (no rights), empty when it can
    int64_t discBytes = 0;         // CD: frames of the whole disc x 2048; DVD: data sectors x 2048
    uint8_t readable = 0;          // the last ReadDisc found a readable disc
    uint8_t trayOpen = 0;          // last known tray state
    uint8_t eventStatus = 0;       // answers GET EVENT STATUS NOTIFICATION
    uint32_t dvd = 0;              // 1 after a DVD structure read, 0 after a CD TOC read
    uint32_t trackCount = 0;       // 1 for a DVD
    uint32_t lastAudioTrack = 0;   // 1-based, 0 when none
    uint8_t discKind = DISC_UNKNOWN;
    uint8_t bookType = 0xFF;       // DVD book type of the physical format, 0xFF for a CD
    int32_t lengthMinutes = 0;     // CD playing time, field-wise (parts may be negative)
    int32_t lengthSeconds = 0;
    int32_t lengthFrames = 0;
    uint32_t dvdFirstSector = 0;   // DVD data area
    uint32_t dvdLastSector = 0;
    std::array<uint32_t, MAX_TRACK_FRAMES> trackFrames {}; // length of tracks 1 to 100 in frames
    std::vector<std::string> isrcList; // by track, empty texts for tracks without one
    std::string upc;               // media catalogue number (13 digits), empty when none
    uint32_t folderCount = 0;      // filled by the add-disc dialog's statistics
    uint32_t fileCount = 0;

    int32_t playingFrames() const { return lengthMinutes * 4500 + lengthSeconds * 75 + lengthFrames; }
};

} // namespace orbica::drives
