#include "catalogue/StorageHelpers.h"

#include "catalogue/FileHelpers.h"
#include "catalogue/HResult.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/core/RegularFile.h"
#include "platform/xml/XmlDocument.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace orbica;
using namespace orbica::storage;

namespace {

constexpr size_t COPY_CHUNK = size_t(1) << 20;

void ShowStorageError(const Error& error)
{
    std::string text;
    FormatHResult(hresult::FromError(error), text);
    text += error.describe();
    ShowErrorMessage(text, STORAGE_MESSAGE_CAPTION);
}

// Writes a file through a temporary name beside it, so that a failure
// leaves the old file as it was.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& path) : m_path(path)
    {
        static std::atomic<unsigned> counter{0};
        m_temporary = path + ".~part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_done)
            ::unlink(m_temporary.c_str());
    }
    Error create()
    {
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        return m_fd < 0 ? Error::FromErrno(errno, "create " + m_path) : Error();
    }
    bool write(const void* data, size_t count)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        while (count > 0) {
            const ssize_t put = ::write(m_fd, bytes, count);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            bytes += put;
            count -= size_t(put);
        }
        return true;
    }
    bool finish()
    {
        if (::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
            m_fd = -1;
            return false;
        }
        m_fd = -1;
        if (::rename(m_temporary.c_str(), m_path.c_str()) != 0)
            return false;
        m_done = true;
        // The new file is in place; a failed folder sync only makes the
        // rename less certain to survive a power cut.
        (void)AtomicFileWriter::SyncParentFolder(m_path);
        return true;
    }

private:
    std::string m_path;      // the file to write
    std::string m_temporary; // where it is written first
    int m_fd = -1;
    bool m_done = false;     // renamed into place
};

} // namespace

bool CreateStorageFile(const std::string& path, std::unique_ptr<CompoundFile>* out)
{
    Error error;
    std::unique_ptr<CompoundFile> file = CompoundFile::Create(path, &error);
    if (!file) {
        ShowStorageError(error);
        return false;
    }
    if (out)
        *out = std::move(file);
    return true;
}

bool OpenStorageFile(const std::string& path, std::unique_ptr<CompoundFile>* out, bool* readOnly, bool showErrors)
{
    bool openReadOnly = true;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        openReadOnly = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
    if (readOnly)
        *readOnly = openReadOnly;
    Error error;
    std::unique_ptr<CompoundFile> file =
        CompoundFile::Open(path, openReadOnly ? OpenMode::ReadOnly : OpenMode::ReadWrite, &error);
    if (!file) {
        if (showErrors)
            ShowStorageError(error);
        return false;
    }
    if (out)
        *out = std::move(file);
    return true;
}

bool CreateStorageStream(const std::string& name, Storage* storage, std::unique_ptr<StorageStream>* out)
{
    if (!storage)
        return false;
    Error error;
    std::unique_ptr<StorageStream> stream = storage->createStream(name, &error);
    if (!stream) {
        ShowStorageError(error);
        return false;
    }
    if (out)
        *out = std::move(stream);
    return true;
}

bool OpenStorageStream(const std::string& name, Storage* storage, std::unique_ptr<StorageStream>* out, bool readOnly)
{
    if (!storage)
        return false;
    Error error;
    std::unique_ptr<StorageStream> stream =
        storage->openStream(name, readOnly ? OpenMode::ReadOnly : OpenMode::ReadWrite, &error);
    if (!stream) {
        if (error.code != ErrorCode::NotFound)
            ShowStorageError(error);
        return false;
    }
    if (out)
        *out = std::move(stream);
    return true;
}

bool WriteXmlToStorageStream(const pugi::xml_node& document, const std::string& name, CompoundFile* file)
{
    if (name.empty() || !file)
        return false;
    // The document is written out before the stream is replaced: a document
    // that cannot be saved must not leave an emptied stream for the next
    // commit to store.
    std::string bytes;
    if (Error saveError = xml::SaveXml(document, bytes)) {
        ShowStorageError(saveError);
        return false;
    }
    Storage root = file->root();
    std::unique_ptr<StorageStream> stream;
    if (!CreateStorageStream(name, &root, &stream))
        return false;
    Error writeError = stream->write(bytes);
    stream.reset();
    if (writeError) {
        ShowStorageError(writeError);
        return false;
    }
    return true;
}

bool SaveXmlToStorageStream(const pugi::xml_node& document, const std::string& name, CompoundFile* file)
{
    if (!WriteXmlToStorageStream(document, name, file))
        return false;
    if (Error commitError = file->commit()) {
        ShowStorageError(commitError);
        return false;
    }
    return true;
}

bool StorageHasElement(Storage* storage, const std::string& name)
{
    if (!storage)
        return false;
    std::vector<ElementInfo> elements;
    if (storage->list(elements))
        return false;
    for (const ElementInfo& element : elements) {
        if (element.name == name)
            return true;
    }
    return false;
}

bool CopyFileToStream(const std::string& path, ByteStream* out)
{
    if (!out)
        return false;
    RegularFile file;
    if (file.open(path))
        return false;
    std::vector<uint8_t> buffer(COPY_CHUNK);
    uint64_t offset = 0;
    for (;;) {
        const int64_t got = file.readAt(offset, buffer.data(), buffer.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (out->write(buffer.data(), size_t(got)))
            return false;
        offset += uint64_t(got);
    }
    return offset > 0;
}

bool CopyStreamToFile(ByteStream* in, const std::string& path)
{
    if (!in)
        return false;
    uint64_t size = 0;
    if (in->seek(0, SeekOrigin::End, &size))
        return false; // a stream whose end cannot be found is not copied as if empty
    if (in->seek(0, SeekOrigin::Begin))
        return false;
    TemporaryFile file(path);
    if (Error error = file.create()) {
        ShowErrorMessage(error.describe(), STORAGE_MESSAGE_CAPTION);
        return false;
    }
    std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(COPY_CHUNK, std::max<uint64_t>(size, 1))));
    uint64_t written = 0;
    while (written < size) {
        size_t done = 0;
        if (in->read(buffer.data(), size_t(std::min<uint64_t>(buffer.size(), size - written)), &done) || done == 0)
            break;
        if (!file.write(buffer.data(), done))
            return false;
        written += done;
    }
    if (written != size)
        return false;
    return file.finish();
}

bool SaveResourceToFile(std::string_view name, std::string_view type, const std::string& path,
                        const std::string& folder)
{
    std::string bytes;
    if (!LoadResourceToStream(name, type, bytes, folder) || bytes.empty())
        return false;
    return AtomicFileWriter::WriteFile(path, bytes).ok();
}
