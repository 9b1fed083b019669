// Opens a property-set stream of a compound document's storage and parses it.
#pragma once

#include "platform/core/Error.h"
#include "platform/propset/PropertySetStream.h"
#include "platform/storage/Storage.h"

#include <string>

namespace orbica::propset {

// Stream names of the two summary sets ("\005" is the byte 5).
inline constexpr const char* SUMMARY_INFORMATION_STREAM = "\005SummaryInformation";
inline constexpr const char* DOCUMENT_SUMMARY_INFORMATION_STREAM = "\005DocumentSummaryInformation";

class PropertySetReader {
public:
    static constexpr uint64_t MAX_STREAM_BYTES = 4u << 20; // property sets are small

    // Reads and parses the named stream of storage. NotFound when the
    // storage has no such stream; OutOfMemory when it exceeds MAX_STREAM_BYTES.
    static Error Read(const storage::Storage& storage, const std::string& streamName, PropertySetStream& out);

    // Opens the compound file at path read-only and reads the named stream
    // of its root storage.
    static Error ReadFile(const std::string& path, const std::string& streamName, PropertySetStream& out);
};

} // namespace orbica::propset
