// What the add-CD/DVD dialog shows of the disc in a drive before it is
// added, and what the disc scan takes from it: the disc's kind, label and
// size, and for an audio disc or CD-Extra its track rows with the texts of
// the disc's CD-Text or, when it has none, of a CDDB server.
//
// ReadDiscPreview sends drive commands and may wait on the network: call it
// on a worker thread, never on the user-interface thread.
#pragma once

#include "drives/CCDDriveManager.h"
#include "drives/cddb/CddbClient.h"
#include "enrol/disc/AudioTrackRow.h"
#include "platform/core/Error.h"

#include <string>
#include <vector>

namespace orbica::enrol {

inline constexpr const char* AUDIO_DISC_LABEL = "AUDIO CD";
inline constexpr const char* DEFAULT_TRACK_TITLE = "Track";
// The label of a data disc whose file system has none.
inline constexpr const char* NO_LABEL_TEXT = "NO LABEL";

// Where the track texts came from.
enum class TrackTextSource : uint8_t { None, CdText, Cddb };

struct DiscPreview {
    uint8_t kind = drives::DISC_UNKNOWN; // also the entry's media-type code
    std::string labelAsRead;             // the volume label, or "AUDIO CD"
    int64_t discBytes = 0;
    uint32_t trackCount = 0;             // every track, the data track of a CD-Extra included
    int32_t playingSeconds = 0;          // audio discs: minutes x 60 + seconds
    std::string upc;
    std::vector<AudioTrackRow> tracks;   // audio tracks only
    std::string artist, album, genre, year;
    TrackTextSource textSource = TrackTextSource::None;
    std::string cddbProblem;             // why a CDDB lookup gave nothing (empty when none was tried)

    bool HasAudio() const { return kind == drives::DISC_AUDIO_CD || kind == drives::DISC_CD_EXTRA; }
    bool HasData() const { return kind != drives::DISC_AUDIO_CD; }
};

// "rock" becomes "Rock": only a leading lower-case letter changes ("80s"
// and an empty genre stay as they are).
std::string CapitaliseGenre(std::string genre);

// The default rows of the disc last read in the drive record: "Track N",
// the track's length and the ISRC the drive reported.
std::vector<AudioTrackRow> DefaultTrackRows(const drives::CDDriveInfo& info);

// Reads the disc in drive index. cddb (may be null: no lookup) is asked for
// the texts when the disc has no CD-Text; with several matches the first is
// taken. False with error when the drive holds no readable disc.
bool ReadDiscPreview(drives::CCDDriveManager& manager, int index, const drives::CddbClientSettings* cddb,
                     DiscPreview* preview, Error* error);

// Fills the rows' titles and the album texts from a CDDB record: artist and
// album from the match, genre from its category, year from the record.
void MergeCddbRecord(const drives::CddbMatch& match, const drives::CddbDiscRecord& record, DiscPreview* preview);

} // namespace orbica::enrol
