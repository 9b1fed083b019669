// What the add-CD/DVD dialog shows of the disc in a drive before it is
// added, and what the disc scan takes from it: the disc's kind, label and
// size, and for an audio disc or CD-Extra its track rows with the texts of
// the disc's CD-Text or, when it has none, of a CDDB server.
//
// ReadDiscPreview and ReadCddbMatch may wait on the drive or the network:
// call them on a worker thread, never on the user-interface thread.
#pragma once

#include "drives/CCDDriveManager.h"
#include "drives/cddb/CddbClient.h"
#include "enrol/disc/AudioTrackRow.h"
#include "platform/core/Error.h"

#include <functional>
#include <string>
#include <vector>

namespace orbica::enrol {

inline constexpr const char* AUDIO_DISC_LABEL = "AUDIO CD";
inline constexpr const char* DEFAULT_TRACK_TITLE = "Track";
// The label of a data disc whose file system has none.
inline constexpr const char* NO_LABEL_TEXT = "NO LABEL";
inline constexpr const char* NO_CDDB_MATCH_TEXT = "The CDDB server knows no such disc.";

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
    std::string cddbDiscId;              // the disc's CDDB id, when it was looked up
    std::vector<drives::CddbMatch> cddbMatches; // several matches: the user picks one for ReadCddbMatch

    bool HasAudio() const { return kind == drives::DISC_AUDIO_CD || kind == drives::DISC_CD_EXTRA; }
    bool HasData() const { return kind != drives::DISC_AUDIO_CD; }
};

// "rock" becomes "Rock": only a leading lower-case letter changes ("80s"
// and an empty genre stay as they are).
std::string CapitaliseGenre(std::string genre);

// The default rows of the disc last read in the drive record: "Track N",
// the track's length and the ISRC the drive reported.
std::vector<AudioTrackRow> DefaultTrackRows(const drives::CDDriveInfo& info);

// The label a disc is known by: the volume label trimmed, "AUDIO CD" for an
// audio CD, "NO LABEL" for a data disc whose file system has none.
std::string LabelAsRead(uint8_t kind, std::string_view volumeLabel);

// Whether the disc the drive record describes (just read, with the volume
// label found) is the one the preview shows: the same kind, size, tracks
// with the same lengths and the same label.
bool IsDiscShown(const drives::CDDriveInfo& info, std::string_view volumeLabel, const DiscPreview& preview);

// How a preview asks CDDB for the texts of a disc without CD-Text.
struct PreviewLookup {
    const drives::CddbClientSettings* cddb = nullptr; // null: no lookup
    // The preview last made of this drive: when it holds CDDB texts of the
    // same disc, they are taken again without asking the server.
    const DiscPreview* known = nullptr;
    // Several matches: true takes the first, false leaves them in
    // cddbMatches for the user to choose.
    bool takeFirstMatch = true;
    std::function<void()> lookupStarts; // called on the worker before the server is asked
};

// Reads the disc in drive index and looks its texts up as lookup says.
// False with error when the drive holds no readable disc.
bool ReadDiscPreview(drives::CCDDriveManager& manager, int index, const PreviewLookup& lookup, DiscPreview* preview,
                     Error* error);
// The same with cddb (may be null: no lookup), the first match taken.
bool ReadDiscPreview(drives::CCDDriveManager& manager, int index, const drives::CddbClientSettings* cddb,
                     DiscPreview* preview, Error* error);

// Reads the record of the match the user chose and merges it; the match
// list is emptied. False with error (the preview keeps its texts).
bool ReadCddbMatch(const drives::CddbClientSettings& cddb, const drives::CddbMatch& match, DiscPreview* preview,
                   Error* error);

// Fills the rows' titles and the album texts from a CDDB record: artist and
// album from the match, genre from its category, year from the record.
void MergeCddbRecord(const drives::CddbMatch& match, const drives::CddbDiscRecord& record, DiscPreview* preview);

} // namespace orbica::enrol
