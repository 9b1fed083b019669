// orbica-tool playlist: the play order of the media-player pane for one
// folder of an entry, and its ASX playlist.
//
//   playlist FILE POS FOLDER [--shuffle SEED] [--sort COLUMN] [--descending] [--asx PATH]
//
// POS is the entry ("1/2:3"), FOLDER its folder ("/A/B"; "" or "/" the
// root), COLUMN the track list's column (0 number, the default; 1 title; 2
// duration). The files are looked for below the entry's location, as the
// pane does: a folder that is not at hand gives an empty order. Prints one
// line per track of the play order: index, row, track number (empty for
// none), title (or file name) and path, separated by tabs; --shuffle
// shuffles with the seed, beginning with the first row. Then writes the
// playlist to PATH (default "playlist.asx") and prints "asx PATH".
#include "tools/orbica-tool/BrowseVerbs.h"
#include "tools/orbica-tool/ToolCommand.h"

#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryPositionText.h"
#include "panes/files/FilesPaneLogic.h"
#include "panes/player/AsxPlaylist.h"
#include "panes/player/PlayerQueue.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace orbica::tool {

namespace {

constexpr const char* USAGE =
    "playlist FILE POS FOLDER [--shuffle SEED] [--sort COLUMN] [--descending] [--asx PATH]";

bool ParseUnsigned(const std::string& text, unsigned long max, unsigned long* out)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end || text[0] == '-' || value > max)
        return false;
    *out = value;
    return true;
}

int RunPlaylist(const Arguments& args)
{
    std::vector<std::string> words;
    bool shuffle = false, ascending = true;
    unsigned long seed = 0, column = panes::PlayerQueue::COLUMN_NUMBER;
    std::string asx = "playlist.asx";
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--shuffle" && i + 1 < args.size()) {
            if (!ParseUnsigned(args[++i], 0xFFFFFFFFUL, &seed))
                return UsageError(USAGE);
            shuffle = true;
        } else if (args[i] == "--sort" && i + 1 < args.size()) {
            if (!ParseUnsigned(args[++i], panes::PlayerQueue::COLUMN_DURATION, &column))
                return UsageError(USAGE);
        } else if (args[i] == "--descending") {
            ascending = false;
        } else if (args[i] == "--asx" && i + 1 < args.size()) {
            asx = args[++i];
        } else {
            words.push_back(args[i]);
        }
    }
    library::CategoryPath path;
    uint16_t entry = 0;
    if (words.size() != 3 || asx.empty() || !library::ParseEntryPosition(words[1], &path, &entry))
        return UsageError(USAGE);
    const std::string folder = FolderArgument(words[2] == "/" ? std::string() : words[2]);

    library::CLibraryFile file;
    CCatalogXmlDoc main;
    panes::FilesPaneLogic logic;
    std::string failure;
    if (!OpenEntryFolder(words[0], path, entry, folder, file, main, logic, &failure))
        return Fail(failure);

    panes::PlayerQueue queue;
    queue.SetSeed(static_cast<uint32_t>(seed));
    queue.SetTracks(panes::CollectPlayerTracks(logic.files()), logic.diskFolderPath());
    queue.Refill(static_cast<int>(column), ascending);
    if (shuffle)
        queue.SetShuffle(true);
    const std::vector<int> rows = queue.PlaylistRows();
    for (size_t index = 0; index < rows.size(); ++index) {
        const panes::PlayerTrack& track = queue.TrackAtRow(rows[index]);
        const std::string number = track.trackNumber >= 0 ? std::to_string(track.trackNumber) : std::string();
        std::printf("%zu\t%d\t%s\t%s\t%s\n", index, rows[index], number.c_str(),
                    panes::TrackDisplayTitle(track).c_str(), queue.PathOfRow(rows[index]).c_str());
    }
    if (Error error = panes::WriteAsxPlaylist(asx, queue.PlaylistPaths(shuffle)))
        return Fail(asx + ": " + error.describe());
    std::printf("asx %s\n", asx.c_str());
    return 0;
}

ToolCommandRegistrar registrar("playlist", USAGE, RunPlaylist);

} // namespace

} // namespace orbica::tool
