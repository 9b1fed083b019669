// The transfer windows' texts from the interface language, with the English
// text where the language has none.
#pragma once

#include "catalogue/transfer/LibraryTransferJob.h"

#include <QString>

namespace orbica::shell {
class LanguageResources;
}

namespace orbica::transfer_ui {

// String id of the language, or fallback when it has none (or no language).
QString TransferText(const shell::LanguageResources* language, int id, const char* fallback);

// The worker's texts in the interface language.
transfer::TransferTexts WorkerTexts(const shell::LanguageResources* language);

} // namespace orbica::transfer_ui
