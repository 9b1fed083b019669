// One playable file of the folder the files pane lists, as the media-player
// pane shows and plays it. The files pane records a track for every file
// element that holds audio details (a format or a channel mode, even an
// empty one) while it lists a folder.
#pragma once

#include "panes/files/FilesPaneLogic.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace orbica::panes {

struct PlayerTrack {
    std::string fileName;    // "c", the name on the disc
    std::string format;      // "m"
    std::string channelMode; // "n"
    std::string bitrate;     // "o"
    int sampleRate = 0;      // "p", Hz
    std::string duration;    // "q", as recorded ("3:25")
    std::string title;       // "r"
    std::string artist;      // "s"
    std::string album;       // "t"
    std::string genre;       // "u"
    std::string comment;     // "v"
    int year = 0;            // "w"; 0 none
    std::string lyrics;      // "x"
    int trackNumber = -1;    // "a8"; -1 none
    std::string vendor;      // "b0"
    int64_t size = 0;        // bytes
    bool filePresent = false; // the file exists on disk (set by the player pane)
    int index = 0;           // the record's own index in the files pane's tracks
};

// True when the file element holds audio details (a format or a channel
// mode, even empty).
bool HasAudioDetails(const pugi::xml_node& file);

// The track of a file element, when the element has audio details; name and
// size are the item's as the files pane read them. False for other files.
bool ReadPlayerTrack(const pugi::xml_node& file, const std::string& name, int64_t size, int index,
                     PlayerTrack* out);

// The tracks among the listed files, in their order; each track's index
// is the item's track index, or its place in the result when the item has
// none.
std::vector<PlayerTrack> CollectPlayerTracks(const std::vector<FileListItem>& files);

// The text the track list shows in its title column: the title, or the file
// name when the title is empty.
const std::string& TrackDisplayTitle(const PlayerTrack& track);

} // namespace orbica::panes
