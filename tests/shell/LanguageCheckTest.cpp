// Every interface text and help page exists in each language we ship: the
// check names what is missing, so a new English string cannot slip through
// untranslated. And a text a language lacks falls back to English.
#include "panes/archive/UIArchiveListView.h"
#include "panes/audio/UIAduioListView.h"
#include "panes/category/UICategoryListView.h"
#include "panes/cover/UICoverView.h"
#include "panes/files/UIDataListView.h"
#include "panes/player/UIPlayerView.h"
#include "panes/properties/UIPropertyView.h"
#include "panes/thumbs/UIThumbnailView.h"
#include "reports/ui/CSearchResultPage.h"
#include "ui/LanguageResources.h"
#include "ui/dialogs/CHelpWindow.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <map>

using namespace orbica::shell;

namespace {

// Compares the language resources in the source tree with the English ones: numbered strings,
// menus, report fields and help pages. The tests collect everything that is missing before they
// fail, so one run lists all the gaps. Tests that work per language run once for each entry of
// TRANSLATIONS through their data functions. The last test leaves the source tree alone and builds
// a tiny resource folder to check the fallback to English at run time.
const QString RESOURCES = QStringLiteral(ORBICA_SOURCE_DIR "/resources");
// A language added here is picked up by all the per-language tests and by the help page check.
const QStringList TRANSLATIONS = {QStringLiteral("fr"), QStringLiteral("it")};

// A table that cannot be opened comes back empty. For a translation this makes each English number
// count as missing; for English the caller has to rule it out.
std::map<int, std::string> StringTable(const QString& code)
{
    QFile file(RESOURCES + QStringLiteral("/lang/") + code + QStringLiteral("/strings.tsv"));
    std::map<int, std::string> table;
    if (file.open(QIODevice::ReadOnly))
        (void)LanguageResources::ParseStringTable(file.readAll().toStdString(), table);
    return table;
}

// Command ids of a menu, pop-ups included.
void CollectIds(const std::vector<MenuItemResource>& items, QList<int>* out)
{
    // Walks depth first in menu order, so two menus give equal lists only when their commands
    // stand in the same order. Items of other kinds add no id, but their children are still
    // visited.
    for (const MenuItemResource& item : items) {
        if (item.kind == MenuItemResource::Kind::Command)
            out->append(item.id);
        CollectIds(item.children, out);
    }
}

} // namespace

class LanguageCheckTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the test once for each row, so a failure names the language it belongs to.
    void everyLanguageHasEveryNumberedString_data()
    {
        QTest::addColumn<QString>("code");
        for (const QString& code : TRANSLATIONS)
            QTest::newRow(qPrintable(code)) << code;
    }
    void everyLanguageHasEveryNumberedString()
    {
        QFETCH(QString, code);
        const std::map<int, std::string> english = StringTable(QStringLiteral("en"));
        const std::map<int, std::string> translated = StringTable(code);
        // With an empty English table the loop would compare nothing and the test would pass.
        QVERIFY(!english.empty());
        QStringList missing;
        // A number is missing when the translation has no such line, or has an empty text where
        // the English one is not empty. Empty in both is accepted, so a string left blank on
        // purpose needs no translation.
        for (const auto& [id, text] : english)
            if (translated.find(id) == translated.end() || (translated.at(id).empty() && !text.empty()))
                missing << QString::number(id);
        QVERIFY2(missing.isEmpty(), qPrintable(code + QStringLiteral(" lacks strings ") + missing.join(QLatin1Char(' '))));
    }

    // A tab without its caption's text shows the bare number.
    void everyPaneCaptionHasAnEnglishText()
    {
        using namespace orbica::panes;
        const std::map<int, std::string> english = StringTable(QStringLiteral("en"));
        // The list is kept by hand, so a new pane has to be added here to be checked.
        const int captions[] = {UIPropertyView::CAPTION_ID,       UIDataListView::CAPTION_ID,
                                UIThumbnailView::CAPTION_ID,      UICategoryListView::CAPTION_ID,
                                UIArchiveListView::CAPTION_ID,    UIAduioListView::CAPTION_ID,
                                UICoverView::CAPTION_ID,          UIPlayerView::CAPTION_ID,
                                orbica::search_ui::CSearchResultPage::CAPTION_ID};
        QStringList missing;
        for (const int id : captions)
            if (english.find(id) == english.end() || english.at(id).empty())
                missing << QString::number(id);
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no text for captions ") + missing.join(QLatin1Char(' '))));
    }

    // A number the code asks for by its text helpers is in the English
    // table (else every language shows the English fallback of the code).
    void everyNumberTheCodeAsksForIsInTheTable()
    {
        const std::map<int, std::string> english = StringTable(QStringLiteral("en"));
        // Finds only numbers written out as the first argument: PaneText(120, ...) yields 120,
        // while a call with a named constant or a variable is not seen. The blanks before the
        // comma may include a line break.
        const QRegularExpression asked(QStringLiteral("\\b(?:PaneText|InterfaceText)\\((\\d+)\\s*,"));
        QStringList missing;
        for (const char* folder : {"ui", "panes", "enrol", "shell", "reports", "transfer"}) {
            // The search goes down into subfolders and covers headers too, since text helpers may
            // be called from inline code.
            QDirIterator files(QStringLiteral(ORBICA_SOURCE_DIR "/") + QLatin1String(folder), {"*.cpp", "*.h"},
                               QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QString source = QString::fromUtf8(file.readAll());
                for (auto match = asked.globalMatch(source); match.hasNext();) {
                    const int id = match.next().captured(1).toInt();
                    if (id != 0 && english.find(id) == english.end()) // 0: a text with no number yet
                        missing << QStringLiteral("%1 (%2)").arg(id).arg(QFileInfo(file.fileName()).fileName());
                }
            }
        }
        // A number used several times in one file gives the same "number (file)" entry each time
        // and is listed once; the same number in two files stays as two entries.
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no English string ") + missing.join(QStringLiteral(", "))));
    }

    // Qt Test finds a data function by the test's name plus "_data", so each test needs its own,
    // even when it only passes on to a shared one.
    void everyLanguageHasTheWholeMenuAndItsInterfaceSettings_data() { everyLanguageHasEveryNumberedString_data(); }
    void everyLanguageHasTheWholeMenuAndItsInterfaceSettings()
    {
        QFETCH(QString, code);
        LanguageResources english, translated;
        QVERIFY(!english.Load(RESOURCES.toStdString(), "en"));
        QVERIFY(!translated.Load(RESOURCES.toStdString(), code.toStdString()));
        QList<int> englishIds, translatedIds;
        CollectIds(english.mainMenu(), &englishIds);
        CollectIds(translated.mainMenu(), &translatedIds);
        // The ids are compared as ordered lists, so a command that is moved or doubled in a
        // translated menu fails as well as one that is left out.
        QCOMPARE(translatedIds, englishIds);
        QVERIFY(QFile::exists(RESOURCES + QStringLiteral("/lang/") + code + QStringLiteral("/UISetting.XML")));
    }

    // The report window's chooser: the same levels and fields, each with a
    // text of its own language.
    void everyLanguageHasTheReportFields_data() { everyLanguageHasEveryNumberedString_data(); }
    void everyLanguageHasTheReportFields()
    {
        QFETCH(QString, code);
        // Returns the field names in document order and adds the display texts to the list it is
        // given. Names must be equal in all languages, while texts must not be.
        const auto fields = [](const QString& language, QStringList* texts) {
            QFile file(QStringLiteral(ORBICA_SOURCE_DIR "/reports/report/stylesheets/") + language +
                       QStringLiteral("/ReportFields.xml"));
            QStringList names;
            // A file that cannot be opened gives no names, which then fails the comparison with
            // the English list.
            if (!file.open(QIODevice::ReadOnly))
                return names;
            QXmlStreamReader reader(&file);
            while (!reader.atEnd()) {
                // readElementText consumes the element up to its end tag, so the loop goes on
                // behind it.
                if (reader.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (reader.name() == QStringLiteral("n"))
                    names << reader.readElementText();
                else if (reader.name() == QStringLiteral("d"))
                    *texts << reader.readElementText();
            }
            // A parse error is returned as the only name, so its wording shows up in the failed
            // comparison.
            return reader.hasError() ? QStringList{reader.errorString()} : names;
        };
        QStringList englishTexts, translatedTexts;
        const QStringList english = fields(QStringLiteral("en"), &englishTexts);
        // Guards the comparison below: two empty lists, or two lists holding the same parse error,
        // would otherwise count as equal.
        QVERIFY(english.size() > 10);
        QCOMPARE(fields(code, &translatedTexts), english);
        QCOMPARE(translatedTexts.size(), englishTexts.size());
        // Qt treats a null and an empty string as equal, so this finds display texts that were
        // left blank.
        QVERIFY(!translatedTexts.contains(QString()));
        // Only the lists as a whole must differ. Single texts may be the same, as some words are
        // spelled alike in two languages; an untranslated copy of the English file is what this
        // catches.
        QVERIFY(translatedTexts != englishTexts);
    }

    void everyHelpTopicHasAPageInEveryLanguage()
    {
        QStringList missing;
        // English is checked too, because it is the fallback for the others.
        for (const QString& code : QStringList{QStringLiteral("en")} + TRANSLATIONS)
            for (const QString& topic : CHelpWindow::Topics() + QStringList{QStringLiteral("unknown")}) {
                // "unknown" stands for a topic outside the list; the page chosen for it has to
                // exist as well.
                const QString page = CHelpWindow::PageOfTopic(topic);
                if (!QFile::exists(RESOURCES + QStringLiteral("/help/") + code + QLatin1Char('/') + page))
                    missing << code + QLatin1Char('/') + page;
            }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing help pages: ") + missing.join(QLatin1Char(' '))));
    }

    // The folder made here has a full "en" and a partial "xx", so each lookup can be traced to one
    // file. The last check uses the code "../help/xx": simply joined to the help folder it would
    // reach the existing xx page, so getting the English page shows that the code was not used as
    // a path.
    void aMissingTextOrPageFallsBackToEnglish()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/lang/en")) && QDir().mkpath(root + QStringLiteral("/lang/xx")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/help/en")) && QDir().mkpath(root + QStringLiteral("/help/xx")));
        // Paths are given relative to the temporary root. A QVERIFY in the lambda leaves only the
        // lambda.
        auto write = [&](const QString& path, const QByteArray& text) {
            QFile file(root + path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        write(QStringLiteral("/lang/en/strings.tsv"), "1\tOne\n2\tTwo\n");
        // String 2 is left out of "xx" on purpose.
        write(QStringLiteral("/lang/xx/strings.tsv"), "1\tUn\n");
        for (const char* code : {"en", "xx"})
            write(QStringLiteral("/lang/%1/menu128.xml").arg(QLatin1String(code)), "<menu/>");
        write(QStringLiteral("/help/en/index.html"), "<p>en</p>");
        write(QStringLiteral("/help/en/category.html"), "<p>en</p>");
        write(QStringLiteral("/help/xx/index.html"), "<p>xx</p>");

        LanguageResources language;
        QVERIFY(!language.Load(root.toStdString(), "xx"));
        // String 1 comes from "xx", string 2 from English, and string 3, which neither has, is
        // empty.
        QCOMPARE(language.String(1), std::string("Un"));
        QCOMPARE(language.String(2), std::string("Two"));
        QCOMPARE(language.String(3), std::string());

        QCOMPARE(CHelpWindow::PagePath(root, QStringLiteral("xx"), QStringLiteral("index.html")),
                 root + QStringLiteral("/help/xx/index.html"));
        // "category.html" exists only in English, so that path is given. "none.html" exists in
        // neither language and gives an empty path, which callers can test for.
        QCOMPARE(CHelpWindow::PagePath(root, QStringLiteral("xx"), QStringLiteral("category.html")),
                 root + QStringLiteral("/help/en/category.html"));
        QCOMPARE(CHelpWindow::PagePath(root, QStringLiteral("xx"), QStringLiteral("none.html")), QString());
        // A code is never a path.
        QCOMPARE(CHelpWindow::PagePath(root, QStringLiteral("../help/xx"), QStringLiteral("index.html")),
                 root + QStringLiteral("/help/en/index.html"));
    }
};

QTEST_MAIN(LanguageCheckTest)
#include "LanguageCheckTest.moc"
