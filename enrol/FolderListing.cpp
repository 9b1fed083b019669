#include "enrol/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace orbica::enrol {

FolderListing::FolderListing(int fd) : m_fd(fd)
{
    if (fd < 0)
        m_openError = errno; // of the open that gave fd
}

FolderListing::~FolderListing()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool FolderListing::Next(DirectoryEntry* entry, bool* skip, bool kindOnly)
{
    *skip = false;
    if (m_position >= m_filled) {
        if (m_ended || m_fd < 0)
            return false;
        if (!m_buffer)
            m_buffer = std::make_unique_for_overwrite<char[]>(BUFFER_BYTES);
        ssize_t got = 0;
        do
            got = getdents64(m_fd, m_buffer.get(), BUFFER_BYTES);
        while (got < 0 && errno == EINTR);
        if (got <= 0) {
            m_ended = true; // the end, or a folder that cannot be read further
            return false;
        }
        m_filled = static_cast<size_t>(got);
        m_position = 0;
    }
    const auto* item = reinterpret_cast<const struct dirent64*>(m_buffer.get() + m_position);
    m_position += item->d_reclen;
    const std::string_view name = item->d_name;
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
    if (fstatat(m_fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        *skip = true;
        return true;
    }
    if (S_ISLNK(info.st_mode)) {
        if (fstatat(m_fd, item->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) {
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

int OpenSubFolder(int parentFd, const std::string& name)
{
    return openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int OpenRootFolder(const std::string& path) { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

} // namespace orbica::enrol
