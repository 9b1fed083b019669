// The "orbica:" URL that names a stream of a library, parsed the same way by
// the protocol handler, the report's HTML save and the RTF picture embedding.
//
//   orbica://pointer=|<token>|stream=|<name>|
//
// After the scheme, a ":" and optionally "//" come tokens "key|value|" in
// any order, keys "pointer=", "libfile=", "stream="; a value runs to the next
// "|" and may be empty. A repeated key keeps its first value. Parsing stops
// at the first text that is no key; the URL is accepted only when the text
// after the scheme holds a "/" somewhere. The URL is %-decoded first.
//
// "pointer=" carries the opaque token under which the program registered its
// open library (see RunningObjectTable), never an address.
#pragma once

#include "platform/com/ComResult.h"

#include <optional>
#include <string>

namespace orbica::coverlink {

struct LibraryUrl {
    std::optional<std::string> pointer; // library token
    std::optional<std::string> libfile; // a library file path (parsed, never served)
    std::optional<std::string> stream;  // stream name under the library's root
};

// Parses url into *out. Values parsed before a failure stay in *out.
// S_OK, or INET_E_INVALID_URL.
com::HRESULT ParseLibraryUrl(const std::string& url, LibraryUrl* out);

// %XX sequences decoded; a "%" not followed by two hex digits stays as it is.
std::string PercentDecode(const std::string& text);

// The URL the program writes for a stream of the open library, in the form
// web views pass on unchanged: "orbica:%2F%2Fpointer=|<token>|stream=|<name>|".
std::string MakeLibraryUrl(const std::string& token, const std::string& streamName);

// True for the streams the protocol serves: an entry's cover picture ("img...").
bool IsPictureStreamName(const std::string& streamName);

} // namespace orbica::coverlink
