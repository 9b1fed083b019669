// The POSIX FileIo: pread/pwrite on a descriptor held under flock.
#include "platform/storage/FileIo.h"

#include "platform/core/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbica::storage {

namespace {

class PosixFileIo : public FileIo {
public:
    PosixFileIo(int fd, bool writable, uint64_t size, std::string path, const struct stat& info)
        : m_fd(fd), m_writable(writable), m_size(size), m_path(std::move(path)), m_device(info.st_dev),
          m_inode(info.st_ino)
    {
    }
    explicit PosixFileIo(RegularFile file)
        : m_file(std::move(file)), m_fd(m_file.descriptor()), m_writable(false), m_size(m_file.size()) {}
    ~PosixFileIo() override
    {
        if (!m_file.isOpen() && m_fd >= 0)
            ::close(m_fd); // closing drops the lock
    }

    Error readAt(uint64_t offset, void* buffer, size_t count, size_t* bytesRead) override
    {
        size_t done = 0;
        auto* out = static_cast<uint8_t*>(buffer);
        while (done < count) {
            const ssize_t got = ::pread(m_fd, out + done, count - done, off_t(offset + done));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return Error::FromErrno(errno, "read");
            }
            if (got == 0)
                break;
            done += size_t(got);
        }
        if (bytesRead)
            *bytesRead = done;
        return {};
    }

    Error writeAt(uint64_t offset, const void* data, size_t count) override
    {
        if (!m_writable)
            return Error(ErrorCode::AccessDenied, "file is open read-only");
        size_t done = 0;
        const auto* in = static_cast<const uint8_t*>(data);
        while (done < count) {
            const ssize_t put = ::pwrite(m_fd, in + done, count - done, off_t(offset + done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                const int saved = errno;
                if (done > 0 && offset + done > m_size)
                    m_size = offset + done; // what did reach the file counts as ours
                return Error::FromErrno(saved, "write");
            }
            done += size_t(put);
        }
        if (offset + count > m_size)
            m_size = offset + count;
        return {};
    }

    Error sync() override
    {
        if (::fsync(m_fd) != 0)
            return Error::FromErrno(errno, "fsync");
        return {};
    }

    Error resize(uint64_t size) override
    {
        if (!m_writable)
            return Error(ErrorCode::AccessDenied, "file is open read-only");
        if (::ftruncate(m_fd, off_t(size)) != 0)
            return Error::FromErrno(errno, "ftruncate");
        m_size = size;
        return {};
    }

    uint64_t size() const override { return m_size; }
    bool writable() const override { return m_writable; }
    bool concurrentReads() const override { return true; } // pread

    Error checkPath() const override
    {
        if (!m_writable)
            return {}; // nothing is ever written through a read-only file
        struct stat info {};
        if (::stat(m_path.c_str(), &info) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return Error(ErrorCode::Conflict, "the file was deleted or moved away by another program");
            return Error::FromErrno(errno, "stat " + m_path);
        }
        if (info.st_dev != m_device || info.st_ino != m_inode)
            return Error(ErrorCode::Conflict, "another file was put in its place");
        return {};
    }

    Error checkLength() const override
    {
        if (!m_writable)
            return {};
        struct stat info {};
        if (::fstat(m_fd, &info) != 0)
            return Error::FromErrno(errno, "fstat " + m_path);
        if (uint64_t(info.st_size) != m_size)
            return Error(ErrorCode::Conflict, "another program wrote to the file (its length is " +
                                                  std::to_string(info.st_size) + " bytes, not " +
                                                  std::to_string(m_size) + ")");
        return {};
    }

    void setPath(const std::string& path) override { m_path = path; }

private:
    RegularFile m_file;   // the read-only form keeps its descriptor here
    int m_fd = -1;        // descriptor in use
    bool m_writable;      // opened for writing
    uint64_t m_size;      // current length
    std::string m_path;   // where the file was opened or moved to (writable form)
    dev_t m_device = 0;   // identity of the file opened (writable form)
    ino_t m_inode = 0;
};

Error Lock(int fd, bool exclusive)
{
    while (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return Error(ErrorCode::AccessDenied, "file is in use by another program");
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL)
            return {}; // a file system without locks (some network shares): the lock is advisory
        return Error::FromErrno(errno, "flock");
    }
    return {};
}

} // namespace

Error OpenPosixFileIo(const std::string& path, bool writable, std::unique_ptr<FileIo>& out)
{
    if (!writable) {
        RegularFile file;
        if (Error error = file.open(path))
            return error;
        if (Error error = Lock(file.descriptor(), false))
            return error;
        out = std::make_unique<PosixFileIo>(std::move(file));
        return {};
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Error::FromErrno(errno, "open " + path);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int saved = errno;
        ::close(fd);
        return Error::FromErrno(saved, "fstat " + path);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Error(ErrorCode::Unsupported, path + " is not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (Error error = Lock(fd, true)) {
        ::close(fd);
        return error;
    }
    out = std::make_unique<PosixFileIo>(fd, true, uint64_t(info.st_size), path, info);
    return {};
}

Error CreatePosixFileIo(const std::string& path, std::unique_ptr<FileIo>& out)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return Error::FromErrno(errno, "create " + path);
    if (Error error = Lock(fd, true)) {
        ::close(fd);
        return error;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int saved = errno;
        ::close(fd);
        return Error::FromErrno(saved, "fstat " + path);
    }
    out = std::make_unique<PosixFileIo>(fd, true, 0, path, info);
    return {};
}

} // namespace orbica::storage
