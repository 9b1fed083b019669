/*
 * Works on strings and numbers alone, without touching the disk, to pick the mounted volume for a
 * recorded disc, place a listed file on it and tell whether opening a file would start a program.
 * No state is kept, and the path builders answer failure with an empty string. FolderOnDisc is the
 * common gate: the volume search and FileOnDisc both send their folder through it, so neither
 * returns a relative path.
 */
#include "panes/files/EntryFileAccess.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace orbica::panes {

namespace {

constexpr int64_t BYTES_PER_MIB = 1 << 20;
constexpr int64_t SIZE_SLACK_MIB = 2;     // rounding of the recorded capacity
constexpr int64_t SIZE_SLACK_PERCENT = 2; // file-system overhead

// Extensions that desktops run, or hand to an interpreter, when opened.
constexpr std::array<std::string_view, 24> PROGRAM_EXTENSIONS = {
    "exe", "com", "bat", "cmd", "scr", "pif", "msi", "vbs", "vbe", "wsf", "jar", "sh",
    "bash", "run", "bin", "appimage", "desktop", "py", "pl", "rb", "ps1", "js", "hta", "lnk"};

std::string Lowered(std::string text)
{
    // std::tolower is undefined for negative values, so bytes above 127 go through unsigned char
    // first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

bool EntryFileAccess::SizesAgree(int64_t capacityMiB, int64_t bytes)
{
    if (capacityMiB <= 0 || bytes < 0)
        return true; // unknown: the label decides alone
    const int64_t volumeMiB = bytes / BYTES_PER_MIB;
    // For 700 MiB two percent is 14, so 686 to 714 agree; for 50 MiB it is 1 and the floor of 2
    // applies, giving 48 to 52.
    const int64_t slack = std::max(SIZE_SLACK_MIB, capacityMiB * SIZE_SLACK_PERCENT / 100);
    return volumeMiB >= capacityMiB - slack && volumeMiB <= capacityMiB + slack;
}

std::string EntryFileAccess::MatchDiscVolume(const std::string& recordedLabel, int64_t capacityMiB,
                                             const std::vector<MountedVolume>& volumes)
{
    if (recordedLabel.find_first_not_of(" \t") == std::string::npos)
        return {};
    for (const MountedVolume& volume : volumes) {
        if (volume.label != recordedLabel || !SizesAgree(capacityMiB, volume.bytes))
            continue;
        // A match whose mount point is refused does not end the search; a later volume with the
        // same label may still serve.
        const std::string folder = FolderOnDisc(volume.mountPoint);
        if (!folder.empty())
            return folder;
    }
    return {};
}

bool EntryFileAccess::IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string EntryFileAccess::FolderOnDisc(const std::string& folder)
{
    std::string path = folder;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return {};
    std::string normal;
    // Starts behind the leading slash. Doubled and trailing slashes give empty pieces, which drop
    // out like ".", so "\a\.\b\" becomes "/a/b".
    for (size_t start = 1; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string piece = path.substr(start, end - start);
        if (piece == "..")
            return {};
        if (!piece.empty() && piece != ".")
            normal += "/" + piece;
        start = end + 1;
    }
    return normal.empty() ? "/" : normal;
}

std::string EntryFileAccess::FileOnDisc(const std::string& folder, const std::string& name)
{
    if (!IsPlainName(name))
        return {};
    const std::string base = FolderOnDisc(folder);
    if (base.empty())
        return {};
    return base == "/" ? "/" + name : base + "/" + name;
}

bool EntryFileAccess::RunsAsProgram(const std::string& name, bool executableBits)
{
    if (executableBits)
        return true;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    // The last extension decides: "Setup.EXE" gives "exe" and matches, "setup.exe.txt" gives "txt"
    // and does not.
    const std::string extension = Lowered(name.substr(dot + 1));
    return std::find(PROGRAM_EXTENSIONS.begin(), PROGRAM_EXTENSIONS.end(), extension) != PROGRAM_EXTENSIONS.end();
}

} // namespace orbica::panes
