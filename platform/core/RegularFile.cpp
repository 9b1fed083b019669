#include "platform/core/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbica {

RegularFile::~RegularFile() { close(); }

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(other.m_fd), m_size(other.m_size), m_modificationTime(other.m_modificationTime)
{
    other.m_fd = -1;
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        m_size = other.m_size;
        m_modificationTime = other.m_modificationTime;
        other.m_fd = -1;
    }
    return *this;
}

namespace {

constexpr int OPEN_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// A path longer than one call of the kernel takes (PATH_MAX) is opened by
// walking its folders one open at a time, as a scan reached it; links on the
// way are followed as a plain open follows them. -1 with errno on failure.
int OpenByFolders(int folderFd, const std::string& path)
{
    int folder = ::openat(path.starts_with('/') ? AT_FDCWD : folderFd, path.starts_with('/') ? "/" : ".",
                          O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t start = 0;
    while (folder >= 0) {
        while (start < path.size() && path[start] == '/')
            ++start;
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const bool last = end == std::string::npos || path.find_first_not_of('/', end) == std::string::npos;
        const int next = ::openat(folder, part.c_str(), last ? OPEN_FLAGS : O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int saved = errno;
        ::close(folder);
        errno = saved;
        if (last || next < 0)
            return next;
        folder = next;
        start = end;
    }
    return -1;
}

} // namespace

Error RegularFile::open(const std::string& path) { return openAt(AT_FDCWD, path); }

Error RegularFile::openAt(int folderFd, const std::string& name)
{
    close();
    int fd = ::openat(folderFd, name.c_str(), OPEN_FLAGS);
    if (fd < 0 && errno == ENAMETOOLONG)
        fd = OpenByFolders(folderFd, name);
    if (fd < 0)
        return Error::FromErrno(errno, "open " + name);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        int saved = errno;
        ::close(fd);
        return Error::FromErrno(saved, "stat " + name);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Error(ErrorCode::Unsupported, name + " is not a regular file");
    }
    // Back to blocking reads: O_NONBLOCK only guarded the open itself. Of
    // the flags F_SETFL sets, it is the only one the open gave, so no F_GETFL.
    ::fcntl(fd, F_SETFL, 0);
    m_fd = fd;
    m_size = static_cast<uint64_t>(info.st_size);
    m_modificationTime = static_cast<int64_t>(info.st_mtime);
    return {};
}

void RegularFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_modificationTime = 0;
}

int64_t RegularFile::readAt(uint64_t offset, void* buffer, size_t count, Error* error) const
{
    if (m_fd < 0) {
        if (error)
            *error = Error(ErrorCode::InvalidArgument, "file not open");
        return -1;
    }
    size_t done = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::pread(m_fd, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = Error::FromErrno(errno, "read");
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

Error RegularFile::readRange(uint64_t offset, uint64_t count, std::vector<uint8_t>& out, uint64_t maxBytes) const
{
    out.clear();
    if (offset >= m_size)
        return {};
    if (count > m_size - offset)
        count = m_size - offset;
    if (count > maxBytes)
        return Error(ErrorCode::OutOfMemory, "read of " + std::to_string(count) + " bytes refused",
                     static_cast<int64_t>(offset));
    out.resize(static_cast<size_t>(count));
    Error error;
    int64_t n = readAt(offset, out.data(), out.size(), &error);
    if (n < 0) {
        out.clear();
        return error;
    }
    out.resize(static_cast<size_t>(n));
    return {};
}

Error RegularFile::ReadAll(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes)
{
    RegularFile file;
    if (Error error = file.open(path))
        return error;
    if (file.size() > maxBytes)
        return Error(ErrorCode::OutOfMemory, path + " is larger than " + std::to_string(maxBytes) + " bytes");
    return file.readRange(0, file.size(), out, maxBytes);
}

} // namespace orbica
