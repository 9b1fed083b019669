#include "platform/text/Composition.h"

#include "platform/text/Utf8.h"

#include <utf8proc.h>

#include <cstdlib>

namespace orbica::text {

std::string ComposeCanonical(std::string_view text)
{
    if (IsAscii(text))
        return std::string(text);
    const std::string valid = SanitizeUtf8(text);
    utf8proc_uint8_t* composed = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(valid.data()),
                     static_cast<utf8proc_ssize_t>(valid.size()), &composed, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length < 0 || !composed) {
        std::free(composed);
        return valid; // out of memory only: the text as it stands
    }
    std::string out(reinterpret_cast<const char*>(composed), static_cast<size_t>(length));
    std::free(composed);
    return out;
}

} // namespace orbica::text
