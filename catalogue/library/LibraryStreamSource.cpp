#include "catalogue/library/LibraryStreamSource.h"

#include "platform/storage/StorageStream.h"

#include <mutex>

namespace orbica::library {

Error LibraryStreamSource::ReadStream(const std::string& name, std::vector<uint8_t>& out, uint64_t maxBytes)
{
    std::lock_guard guard(m_lock);
    out.clear();
    storage::Storage root = m_library.GetStorage();
    if (!root.isValid())
        return Error(ErrorCode::NotFound, "no library is open");
    Error error;
    std::unique_ptr<storage::StorageStream> stream = root.openStream(name, storage::OpenMode::ReadOnly, &error);
    if (!stream)
        return error;
    std::string bytes;
    if (Error readError = stream->readToEnd(bytes, maxBytes))
        return readError;
    out.assign(bytes.begin(), bytes.end());
    return {};
}

} // namespace orbica::library
