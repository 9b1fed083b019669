// Process-wide settings of libOrbicaMedia: the code page of 8-bit texts found
// in files, and the hook that receives the library's one user message.
//
// Both are meant to be set once at start-up, before readers run on worker
// threads; reading them is safe from any thread at any time.
#pragma once

#include "OrbicaMedia/MediaExport.h"

#include <string>

namespace orbica::media {

// The default code page of 8-bit texts (ID3v1 and ID3v2 Latin-1 frames,
// Lyrics3, RTF and PDF texts, ASF codec information).
inline constexpr const char* DEFAULT_ANSI_CODE_PAGE = "windows-1252";

// Sets the iconv name of the code page 8-bit texts are converted from. An
// empty or unknown name falls back to DEFAULT_ANSI_CODE_PAGE at conversion.
ORBICA_MEDIA_EXPORT void SetAnsiCodePage(const std::string& iconvName);
ORBICA_MEDIA_EXPORT std::string AnsiCodePage();

// Receives a message that the library would show to the user in a modal box
// (today only the out-of-memory message). Called on the reader's thread; the
// hook decides whether and how to show it. Without a hook the message is
// dropped. Pass nullptr to remove the hook.
using ErrorHook = void (*)(const char* caption, const char* message);
ORBICA_MEDIA_EXPORT void SetErrorHook(ErrorHook hook);

// Caption and text of the out-of-memory message.
inline constexpr const char* ERROR_CAPTION = "Error";
inline constexpr const char* OUT_OF_MEMORY_TEXT = "Not enough storage is available to complete this operation.";

} // namespace orbica::media
