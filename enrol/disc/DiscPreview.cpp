/*
 * Builds the preview of the disc in a drive and tells later whether the drive still holds that
 * disc. ReadDiscPreview takes kind, size and label from the drive, gives audio tracks default
 * rows, then overlays texts from CD-Text or, failing that, from CDDB. Rows are made first because
 * the text sources only fill rows that exist. A CDDB problem is noted in the preview and does not
 * fail the read. DefaultTrackRows and LabelAsRead also serve IsDiscShown, so both sides of its
 * comparison are made the same way.
 */
#include "enrol/disc/DiscPreview.h"

#include "drives/CdTextDecoder.h"
#include "drives/cddb/XmcdParser.h"
#include "platform/xml/XmlText.h"

#include <algorithm>
#include <sstream>

namespace orbica::enrol {

namespace {

std::string Trimmed(std::string_view text) { return std::string(xml::TrimXmlSpace(text)); }

// The audio tracks of a disc: all of an audio CD, those before the data
// session of a CD-Extra.
uint32_t AudioTrackCount(const drives::CDDriveInfo& info)
{
    // The cap bounds how far DefaultTrackRows indexes trackFrames, whatever count the drive
    // reports.
    if (info.discKind == drives::DISC_AUDIO_CD)
        return std::min<uint32_t>(info.trackCount, drives::MAX_TRACK_FRAMES);
    if (info.discKind == drives::DISC_CD_EXTRA)
        return std::min<uint32_t>(info.lastAudioTrack, drives::MAX_TRACK_FRAMES);
    return 0;
}

// Splits text such as "150+18000+33000" into 150, 18000 and 33000. Empty pieces are skipped, and a
// piece that does not start with a number becomes 0.
std::vector<int> FrameOffsets(const std::string& joined)
{
    std::vector<int> offsets;
    std::stringstream stream(joined);
    std::string piece;
    while (std::getline(stream, piece, '+'))
        if (!piece.empty())
            offsets.push_back(std::atoi(piece.c_str()));
    return offsets;
}

// Takes the CDDB texts of the same disc found before.
void TakeKnownTexts(const DiscPreview& known, DiscPreview* preview)
{
    preview->artist = known.artist;
    preview->album = known.album;
    preview->genre = known.genre;
    preview->year = known.year;
    // Titles are matched by position, up to the shorter list; further rows keep the title they
    // have.
    const size_t count = std::min(known.tracks.size(), preview->tracks.size());
    for (size_t k = 0; k < count; ++k)
        preview->tracks[k].title = known.tracks[k].title;
    preview->textSource = TrackTextSource::Cddb;
}

// Has no return value: it ends with texts filled in, with several matches left in cddbMatches for
// the caller to choose from, or with the reason in cddbProblem.
void LookupCddb(drives::CCDDriveManager& manager, int index, const PreviewLookup& lookup, DiscPreview* preview)
{
    drives::CddbDiscId id;
    if (!manager.GetDiscId(index, &id)) {
        preview->cddbProblem = "the disc has no CDDB disc id";
        return;
    }
    preview->cddbDiscId = id.hex();
    // Known texts are reused only if they came from CDDB and the disc id is the same, which spares
    // a query when the same disc is read again.
    if (lookup.known && lookup.known->textSource == TrackTextSource::Cddb && lookup.known->cddbDiscId == id.hex()) {
        TakeKnownTexts(*lookup.known, preview);
        return;
    }
    // Called after the known texts were ruled out, so the caller hears of a lookup only when a
    // query really follows.
    if (lookup.lookupStarts)
        lookup.lookupStarts();
    drives::CddbClient client(*lookup.cddb);
    std::vector<drives::CddbMatch> matches;
    drives::CddbReply reply;
    Error error;
    if (!client.Query(id.hex(), id.trackCount, FrameOffsets(id.frameOffsets), id.discSeconds, &matches, &reply,
                      &error)) {
        preview->cddbProblem = error.describe();
        return;
    }
    if (matches.empty()) {
        preview->cddbProblem = NO_CDDB_MATCH_TEXT;
        return;
    }
    if (matches.size() > 1 && !lookup.takeFirstMatch) {
        preview->cddbMatches = std::move(matches);
        return;
    }
    if (!ReadCddbMatch(*lookup.cddb, matches[0], preview, &error))
        preview->cddbProblem = error.describe();
}

} // namespace

// Changes a first letter from a to z and nothing else, without regard to the locale: "rock"
// becomes "Rock", while "Rock" and a name starting with an accented letter stay as they are.
std::string CapitaliseGenre(std::string genre)
{
    if (!genre.empty() && genre[0] >= 'a' && genre[0] <= 'z')
        genre[0] = static_cast<char>(genre[0] - 'a' + 'A');
    return genre;
}

std::vector<AudioTrackRow> DefaultTrackRows(const drives::CDDriveInfo& info)
{
    std::vector<AudioTrackRow> rows;
    const uint32_t count = AudioTrackCount(info);
    for (uint32_t i = 0; i < count; ++i) {
        AudioTrackRow row;
        row.trackNumber = static_cast<int>(i + 1);
        row.title = std::string(DEFAULT_TRACK_TITLE) + " " + std::to_string(i + 1);
        row.lengthFrames = info.trackFrames[i];
        // The ISRC list may be shorter than the track count; rows beyond it keep an empty code.
        if (i < info.isrcList.size())
            row.isrc = info.isrcList[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

// An audio CD gets a fixed label whatever volumeLabel holds. Other kinds use the trimmed volume
// label, or NO_LABEL_TEXT if nothing remains.
std::string LabelAsRead(uint8_t kind, std::string_view volumeLabel)
{
    if (kind == drives::DISC_AUDIO_CD)
        return AUDIO_DISC_LABEL;
    std::string label = Trimmed(volumeLabel);
    return label.empty() ? std::string(NO_LABEL_TEXT) : label;
}

// Compares only what comes from the disc itself. Titles and performers are left out, since the
// user may have edited them or they may come from CDDB. The track lengths tell apart audio CDs
// that share the same size and track count.
bool IsDiscShown(const drives::CDDriveInfo& info, std::string_view volumeLabel, const DiscPreview& preview)
{
    if (!info.readable || info.discKind != preview.kind || info.discBytes != preview.discBytes ||
        info.trackCount != preview.trackCount || LabelAsRead(info.discKind, volumeLabel) != preview.labelAsRead)
        return false;
    const std::vector<AudioTrackRow> rows = DefaultTrackRows(info);
    if (rows.size() != preview.tracks.size())
        return false;
    for (size_t k = 0; k < rows.size(); ++k)
        if (rows[k].lengthFrames != preview.tracks[k].lengthFrames)
            return false;
    return true;
}

// Artist, album, genre and year are replaced from the match and record, and titles are copied for
// the tracks both sides have. Performer, composer, songwriter and ISRC stay as they were.
void MergeCddbRecord(const drives::CddbMatch& match, const drives::CddbDiscRecord& record, DiscPreview* preview)
{
    drives::SplitDiscTitle(match.title, &preview->artist, &preview->album);
    preview->genre = CapitaliseGenre(Trimmed(match.category));
    preview->year = Trimmed(record.year);
    const size_t count = std::min(record.trackTitles.size(), preview->tracks.size());
    for (size_t k = 0; k < count; ++k)
        preview->tracks[k].title = record.trackTitles[k];
    preview->textSource = TrackTextSource::Cddb;
}

// match must not refer to an element of preview->cddbMatches, because that list is cleared before
// match is used; a caller choosing from it has to copy the match first. A failed read leaves the
// other fields of the preview unchanged.
bool ReadCddbMatch(const drives::CddbClientSettings& cddb, const drives::CddbMatch& match, DiscPreview* preview,
                   Error* error)
{
    preview->cddbMatches.clear();
    drives::CddbClient client(cddb);
    drives::CddbDiscRecord record;
    drives::CddbReply reply;
    if (!client.Read(match.category, match.discId, &record, &reply, error))
        return false;
    MergeCddbRecord(match, record, preview);
    return true;
}

bool ReadDiscPreview(drives::CCDDriveManager& manager, int index, const drives::CddbClientSettings* cddb,
                     DiscPreview* preview, Error* error)
{
    PreviewLookup lookup;
    lookup.cddb = cddb;
    return ReadDiscPreview(manager, index, lookup, preview, error);
}

// False means there is no drive or no readable disc, and error is set. True can still come with
// cddbProblem set or with matches waiting for a choice.
bool ReadDiscPreview(drives::CCDDriveManager& manager, int index, const PreviewLookup& lookup, DiscPreview* preview,
                     Error* error)
{
    *preview = DiscPreview();
    std::string label;
    if (!manager.GetDrive(index)) {
        *error = Error(ErrorCode::NotFound, "There is no cd/dvd device installed.");
        return false;
    }
    if (!manager.ReadDisc(index, &label)) {
        const std::string detail = manager.GetLastError(index);
        *error = Error(ErrorCode::NotFound, "There is no readable disc in the drive" +
                                                (detail.empty() ? std::string(".") : ": " + detail));
        return false;
    }
    // Fetched after ReadDisc, so that it describes the disc just read.
    const drives::CDDriveInfo& info = *manager.GetDrive(index);
    preview->kind = info.discKind;
    preview->discBytes = info.discBytes;
    preview->trackCount = info.trackCount;
    preview->upc = info.upc;
    preview->labelAsRead = LabelAsRead(preview->kind, label);
    // A disc without audio ends here, with no track rows and no text lookup.
    if (!preview->HasAudio())
        return true;
    preview->playingSeconds = info.lengthMinutes * 60 + info.lengthSeconds;
    preview->tracks = DefaultTrackRows(info);

    drives::CdTextInfo text;
    // Readable CD-Text wins and returns early, so CDDB is not asked for such a disc. The row count
    // is passed in because the loop below takes one text track for each row.
    if (drives::DecodeCdText(manager.ReadCDText(index), preview->tracks.size(), &text)) {
        preview->textSource = TrackTextSource::CdText;
        preview->album = text.album;
        preview->artist = text.artist;
        preview->genre = CapitaliseGenre(text.genre);
        // The disc's own UPC takes precedence over the one in CD-Text, whereas for the ISRC below
        // a CD-Text value replaces the one read from the disc.
        if (preview->upc.empty())
            preview->upc = text.upc;
        for (size_t k = 0; k < preview->tracks.size(); ++k) {
            const drives::CdTextTrack& track = text.tracks[k];
            AudioTrackRow& row = preview->tracks[k];
            // An empty CD-Text title leaves the numbered default title, so the row does not become
            // blank.
            if (!track.title.empty())
                row.title = track.title;
            row.performer = track.performer;
            row.songwriter = track.songwriter;
            row.composer = track.composer;
            if (!track.isrc.empty())
                row.isrc = track.isrc;
        }
        return true;
    }
    // A null cddb means no lookup, and the rows keep their default titles.
    if (lookup.cddb)
        LookupCddb(manager, index, lookup, preview);
    return true;
}

} // namespace orbica::enrol
