/*
 * Holds one text source for the whole process and falls back to the caller's default when it is
 * unset or returns an empty string.
 */
#include "ui/InterfaceText.h"

namespace orbica::shell {

namespace {
InterfaceTextSource& Source()
{
    // Built on first use, so callers do not depend on the order of static initialisation.
    static InterfaceTextSource source;
    return source;
}
} // namespace

void SetInterfaceTextSource(InterfaceTextSource source) { Source() = std::move(source); }

QString InterfaceText(int stringId, const char* englishDefault)
{
    if (Source()) {
        std::string text = Source()(stringId);
        if (!text.empty())
            return QString::fromStdString(text);
    }
    return QString::fromUtf8(englishDefault);
}

} // namespace orbica::shell
