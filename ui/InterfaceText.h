// The interface texts that dialogs below the application need: the numbered
// strings of the current language, handed in by the application once its
// language is loaded. Before that (and in tests without a language) the
// English default given at the call is used, so no label is ever empty.
#pragma once

#include <QString>

#include <functional>
#include <string>

namespace orbica::shell {

using InterfaceTextSource = std::function<std::string(int stringId)>;

// Installs (or, with an empty function, removes) the source of the texts.
void SetInterfaceTextSource(InterfaceTextSource source);

// The text of stringId, or englishDefault when the source has none.
QString InterfaceText(int stringId, const char* englishDefault);

} // namespace orbica::shell
