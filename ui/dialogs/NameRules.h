// What a new name of a category or an entry must be: not empty after its
// blanks at both ends are trimmed, not the name it replaces, short enough for
// the import's name buffer, and free of characters that a library document
// cannot hold or that would break a line in the tree (control characters,
// unpaired surrogates, U+FFFE and U+FFFF).
#pragma once

#include <QString>

namespace orbica::shell {

// Longest accepted name, in UTF-16 units (the rename buffer holds 80 with
// its terminator).
inline constexpr int MAX_NEW_NAME_LENGTH = 79;

enum class NameVerdict { Accepted, Empty, Unchanged, TooLong, ForbiddenCharacter };

// Checks typed (trimmed first) against the current name (trimmed too; an
// exact, case-sensitive comparison). *trimmed receives the trimmed text.
NameVerdict CheckNewName(const QString& currentName, const QString& typed, QString* trimmed = nullptr);

// The message shown for a refused name; empty for Accepted.
QString NameVerdictMessage(NameVerdict verdict);

} // namespace orbica::shell
