// Fuzz harness of the text layer. Beyond "no crash" it checks the promises
// callers build on: every UTF-8 result is valid UTF-8, cleaned XML text is
// clean, and valid UTF-8 survives the trip through UTF-16.
#include "fuzz/common/Require.h"
#include "platform/text/CaseFold.h"
#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"
#include "platform/text/XmlText.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace orbica::text;

using orbica::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string sanitized = SanitizeUtf8(bytes);
    Require(IsValidUtf8(sanitized));
    Require(IsValidUtf8(bytes) == (sanitized == bytes));
    Require(Utf16ToUtf8(Utf8ToUtf16(sanitized)) == sanitized);
    Require(CountCodePoints(bytes) == Utf8ToCodePoints(bytes).size());

    for (ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
        Require(IsValidUtf8(Utf16BytesToUtf8(bytes, order)));
        Require(IsValidUtf8(Utf16BytesToUtf8(bytes, order, true)));
    }
    for (const char* encoding : {"CP1252", "CP437", "SHIFT_JIS", "GB18030", "UTF-16LE", "ISO-2022-JP"})
        Require(IsValidUtf8(ToUtf8(bytes, encoding)));
    std::string strict;
    if (ConvertToUtf8(bytes, "CP932", strict).ok())
        Require(IsValidUtf8(strict));
    std::string back;
    (void)ConvertFromUtf8(sanitized, "CP1252", back, true);

    Require(IsXmlClean(ReplaceXmlForbidden(bytes)));
    Require(IsXmlClean(RemoveXmlForbidden(bytes)));
    Require(IsValidUtf8(FoldCase(bytes)));
    Require(EqualsNoCase(sanitized, sanitized));
    Require(IsValidUtf8(ToLower(bytes)) && IsValidUtf8(ToUpper(bytes)));
    return 0;
}
