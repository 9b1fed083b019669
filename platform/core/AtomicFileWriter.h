// Writes a file so that readers see either the old or the new content, never
// a part: the bytes go to a temporary file beside the target, which is
// fsynced, renamed over the target, and the folder fsynced after.
#pragma once

#include "platform/core/Error.h"

#include <string>
#include <string_view>

namespace orbica {

class AtomicFileWriter {
public:
    // Writes bytes to path atomically; the old file stays when anything fails.
    static Error WriteFile(const std::string& path, std::string_view bytes);

    // Fsyncs the folder that holds path (after a create or rename in it).
    static Error SyncParentFolder(const std::string& path);
};

} // namespace orbica
