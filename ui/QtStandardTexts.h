// Qt's own texts (the standard buttons of dialogs and message boxes, the
// file dialogs, the edit menu of text fields) in the interface language.
// They come from Qt's translations as the system installs them (Debian:
// qt6-translations-l10n); English is Qt's built-in.
#pragma once

#include <string>

namespace orbica::shell {

// Replaces the Qt texts installed before with those of languageCode
// ("en": none). False when the system has no Qt texts for that language:
// Qt then speaks English, as before.
bool InstallQtStandardTexts(const std::string& languageCode);

} // namespace orbica::shell
