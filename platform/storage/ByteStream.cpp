#include "platform/storage/ByteStream.h"

namespace orbica::storage {

Error ByteStream::readExactly(void* buffer, size_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        size_t done = 0;
        if (Error error = read(out, count, &done))
            return error;
        if (done == 0)
            return Error(ErrorCode::Truncated, "stream ends early", int64_t(tell()));
        out += done;
        count -= done;
    }
    return {};
}

Error ByteStream::readToEnd(std::string& out, uint64_t maxBytes)
{
    out.clear();
    const uint64_t position = tell();
    const uint64_t length = size();
    if (position >= length)
        return {};
    if (length - position > maxBytes)
        return Error(ErrorCode::OutOfMemory, "stream holds " + std::to_string(length - position) +
                                                 " bytes, more than the " + std::to_string(maxBytes) + " allowed");
    out.resize(size_t(length - position));
    size_t done = 0;
    Error error = read(out.data(), out.size(), &done);
    out.resize(done);
    return error;
}

} // namespace orbica::storage
