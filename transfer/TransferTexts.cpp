/*
 * Looks up the transfer texts by number in the interface language, either one at a time with a
 * fallback from the caller or as the full set a job carries to its worker.
 */
#include "transfer/TransferTexts.h"

#include "ui/LanguageResources.h"

namespace orbica::transfer_ui {

QString TransferText(const shell::LanguageResources* language, int id, const char* fallback)
{
    std::string text = language ? language->String(id) : std::string();
    return QString::fromStdString(text.empty() ? std::string(fallback) : text);
}

// Starts from the defaults of TransferTexts and overwrites only what the language supplies. For
// the single entry, "%d entry" becomes "1 entry"; a text without "%d" is ignored and the default
// stays.
transfer::TransferTexts WorkerTexts(const shell::LanguageResources* language)
{
    transfer::TransferTexts texts;
    auto take = [language](int id, std::string* target) {
        std::string text = language ? language->String(id) : std::string();
        if (!text.empty())
            *target = text;
    };
    take(666, &texts.libraryName);
    take(700, &texts.createdOn);
    take(701, &texts.streamCopyFailed);
    take(702, &texts.treeChangeFailed);
    take(713, &texts.entriesWord);
    // The counted noun of one entry ("%d entry") with its count.
    if (std::string one = language ? language->String(606) : std::string(); one.find("%d") != std::string::npos)
        texts.oneEntry = one.replace(one.find("%d"), 2, "1");
    take(714, &texts.volumeWord);
    take(572, &texts.sameFile);
    take(800, &texts.exportedLibrary);
    take(802, &texts.importedLibrary);
    return texts;
}

} // namespace orbica::transfer_ui
