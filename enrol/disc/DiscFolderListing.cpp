/*
 * Lists one folder of a mounted disc straight from the file system, without descending.
 * ListDiscFolder checks the relative name, reads the entries into a local listing, sorts it and
 * hands it over only on success. ParentDiscFolder and ChildDiscFolder do the name arithmetic for
 * moving up and down, and work on text alone without looking at the disc.
 */
#include "enrol/disc/DiscFolderListing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace orbica::enrol {

namespace {

// Tests the text only, not whether the folder exists. The empty name passes as the root.
bool ValidRelative(const std::string& relative)
{
    if (relative.empty())
        return true;
    if (relative.front() == '/' || relative.back() == '/')
        return false;
    size_t start = 0;
    while (start <= relative.size()) {
        // Without a further slash, find gives npos and the minimum turns it into the end of the
        // text. "docs/deep" yields "docs" (0 to 4) and "deep" (5 to 9); start then becomes 10,
        // past the size of 9, and the loop ends.
        const size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view step(relative.data() + start, end - start);
        if (step.empty() || step == "." || step == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool NameBefore(const DiscFolderItem& a, const DiscFolderItem& b)
{
    if (a.folder != b.folder)
        return a.folder;
    const int order = ::strcasecmp(a.name.c_str(), b.name.c_str());
    // Names equal but for case are ordered by their bytes, so "README" and "readme" keep a fixed
    // order.
    return order != 0 ? order < 0 : a.name < b.name;
}

} // namespace

std::string ParentDiscFolder(const std::string& relative)
{
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::string ChildDiscFolder(const std::string& relative, const std::string& name)
{
    return relative.empty() ? name : relative + "/" + name;
}

bool ListDiscFolder(const std::string& root, const std::string& relative, DiscFolderListing* out, Error* error)
{
    if (root.empty() || !ValidRelative(relative)) {
        *error = Error(ErrorCode::InvalidArgument, "\"" + relative + "\" is no folder of the disc");
        return false;
    }
    const std::string path = relative.empty() ? root : root + "/" + relative;
    DIR* folder = ::opendir(path.c_str());
    if (!folder) {
        *error = Error::FromErrno(errno, "The folder " + path + " cannot be read");
        return false;
    }
    DiscFolderListing listing;
    listing.relative = relative;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Tested before adding, so a folder of exactly MAX_LISTED_ITEMS is not marked truncated. A
        // truncated listing holds the first items the system returned, not the first by name, as
        // sorting comes later.
        if (listing.items.size() >= MAX_LISTED_ITEMS) {
            listing.truncated = true;
            break;
        }
        DiscFolderItem item;
        item.name = name;
        // If lstat fails the item is still listed, as a file with size -1 and time 0.
        struct stat info {};
        // lstat: a link is shown as itself and never entered.
        if (::lstat((path + "/" + name).c_str(), &info) == 0) {
            item.folder = S_ISDIR(info.st_mode);
            item.modified = static_cast<int64_t>(info.st_mtime);
            if (!item.folder)
                item.size = static_cast<int64_t>(info.st_size);
        }
        if (!item.folder) {
            // "archive.tar.gz" gives "gz", ".profile" gives "profile" and "notes." gives an empty
            // extension.
            const size_t dot = name.rfind('.');
            if (dot != std::string::npos)
                item.extension = name.substr(dot + 1);
        }
        listing.items.push_back(std::move(item));
    }
    ::closedir(folder);
    std::sort(listing.items.begin(), listing.items.end(), NameBefore);
    *out = std::move(listing);
    return true;
}

} // namespace orbica::enrol
