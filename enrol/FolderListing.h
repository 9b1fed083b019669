// One folder's listing for the walk and the counts, and the opens they
// use: a folder is opened by name in its parent, never through a link.
#pragma once

#include "enrol/CCatalogScanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace orbica::enrol {

// Closes a directory stream (or a bare descriptor) on every way out.
class FolderListing {
public:
    explicit FolderListing(int fd)
    {
        if (fd < 0) {
            m_openError = errno; // of the open that gave fd
            return;
        }
        m_dir = fdopendir(fd);
        if (!m_dir) {
            m_openError = errno;
            close(fd);
        }
    }
    ~FolderListing()
    {
        if (m_dir)
            closedir(m_dir);
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;
    bool isOpen() const { return m_dir != nullptr; }
    int openError() const { return m_openError; }
    int fd() const { return m_dir ? dirfd(m_dir) : -1; }

    // The next entry other than "." and ".."; false at the end. Links to
    // files count as files; links to folders and dangling links are passed
    // over (*skip true), so a scan never follows a link to a folder. With
    // kindOnly (the pre-counts) the listing's own type spares the stat when
    // it is known; name and the kind flags are then all that is filled.
    bool Next(DirectoryEntry* entry, bool* skip, bool kindOnly = false)
    {
        *skip = false;
        errno = 0;
        struct dirent* item = readdir(m_dir);
        if (!item)
            return false;
        std::string_view name = item->d_name;
        if (name == "." || name == "..") {
            *skip = true;
            return true;
        }
        if (kindOnly && item->d_type != DT_UNKNOWN && item->d_type != DT_LNK) {
            entry->name.assign(name);
            entry->isDirectory = item->d_type == DT_DIR;
            entry->isRegular = item->d_type == DT_REG;
            entry->hidden = name.starts_with('.');
            return true;
        }
        struct stat info {};
        if (fstatat(fd(), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            *skip = true;
            return true;
        }
        if (S_ISLNK(info.st_mode)) {
            if (fstatat(fd(), item->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) {
                *skip = true;
                return true;
            }
        }
        entry->name.assign(name);
        entry->isDirectory = S_ISDIR(info.st_mode);
        entry->isRegular = S_ISREG(info.st_mode);
        entry->size = entry->isRegular && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
        entry->modified = static_cast<int64_t>(info.st_mtim.tv_sec);
        entry->hidden = name.starts_with('.');
        return true;
    }

private:
    DIR* m_dir = nullptr;
    int m_openError = 0; // errno of a failed open
};

inline int OpenSubFolder(int parentFd, const std::string& name)
{
    return openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

inline int OpenRootFolder(const std::string& path)
{
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace orbica::enrol
