// Fuzz harness of the pattern layer: the input is a pattern, a zero byte and
// a text. The pattern is parsed both ways of case and as a list of masks;
// whatever parses is matched against the text and the groups it reports must
// lie inside the text.
#include "platform/regexp/RegExp.h"
#include "platform/regexp/WildcardMask.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace orbica;

namespace {

void CheckMatch(const RegExp& re, std::string_view text)
{
    RegExpMatch match;
    if (!re.Match(text, &match))
        return;
    if (match.groupCount() != re.groupCount())
        std::abort();
    for (size_t i = 0; i < match.groupCount(); ++i) {
        const RegExpMatch::Span& span = match.group(i);
        if (span.matched && (span.offset > text.size() || span.length > text.size() - span.offset))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view pattern = input.substr(0, split);
    const std::string_view text = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    for (bool caseSensitive : {true, false}) {
        RegExp re;
        if (re.Parse(pattern, caseSensitive).ok())
            CheckMatch(re, text);
        else if (re.isValid() || re.Match(text))
            std::abort();
    }
    RegExp masks;
    if (CompileMasks(SplitMaskList(pattern), masks))
        CheckMatch(masks, text);
    return 0;
}
