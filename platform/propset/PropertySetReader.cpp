#include "platform/propset/PropertySetReader.h"

#include "platform/storage/CompoundFile.h"
#include "platform/storage/StorageStream.h"

namespace orbica::propset {

Error PropertySetReader::Read(const storage::Storage& storage, const std::string& streamName, PropertySetStream& out)
{
    Error error;
    std::unique_ptr<storage::StorageStream> stream = storage.openStream(streamName, storage::OpenMode::ReadOnly, &error);
    if (!stream)
        return error ? error : Error(ErrorCode::NotFound, "no property-set stream " + streamName.substr(1));
    std::string bytes;
    if (Error readError = stream->readToEnd(bytes, MAX_STREAM_BYTES))
        return readError;
    return out.parse(bytes);
}

Error PropertySetReader::ReadFile(const std::string& path, const std::string& streamName, PropertySetStream& out)
{
    Error error;
    std::unique_ptr<storage::CompoundFile> file = storage::CompoundFile::Open(path, storage::OpenMode::ReadOnly, &error);
    if (!file)
        return error ? error : Error(ErrorCode::NotThisFormat, "not a compound file");
    return Read(file->root(), streamName, out);
}

} // namespace orbica::propset
