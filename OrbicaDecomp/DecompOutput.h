// Where the library's few console messages go ("unstore not supported ...",
// the dump of a failed node creation). Nothing is printed unless the caller
// sets a hook; the hook is process-wide and may be called from any thread
// that lists an archive, so it must be thread-safe itself.
#pragma once

#include <string_view>

namespace ARCHIVE {

using DecompOutputHook = void (*)(std::string_view text, void* context);

// Sets the hook (nullptr: messages are dropped). Thread-safe.
void SetDecompOutputHook(DecompOutputHook hook, void* context);

// Hands text to the hook, if one is set.
void DecompOutput(std::string_view text);

} // namespace ARCHIVE
