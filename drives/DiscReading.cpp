// The disc readings of CCDDriveManager: what disc is in a drive and what its
// table of contents, physical format, sub-channel codes and CD-Text say.
#include "drives/CCDDriveManager.h"

#include "drives/MmcCommands.h"
#include "drives/SubChannelCode.h"
#include "drives/TocParser.h"

#include <algorithm>
#include <vector>

namespace orbica::drives {

namespace {

constexpr uint32_t DISC_INFORMATION_LENGTH = 34;
// The answer is a 4-byte header followed by the physical format data, so offsets into that data
// start after DVD_STRUCTURE_HEADER.
constexpr uint32_t DVD_STRUCTURE_LENGTH = 2048;
constexpr uint32_t DVD_STRUCTURE_HEADER = 4;
constexpr uint32_t SECTOR_BYTES = 2048;
constexpr uint32_t RAW_SECTOR_BYTES = 2352;
constexpr uint32_t VOLUME_DESCRIPTOR_BLOCK = 16;
// From the end of a CD-Extra's last audio track to the start of its data
// track: the first session's lead-out (90 s), the second's lead-in (60 s)
// and the data track's pre-gap (2 s).
constexpr int32_t CD_EXTRA_SESSION_GAP = (90 + 60 + 2) * 75;
// ReadCdToc gives up on ISRCs when this many leading tracks have none.
constexpr size_t ISRC_PROBE_TRACKS = 3;

// Disc type byte of READ DISC INFORMATION.
constexpr uint8_t DISC_TYPE_CD_I = 0x10;
constexpr uint8_t DISC_TYPE_CD_XA = 0x20;

// Book types of the DVD physical format, high 4 bits of its byte 0.
uint8_t KindOfBookType(uint8_t bookType)
{
    switch (bookType) {
    case 0: return DISC_DVD_ROM;
    case 1: return DISC_DVD_RAM;
    case 2: return DISC_DVD_R;
    case 3: return DISC_DVD_RW;
    case 4: return DISC_DVD_BOOK_4;
    case 0x9: case 0xD: return DISC_DVD_RW; // DVD+RW, DVD+RW DL
    case 0xA: case 0xE: return DISC_DVD_R;  // DVD+R, DVD+R DL
    default: return DISC_UNKNOWN;
    }
}

uint32_t Read24(const uint8_t* p)
{
    // The field is four bytes wide with the sector number in the last three, so p[0] is skipped.
    return static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Sectors of the data area from the physical format, for a drive that does
// not answer READ CAPACITY. On an opposite-track dual-layer disc the end
// sector lies in layer 1's complemented numbering, so the two layers are
// counted apart.
int64_t DataAreaSectors(const uint8_t* pfi)
{
    const uint32_t start = Read24(pfi + 4);
    const uint32_t end = Read24(pfi + 8);
    const uint32_t endLayer0 = Read24(pfi + 12);
    // The shift binds tighter than the mask: bits 5-6 of byte 2 hold the layer count less one, and
    // bit 4 is set for an opposite track path.
    const bool dualLayer = (pfi[2] >> 5 & 0x03) == 1;
    const bool oppositeTrack = pfi[2] & 0x10;
    if (dualLayer && oppositeTrack) {
        // Layer 1 starts at the bitwise complement of layer 0's last sector. With start 030000h,
        // layer 0 end 22D7FFh and end FCFFFFh, layer 1 starts at DD2800h and each layer counts
        // 1FD800h sectors, 4173824 in all.
        const uint32_t layer1Start = ~endLayer0 & 0xFFFFFF;
        if (endLayer0 < start || end < layer1Start)
            return 0;
        return static_cast<int64_t>(endLayer0 - start + 1) + (end - layer1Start + 1);
    }
    // Both ends are inclusive, hence the + 1. An end of 0 or one before the start counts as no
    // sectors.
    return end >= start && end != 0 ? static_cast<int64_t>(end - start + 1) : 0;
}

} // namespace

bool CCDDriveManager::TestUnitReady(int index)
{
    Drive* drive = At(index);
    // The qualifier is needed: inside the class the plain name finds this method, not the command
    // builder.
    return drive && Send(*drive, drives::TestUnitReady());
}

bool CCDDriveManager::ReadDisc(int index, std::string* label)
{
    Drive* drive = At(index);
    if (!drive)
        return false;
    CDDriveInfo& info = drive->info;
    // Cleared before the ready test, so a drive without a ready disc does not keep the sizes and
    // counts of the disc before it.
    info.discBytes = 0;
    info.trackCount = 0;
    info.folderCount = 0;
    info.fileCount = 0;
    info.readable = 0;
    if (!TestUnitReady(index))
        return false;
    // The result is not checked, because readability is decided below. The call must still come
    // first: it sets info.dvd, which picks the command in ReadVolumeSector, and discKind, which
    // picks the "AUDIO CD" label.
    ReadDiscInfo(index);
    std::string found;
    if (QueryLabel(info, &found)) {
        info.readable = 1;
        if (label)
            *label = found;
    } else if (ReadVolumeSector(index)) {
        // No label was found but sector 16 can be read. Only an audio CD gets a substitute label;
        // for other kinds the caller's string is left as it was.
        info.readable = 1;
        if (label && info.discKind == DISC_AUDIO_CD)
            *label = "AUDIO CD";
    }
    return info.readable;
}

CDDriveInfo* CCDDriveManager::ReadDiscInfo(int index)
{
    if (!At(index))
        return nullptr;
    // The DVD query goes first, and the CD path runs only when it fails. ReadCdToc sets the kind,
    // track count and size again, so the defaults left by the failed DVD attempt do not survive.
    if (ReadDvdStructure(index) || ReadCdToc(index))
        return GetDrive(index);
    return nullptr;
}

bool CCDDriveManager::ReadDvdStructure(int index)
{
    Drive* drive = At(index);
    if (!drive)
        return false;
    CDDriveInfo& info = drive->info;
    // These defaults are what remains when the drive refuses the command or answers too briefly.
    info.discKind = DISC_UNKNOWN;
    info.trackCount = 1;
    info.discBytes = 0;
    std::vector<uint8_t> answer(DVD_STRUCTURE_LENGTH, 0);
    uint32_t returned = 0;
    // DataAreaSectors reads up to byte 15 of the format data, so header and data must come to at
    // least 20 bytes.
    if (!Send(*drive, ReadDvdPhysicalFormat(answer.data(), DVD_STRUCTURE_LENGTH), &returned) ||
        returned < DVD_STRUCTURE_HEADER + 16)
        return false;
    const uint8_t* pfi = answer.data() + DVD_STRUCTURE_HEADER;
    info.bookType = pfi[0] >> 4;
    info.dvdFirstSector = scsi::ReadBE32(pfi + 4);
    info.dvdLastSector = scsi::ReadBE32(pfi + 8);
    info.discKind = KindOfBookType(info.bookType);
    // ReadVolumeSector relies on this flag to choose READ(10) over READ CD.
    info.dvd = 1;
    info.trackCount = 1;
    // The fields that only a CD fills are emptied, so nothing of an earlier CD shows beside a DVD.
    info.lastAudioTrack = 0;
    info.lengthMinutes = info.lengthSeconds = info.lengthFrames = 0;
    info.trackFrames.fill(0);
    info.upc.clear();
    info.isrcList.clear();

    // READ CAPACITY gives the recorded size on every kind of DVD; the data
    // area of the physical format is only the fallback.
    uint8_t capacity[8] = {};
    uint32_t capacityReturned = 0;
    // The answer holds the address of the last block, not a count: 2298495 means 2298496 blocks,
    // or 4707319808 bytes. The cast to 64 bits comes before the + 1, so FFFFFFFFh does not wrap to
    // 0.
    if (Send(*drive, ReadCapacity(capacity), &capacityReturned) && capacityReturned >= 8)
        info.discBytes = (static_cast<int64_t>(scsi::ReadBE32(capacity)) + 1) * SECTOR_BYTES;
    else
        info.discBytes = DataAreaSectors(pfi) * SECTOR_BYTES;
    return true;
}

bool CCDDriveManager::ReadDiscInformation(int index, uint8_t* out, uint32_t length)
{
    Drive* drive = At(index);
    if (!drive)
        return false;
    // The caller is not told how many bytes arrived, so the zero fill decides what a short answer
    // looks like: a missing disc type byte reads as 0 and matches neither CD-I nor CD-XA.
    std::fill(out, out + length, 0);
    return Send(*drive, drives::ReadDiscInformation(out, length));
}

bool CCDDriveManager::ReadTocRaw(int index, uint8_t format, uint8_t* out, uint32_t length, uint32_t* returned)
{
    Drive* drive = At(index);
    if (!drive)
        return false;
    std::fill(out, out + length, 0);
    return Send(*drive, ReadToc(format, out, length), returned);
}

bool CCDDriveManager::ReadTableOfContents(int index, Toc* toc)
{
    Drive* drive = At(index);
    if (!drive)
        return false;
    uint8_t answer[TOC_BUFFER_SIZE];
    uint32_t returned = 0;
    if (!ReadTocRaw(index, TOC_FORMAT_TOC, answer, sizeof answer, &returned))
        return false;
    Error error;
    // A table that arrived but is malformed leaves its reason in the drive's lastError.
    if (!ParseToc(answer, returned, toc, &error)) {
        drive->lastError = error.describe();
        return false;
    }
    return true;
}

bool CCDDriveManager::ReadCdToc(int index)
{
    Drive* drive = At(index);
    if (!drive)
        return false;
    CDDriveInfo& info = drive->info;
    info.discKind = DISC_UNKNOWN;
    info.discBytes = 0;
    info.trackCount = 0;
    info.lastAudioTrack = 0;
    // No DVD yields this value, as a real book type is 4 bits wide, 0 to 15.
    info.bookType = 0xFF;
    info.trackFrames.fill(0);

    uint8_t discInformation[DISC_INFORMATION_LENGTH];
    // This query is optional. When it fails, the kind stays unknown here and is worked out from
    // the tracks' control bits below.
    if (ReadDiscInformation(index, discInformation, sizeof discInformation)) {
        if (discInformation[8] == DISC_TYPE_CD_I)
            info.discKind = DISC_CD_I;
        else if (discInformation[8] == DISC_TYPE_CD_XA)
            info.discKind = DISC_CD_XA;
    }

    Toc toc;
    if (!ReadTableOfContents(index, &toc))
        return false;
    // ParseToc accepts only tables with at least one track and a lead-out, so entries[0],
    // entries[count - 1] and entries[i + 1] in the loop exist.
    const size_t count = toc.trackCount();
    info.trackCount = static_cast<uint32_t>(count);

    bool anyAudio = false, anyData = false, audioAfterData = false;
    const bool firstAudio = !toc.entries[0].isData();
    const bool lastData = toc.entries[count - 1].isData();
    for (size_t i = 0; i < count; ++i) {
        if (toc.entries[i].isData()) {
            anyData = true;
        } else {
            // Set when an audio track comes after a data track; this separates the CD-Extra layout
            // from other mixed discs.
            audioAfterData = audioAfterData || anyData;
            anyAudio = true;
            // This is the position counted from 1, not the track number in the table, and it stays
            // 0 on a disc without audio.
            info.lastAudioTrack = static_cast<uint32_t>(i + 1);
        }
        // For the last track the next entry is the lead-out, so it needs no special case.
        info.trackFrames[i] = FramesBetween(toc.entries[i], toc.entries[i + 1]);
    }

    // A reported CD-I stands; otherwise the layout decides. All audio is an audio CD, even if
    // reported as XA. All data is a data CD unless reported as XA. Audio, audio, data is CD-Extra;
    // data, audio, audio is XA.
    if (info.discKind != DISC_CD_I) {
        if (anyAudio && !anyData)
            info.discKind = DISC_AUDIO_CD;
        else if (anyData && !anyAudio) {
            if (info.discKind != DISC_CD_XA)
                info.discKind = DISC_DATA_CD;
        } else if (firstAudio && lastData && !audioAfterData)
            info.discKind = DISC_CD_EXTRA;
        else if (audioAfterData)
            info.discKind = DISC_CD_XA;
    }

    const TocDescriptor& first = toc.entries[0];
    const TocDescriptor& leadOut = toc.leadOut();
    // Each part is subtracted alone, without borrowing: a lead-out at 45:10:05 and a first track
    // at 00:02:00 give 45, 8 and 5.
    info.lengthMinutes = leadOut.minutes - first.minutes;
    info.lengthSeconds = leadOut.seconds - first.seconds;
    info.lengthFrames = leadOut.frames - first.frames;
    // Every frame counts as 2048 bytes, audio too. This runs before the CD-Extra correction, so
    // the size spans the disc up to the lead-out. The max keeps a lead-out that precedes the first
    // track from giving a negative size.
    info.discBytes = static_cast<int64_t>(std::max(0, info.playingFrames())) * SECTOR_BYTES;

    if (info.discKind == DISC_CD_EXTRA) {
        // CD-Extra requires an audio first track, so lastAudioTrack is at least 1 and this cannot
        // wrap.
        const size_t last = info.lastAudioTrack - 1;
        // The length was measured to the start of the data track and so includes the gap of 11400
        // frames: a track from 200000 to 230000 shrinks from 30000 to 18600. The test prevents
        // unsigned wrap-around on a shorter track.
        info.trackFrames[last] = info.trackFrames[last] > static_cast<uint32_t>(CD_EXTRA_SESSION_GAP)
                                     ? info.trackFrames[last] - CD_EXTRA_SESSION_GAP
                                     : 0;
        for (size_t i = last + 1; i < MAX_TRACK_FRAMES; ++i)
            info.trackFrames[i] = 0;
        // The playing time ends with the audio session, not where the data
        // track begins two and a half minutes later.
        const int32_t audioEnd = toc.entries[count - 1].address() - CD_EXTRA_SESSION_GAP;
        const int32_t playing = std::max(0, audioEnd - first.address());
        // A minute has 4500 frames and a second 75. With the data track at 230000 and the first
        // track at 150, playing is 218450, which gives 48:32:50.
        info.lengthMinutes = playing / 4500;
        info.lengthSeconds = playing % 4500 / 75;
        info.lengthFrames = playing % 75;
    }

    info.dvd = 0;
    info.upc.clear();
    info.isrcList.clear();
    if (info.discKind == DISC_AUDIO_CD || info.discKind == DISC_CD_EXTRA) {
        std::string upc;
        // A failed read is no error for the disc; the catalogue number just stays empty.
        if (ReadUpc(index, &upc))
            info.upc = upc;
        bool anyIsrc = false;
        for (size_t i = 0; i < count; ++i) {
            std::string isrc;
            // The result is ignored because a failed read leaves isrc empty. The empty string is
            // still added, which keeps the list in step with the tracks.
            ReadIsrc(index, toc.entries[i].track, &isrc);
            anyIsrc = anyIsrc || !isrc.empty();
            info.isrcList.push_back(isrc);
            // Each ISRC costs a command to the drive, so a 20-track disc without codes is asked 3
            // times instead of 20. A disc with fewer tracks than the probe keeps its list of empty
            // strings.
            if (i + 1 == ISRC_PROBE_TRACKS && !anyIsrc) {
                info.isrcList.clear();
                break;
            }
        }
    }
    return true;
}

bool CCDDriveManager::ReadUpc(int index, std::string* out)
{
    Drive* drive = At(index);
    if (!drive)
        return false;
    out->clear();
    uint8_t answer[SUB_CHANNEL_ANSWER_SIZE] = {};
    uint32_t returned = 0;
    // The second attempt is sent only when the first fails.
    if (!Send(*drive, ReadSubChannel(SUB_CHANNEL_MCN, 0, answer, sizeof answer), &returned) &&
        !Send(*drive, ReadSubChannel(SUB_CHANNEL_MCN, 0, answer, sizeof answer), &returned))
        return false;
    *out = ParseMediaCatalogNumber(answer, returned);
    // True means that the drive answered; the string is still empty when the answer holds no valid
    // number.
    return true;
}

bool CCDDriveManager::ReadIsrc(int index, uint8_t track, std::string* out)
{
    Drive* drive = At(index);
    if (!drive)
        return false;
    out->clear();
    uint8_t answer[SUB_CHANNEL_ANSWER_SIZE] = {};
    uint32_t returned = 0;
    // The track here is the number from the table of contents, not a position in the list. As in
    // ReadUpc, success with an empty string means no valid code.
    if (!Send(*drive, ReadSubChannel(SUB_CHANNEL_ISRC, track, answer, sizeof answer), &returned))
        return false;
    *out = ParseIsrc(answer, returned);
    return true;
}

bool CCDDriveManager::ReadVolumeSector(int index)
{
    Drive* drive = At(index);
    if (!drive)
        return false;
    // READ CD reads CDs only; a DVD's sector 16 is read as a plain block.
    if (drive->info.dvd) {
        std::vector<uint8_t> block(SECTOR_BYTES);
        return Send(*drive, Read10(VOLUME_DESCRIPTOR_BLOCK, 1, block.data(), SECTOR_BYTES));
    }
    // The user data of an audio sector is the full 2352 bytes, so the buffer must have room for
    // that. The contents are dropped; only the success of the read counts.
    std::vector<uint8_t> block(RAW_SECTOR_BYTES);
    return Send(*drive, ReadCdUserData(VOLUME_DESCRIPTOR_BLOCK, block.data(), RAW_SECTOR_BYTES));
}

bool CCDDriveManager::GetDiscId(int index, CddbDiscId* out)
{
    *out = CddbDiscId {};
    Toc toc;
    // The table is read from the drive again, so the ID does not depend on an earlier ReadDisc.
    if (!ReadTableOfContents(index, &toc))
        return false;
    return ComputeDiscId(toc, out);
}

std::vector<CdTextPack> CCDDriveManager::ReadCDText(int index)
{
    Drive* drive = At(index);
    if (!drive)
        return {};
    uint8_t header[4] = {};
    uint32_t returned = 0;
    // CD-Text has no fixed size, so the header is read alone first, and the whole answer is then
    // requested with the length derived from it.
    if (!ReadTocRaw(index, TOC_FORMAT_CD_TEXT, header, sizeof header, &returned))
        return {};
    const size_t length = CdTextAnswerLength(header, returned);
    if (length == 0)
        return {};
    std::vector<uint8_t> answer(length, 0);
    if (!ReadTocRaw(index, TOC_FORMAT_CD_TEXT, answer.data(), static_cast<uint32_t>(length), &returned))
        return {};
    // The second answer may be shorter than announced, and the parser must not go past either the
    // bytes received or the buffer.
    return ParseCdTextPacks(answer.data(), std::min<size_t>(returned, length));
}

} // namespace orbica::drives
