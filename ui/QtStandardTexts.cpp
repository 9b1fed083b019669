#include "ui/QtStandardTexts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace orbica::shell {

namespace {

// Every window hears of the new language (Qt tells them only when a
// translator comes or goes, and Qt may have no texts for it).
void AnnounceLanguageChange()
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(application, &change);
    }
}

} // namespace

bool InstallQtStandardTexts(const std::string& languageCode)
{
    static std::unique_ptr<QTranslator> installed;
    const bool removed = installed != nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (languageCode.empty() || languageCode == "en") {
        if (!removed)
            AnnounceLanguageChange();
        return true;
    }
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + QString::fromStdString(languageCode),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        if (!removed)
            AnnounceLanguageChange();
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

} // namespace orbica::shell
