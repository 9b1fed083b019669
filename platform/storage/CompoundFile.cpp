#include "platform/storage/CompoundFile.h"

#include "platform/core/AtomicFileWriter.h"
#include "platform/core/RegularFile.h"
#include "platform/storage/CompoundFileState.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace orbica::storage {

namespace {

template <typename T> T Failed(Error* out, Error error)
{
    if (out)
        *out = std::move(error);
    return T();
}

std::string TemporaryNameBeside(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    return path + ".~new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

} // namespace

CompoundFile::CompoundFile(std::shared_ptr<detail::CompoundFileState> state) : m_state(std::move(state)) {}

CompoundFile::~CompoundFile() { close(); }

std::unique_ptr<CompoundFile> CompoundFile::Create(const std::string& path, Error* error, int version)
{
    std::unique_ptr<CompoundFile> file = CreateBeside(path, error, version);
    if (!file)
        return nullptr;
    if (Error publishError = file->publish())
        return Failed<std::unique_ptr<CompoundFile>>(error, publishError); // closing removes the new file
    return file;
}

std::unique_ptr<CompoundFile> CompoundFile::CreateBeside(const std::string& path, Error* error, int version)
{
    const std::string temporary = TemporaryNameBeside(path);
    std::unique_ptr<FileIo> io;
    if (Error createError = CreatePosixFileIo(temporary, io))
        return Failed<std::unique_ptr<CompoundFile>>(error, createError);
    std::shared_ptr<detail::CompoundFileState> state;
    if (Error initError = detail::CompoundFileState::Initialise(std::move(io), version, state)) {
        ::unlink(temporary.c_str());
        return Failed<std::unique_ptr<CompoundFile>>(error, initError);
    }
    std::unique_ptr<CompoundFile> file(new CompoundFile(std::move(state)));
    file->m_temporaryPath = temporary;
    file->m_finalPath = path;
    return file;
}

Error CompoundFile::publish()
{
    if (m_temporaryPath.empty())
        return Error(ErrorCode::InvalidArgument, "the compound file has its name already");
    std::lock_guard<std::mutex> lock(m_state->mutex());
    if (Error error = m_state->usable())
        return error;
    // An existing file is replaced only when no other open holds it; the new
    // file is complete on disk before it takes the old one's name.
    const std::string& path = m_finalPath;
    std::unique_ptr<FileIo> existing;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return Error(ErrorCode::Unsupported, path + " is not a regular file");
        if (Error openError = OpenPosixFileIo(path, true, existing))
            return openError;
    }
    if (::rename(m_temporaryPath.c_str(), path.c_str()) != 0)
        return Error::FromErrno(errno, "rename to " + path);
    m_temporaryPath.clear();
    m_state->renamed(path);
    return AtomicFileWriter::SyncParentFolder(path);
}

std::unique_ptr<CompoundFile> CompoundFile::Open(const std::string& path, OpenMode mode, Error* error)
{
    std::unique_ptr<FileIo> io;
    if (Error openError = OpenPosixFileIo(path, mode == OpenMode::ReadWrite, io))
        return Failed<std::unique_ptr<CompoundFile>>(error, openError);
    return OpenOn(std::move(io), mode, error);
}

std::unique_ptr<CompoundFile> CompoundFile::CreateOn(std::unique_ptr<FileIo> io, Error* error, int version)
{
    std::shared_ptr<detail::CompoundFileState> state;
    if (Error initError = detail::CompoundFileState::Initialise(std::move(io), version, state))
        return Failed<std::unique_ptr<CompoundFile>>(error, initError);
    return std::unique_ptr<CompoundFile>(new CompoundFile(std::move(state)));
}

std::unique_ptr<CompoundFile> CompoundFile::OpenOn(std::unique_ptr<FileIo> io, OpenMode mode, Error* error)
{
    std::shared_ptr<detail::CompoundFileState> state;
    if (Error loadError = detail::CompoundFileState::Load(std::move(io), mode == OpenMode::ReadWrite, state))
        return Failed<std::unique_ptr<CompoundFile>>(error, loadError);
    return std::unique_ptr<CompoundFile>(new CompoundFile(std::move(state)));
}

bool CompoundFile::HasSignature(const std::string& path)
{
    RegularFile file;
    if (file.open(path))
        return false;
    uint8_t start[sizeof(detail::SIGNATURE)] = {};
    return file.readAt(0, start, sizeof(start)) == int64_t(sizeof(start)) &&
           std::equal(start, start + sizeof(start), detail::SIGNATURE);
}

Storage CompoundFile::root() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex());
    return Storage(m_state, 0, m_state->entry(0).generation);
}

bool CompoundFile::readOnly() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex());
    return m_state->readOnly();
}

int CompoundFile::version() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex());
    return m_state->version();
}

Error CompoundFile::commit()
{
    std::lock_guard<std::mutex> lock(m_state->mutex());
    return m_state->commit();
}

void CompoundFile::close()
{
    if (!m_state)
        return;
    std::lock_guard<std::mutex> lock(m_state->mutex());
    m_state->close();
    if (!m_temporaryPath.empty()) { // never published: it was never meant to be seen
        ::unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
}

} // namespace orbica::storage
