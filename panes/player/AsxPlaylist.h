// ASX 3.0 playlists of the media-player pane: the tracks' files in play
// order, one <ENTRY> each. The file is UTF-8; each reference is a file://
// URL (bytes that a URL cannot carry are percent-encoded) with XML's five
// special characters escaped, so no file name can break the markup.
//
//   <ASX version = "3.0">
//   <TITLE>Orbica+ Playlist</TITLE>
//   <ENTRY>
//   <Ref href = "file:///music/a%20b.ogg"/>
//   </Entry>
//   ...
//   </ASX>
#pragma once

#include "platform/core/Error.h"

#include <string>
#include <vector>

namespace orbica::panes {

// "file://" and the absolute path, percent-encoded: controls, blanks, '%',
// '#', '?', and bytes that are not valid UTF-8; other UTF-8 stays as it is.
std::string FileUrlOfPath(const std::string& path);

// The playlist text of paths, in order (lines end with a line feed).
std::string AsxPlaylistText(const std::vector<std::string>& paths);

// Writes the playlist to file (a temporary name, then renamed over it).
Error WriteAsxPlaylist(const std::string& file, const std::vector<std::string>& paths);

} // namespace orbica::panes
