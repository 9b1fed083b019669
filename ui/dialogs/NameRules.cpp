/*
 * Judges a typed name and turns the verdict into a message. CheckNewName trims the text, then
 * stops at the first rule it breaks, so the order of its tests decides which message
 * NameVerdictMessage gives.
 */
#include "ui/dialogs/NameRules.h"

#include "ui/InterfaceText.h"

namespace orbica::shell {

namespace {

bool IsForbidden(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t unit = c.unicode();
        if (unit < 0x20 || unit == 0x7F || unit == 0xFFFE || unit == 0xFFFF)
            return true;
        if (c.isHighSurrogate()) {
            if (i + 1 == text.size() || !text[i + 1].isLowSurrogate())
                return true;
            // Skips the low half of a valid pair, which would otherwise be refused as unpaired on
            // the next turn.
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

} // namespace

NameVerdict CheckNewName(const QString& currentName, const QString& typed, QString* trimmed)
{
    const QString name = typed.trimmed();
    // Filled in for every verdict, so the caller has the trimmed text even after a refusal.
    if (trimmed)
        *trimmed = name;
    if (name.isEmpty())
        return NameVerdict::Empty;
    if (name == currentName.trimmed())
        return NameVerdict::Unchanged;
    if (IsForbidden(name))
        return NameVerdict::ForbiddenCharacter;
    // Counts UTF-16 units: a character outside the basic plane takes two, so 40 of them make 80
    // and are refused.
    if (name.size() > MAX_NEW_NAME_LENGTH)
        return NameVerdict::TooLong;
    return NameVerdict::Accepted;
}

QString NameVerdictMessage(NameVerdict verdict)
{
    switch (verdict) {
    case NameVerdict::Accepted: return {};
    case NameVerdict::Empty: return InterfaceText(514, "Please type a name.");
    case NameVerdict::Unchanged: return InterfaceText(515, "The new name is the same as the old one; type another.");
    case NameVerdict::TooLong:
        return InterfaceText(9154, "The name is longer than %1 characters; type a shorter one.").arg(MAX_NEW_NAME_LENGTH);
    case NameVerdict::ForbiddenCharacter:
        return InterfaceText(9155, "The name may not hold tabs, line breaks or other control characters.");
    }
    return {};
}

} // namespace orbica::shell
