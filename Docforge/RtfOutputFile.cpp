/*
 * Collects document text in a buffer and writes it through a POSIX descriptor to a temporary file.
 * Create comes first, then the Write calls, then Commit or Abandon; the open descriptor marks a
 * running document. Write returns nothing, so its errors show up in failure() or in Commit's
 * result.
 */
#include "Docforge/RtfOutputFile.h"

#include "platform/core/AtomicFileWriter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbica::docforge {

namespace {
constexpr size_t FLUSH_BYTES = 64 * 1024;
}

RtfOutputFile::~RtfOutputFile() { Abandon(); }

void RtfOutputFile::Fail(const std::string& what, int error)
{
    if (!m_failure)
        m_failure = Error(ErrorCode::IoError, what + ": " + std::strerror(error));
}

Error RtfOutputFile::Create(const std::string& path)
{
    Abandon();
    m_failure = {};
    m_target = path;
    // mkstemp replaces the six X's in place, so pattern then holds the real name; the shared
    // folder matters because rename() cannot cross file systems.
    std::string pattern = path + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        Fail(path, errno);
        return m_failure;
    }
    ::fchmod(fd, 0644);
    m_fd = fd;
    m_temporary = pattern;
    return {};
}

bool RtfOutputFile::Flush()
{
    size_t done = 0;
    while (done < m_buffer.size()) {
        const ssize_t written = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        // A zero return sets no errno, so it is reported as a full disk.
        if (written <= 0) {
            Fail(m_target, written < 0 ? errno : ENOSPC);
            m_buffer.clear();
            return false;
        }
        done += static_cast<size_t>(written);
    }
    m_buffer.clear();
    return true;
}

void RtfOutputFile::Write(std::string_view text)
{
    if (m_fd < 0 || m_failure)
        return;
    m_buffer.append(text);
    if (m_buffer.size() >= FLUSH_BYTES)
        Flush();
}

Error RtfOutputFile::Commit()
{
    if (m_fd < 0)
        return m_failure ? m_failure : Error(ErrorCode::InvalidArgument, "no document is open");
    if (!m_failure && Flush() && ::fsync(m_fd) != 0)
        Fail(m_target, errno);
    // Runs after a failure too, so the descriptor is released either way.
    if (::close(m_fd) != 0)
        Fail(m_target, errno);
    m_fd = -1;
    // Comes after fsync, so the target's name is never given to data not yet synced.
    if (!m_failure && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        Fail(m_target, errno);
    if (m_failure) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
        return m_failure;
    }
    m_temporary.clear();
    AtomicFileWriter::SyncParentFolder(m_target);
    return {};
}

void RtfOutputFile::Abandon()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_buffer.clear();
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

} // namespace orbica::docforge
