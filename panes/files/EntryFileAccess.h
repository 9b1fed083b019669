// Where the files of a catalogue entry are on this machine, when they are
// at hand: the mounted volume that holds a recorded disc, the absolute path
// of a listed file below the entry's folder, and whether opening a file
// would run a program (which the user confirms first).
//
// Names come from the catalogue and are data: a path is built only from an
// absolute folder and plain names, never climbing out of the folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbica::panes {

// A mounted volume of a drive.
struct MountedVolume {
    std::string mountPoint; // absolute
    std::string label;      // the volume label; empty when it has none
    int64_t bytes = -1;     // the volume's size; -1 unknown
};

class EntryFileAccess {
public:
    // The mount point of the first volume whose label equals the disc's
    // recorded volume label (exactly) and, when both sizes are known, whose
    // size agrees with the recorded capacity (MiB; 0 or less unknown);
    // empty when none. An empty or blank recorded label matches nothing.
    static std::string MatchDiscVolume(const std::string& recordedLabel, int64_t capacityMiB,
                                       const std::vector<MountedVolume>& volumes);
    // Whether a volume of bytes holds a disc recorded with capacityMiB.
    static bool SizesAgree(int64_t capacityMiB, int64_t bytes);

    // folder (the files pane's disk folder path, "/" or "\" between its
    // names) joined with a plain name: empty when the folder is not
    // absolute, a segment is "..", or name is empty, "." or "..", or holds
    // a separator or NUL.
    static std::string FileOnDisc(const std::string& folder, const std::string& name);
    // A folder path of the same form, normalised ("/a/b"); empty when it is
    // not absolute or climbs with "..".
    static std::string FolderOnDisc(const std::string& folder);
    static bool IsPlainName(const std::string& name);

    // Opening the file would start a program: executable by its mode bits
    // or by a name that desktops run (scripts, installers, programs).
    static bool RunsAsProgram(const std::string& name, bool executableBits);
};

} // namespace orbica::panes
