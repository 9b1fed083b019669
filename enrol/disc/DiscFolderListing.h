// One folder of a data disc in a drive, listed from the disc's mount point
// for the add-CD/DVD dialog's preview, where the user browses the disc
// before adding it.
//
// Folders are named relative to the mount point ("" the root, "docs/deep"
// below it) and never leave it: a relative name holding "..", "." or an
// empty step is refused. Symbolic links are listed but never entered.
#pragma once

#include "platform/core/Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbica::enrol {

struct DiscFolderItem {
    std::string name;
    bool folder = false;
    std::string extension; // files: the text after the last "." (empty without one)
    int64_t size = -1;     // bytes; -1 for folders
    int64_t modified = 0;  // seconds since 1970; 0 unknown
};

struct DiscFolderListing {
    std::string relative;              // the folder listed
    std::vector<DiscFolderItem> items; // folders first, then files, each by name without regard to case
    bool truncated = false;            // more items than MAX_LISTED_ITEMS
    bool HasParent() const { return !relative.empty(); }
};

inline constexpr size_t MAX_LISTED_ITEMS = 20000;

// Lists root/relative into *out. False with error (and *out untouched) for
// a refused name or a folder that cannot be read.
bool ListDiscFolder(const std::string& root, const std::string& relative, DiscFolderListing* out, Error* error);

// "docs/deep" -> "docs"; "docs" -> "".
std::string ParentDiscFolder(const std::string& relative);
// "docs" + "deep" -> "docs/deep".
std::string ChildDiscFolder(const std::string& relative, const std::string& name);

} // namespace orbica::enrol
