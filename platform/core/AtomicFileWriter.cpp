#include "platform/core/AtomicFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbica {

namespace {

std::string ParentFolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

Error WriteAllBytes(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Error::FromErrno(errno, "write");
        }
        done += static_cast<size_t>(n);
    }
    return {};
}

} // namespace

Error AtomicFileWriter::SyncParentFolder(const std::string& path)
{
    int fd = ::open(ParentFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Error::FromErrno(errno, "open folder of " + path);
    int result = ::fsync(fd);
    int saved = errno;
    ::close(fd);
    if (result != 0 && saved != EINVAL) // some file systems cannot sync folders
        return Error::FromErrno(saved, "sync folder of " + path);
    return {};
}

Error AtomicFileWriter::WriteFile(const std::string& path, std::string_view bytes)
{
    std::string pattern = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return Error::FromErrno(errno, "create temporary file for " + path);
    // Keep the permissions of the file we replace, else the usual 0644 less umask.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    Error error = WriteAllBytes(fd, bytes);
    if (!error && ::fsync(fd) != 0)
        error = Error::FromErrno(errno, "sync " + pattern);
    if (::close(fd) != 0 && !error)
        error = Error::FromErrno(errno, "close " + pattern);
    if (!error && ::rename(pattern.c_str(), path.c_str()) != 0)
        error = Error::FromErrno(errno, "rename over " + path);
    if (error) {
        ::unlink(pattern.c_str());
        return error;
    }
    return SyncParentFolder(path);
}

} // namespace orbica
