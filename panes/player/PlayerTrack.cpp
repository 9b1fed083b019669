/*
 * Turns the child elements of a file element into one track record. CollectPlayerTracks runs
 * ReadPlayerTrack over the listed items and keeps those that pass; an element's local name picks
 * the field its text goes to. HasAudioDetails makes the same audio test without building a record.
 */
#include "panes/player/PlayerTrack.h"

#include "platform/xml/XmlDocument.h"

#include <cstdlib>
#include <string_view>

namespace orbica::panes {

namespace {

// A decimal number; fallback when the text is empty or holds none.
int Number(const std::string& text, int fallback)
{
    if (text.empty())
        return fallback;
    char* end = nullptr;
    // strtol skips leading blanks and stops at the first character that is no digit, so "44100 Hz"
    // gives 44100.
    const long value = std::strtol(text.c_str(), &end, 10);
    // An end still at the start means no digits were read. The range test comes before the cast to
    // int, so a number too large for int gives the fallback, not a cut-off value.
    if (end == text.c_str() || value < -0x7FFFFFFFL || value > 0x7FFFFFFFL)
        return fallback;
    return static_cast<int>(value);
}

} // namespace

bool HasAudioDetails(const pugi::xml_node& file)
{
    for (pugi::xml_node child = file.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string_view local = xml::LocalNameOf(child.name());
        if (local == "m" || local == "n")
            return true;
    }
    return false;
}

bool ReadPlayerTrack(const pugi::xml_node& file, const std::string& name, int64_t size, int index,
                     PlayerTrack* out)
{
    PlayerTrack track;
    bool audio = false;
    for (pugi::xml_node child = file.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string_view local = xml::LocalNameOf(child.name());
        // No name handled below is longer than two characters, so longer ones are passed over
        // before their text is fetched.
        if (local.size() > 2)
            continue;
        const std::string text = xml::OwnTextOf(child);
        if (local == "m") {
            track.format = text;
            // The element's presence counts, not its text: an empty "m" still makes the file a
            // track.
            audio = true;
        } else if (local == "n") {
            track.channelMode = text;
            audio = true;
        } else if (local == "o") {
            track.bitrate = text;
        } else if (local == "p") {
            // The current value is the fallback, so unreadable text leaves the field's default in
            // place.
            track.sampleRate = Number(text, track.sampleRate);
        } else if (local == "q") {
            track.duration = text;
        } else if (local == "r") {
            track.title = text;
        } else if (local == "s") {
            track.artist = text;
        } else if (local == "t") {
            track.album = text;
        } else if (local == "u") {
            track.genre = text;
        } else if (local == "v") {
            track.comment = text;
        } else if (local == "w") {
            track.year = Number(text, track.year);
        } else if (local == "x") {
            track.lyrics = text;
        } else if (local == "a8") {
            track.trackNumber = Number(text, track.trackNumber);
        } else if (local == "b0") {
            track.vendor = text;
        }
    }
    // Returning here leaves *out untouched; it is written only when the whole record is ready.
    if (!audio)
        return false;
    track.fileName = name;
    track.size = size;
    track.index = index;
    *out = std::move(track);
    return true;
}

std::vector<PlayerTrack> CollectPlayerTracks(const std::vector<FileListItem>& files)
{
    std::vector<PlayerTrack> tracks;
    for (const FileListItem& item : files) {
        PlayerTrack track;
        // The fallback counts the tracks kept so far, not the items seen: if the first two items
        // are no audio, the third gets index 0.
        const int index = item.track >= 0 ? item.track : static_cast<int>(tracks.size());
        if (ReadPlayerTrack(item.element, item.name, item.size, index, &track))
            tracks.push_back(std::move(track));
    }
    return tracks;
}

const std::string& TrackDisplayTitle(const PlayerTrack& track)
{
    return track.title.empty() ? track.fileName : track.title;
}

} // namespace orbica::panes
