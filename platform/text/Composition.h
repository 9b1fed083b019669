// Canonical composition (Unicode NFC) of UTF-8 text, through utf8proc.
//
// The same name may reach us composed ("é", U+00E9, as Linux and Windows
// write it) or decomposed ("e" + U+0301, as macOS file systems store it);
// comparisons that should not tell the two apart compare composed forms.
#pragma once

#include <string>
#include <string_view>

namespace orbica::text {

// text in NFC; ill-formed input is sanitised first (U+FFFD). ASCII is
// returned as it is.
std::string ComposeCanonical(std::string_view text);

} // namespace orbica::text
