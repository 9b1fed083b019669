// Text helpers of CExtract: code-page conversion of archive names and the
// pattern splitter.
#include "OrbicaDecomp/CExtract.h"

#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"

std::string CExtract::ConvertA2W(std::string_view bytes)
{
    // Archivers on Linux store UTF-8 without saying so; keep it.
    if (orbica::text::IsValidUtf8(bytes))
        return std::string(bytes);
    return orbica::text::ToUtf8(bytes, orbica::text::ANSI_CODE_PAGE);
}

std::string CExtract::ConvertW2A(std::string_view utf8)
{
    std::string out;
    if (orbica::text::ConvertFromUtf8(orbica::text::SanitizeUtf8(utf8),
                                      orbica::text::CodePageEncodingName(orbica::text::ANSI_CODE_PAGE), out, true))
        return std::string();
    return out;
}
