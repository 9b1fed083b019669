// The program's help: our own HTML pages in resources/help/<language>/, one
// per window and dialog, shown in one help window at the page of the window
// that asked. A page missing in the current language is shown in English.
//
// Topics are the object names of the windows ("CMainFrame",
// "CCategoryDialog", ...); an unknown topic opens the contents page.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QTextBrowser;

namespace orbica::shell {

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    // Opens the help window (one for the program) at topic, in front.
    static CHelpWindow* ShowTopic(QWidget* asker, const QString& topic);
    // F1 anywhere inside window opens the help at topic.
    static void InstallF1(QWidget* window, const QString& topic);

    // The page file of a topic ("index.html" for an unknown one).
    static QString PageOfTopic(const QString& topic);
    // Every topic with a page of its own, for the check that all exist.
    static QStringList Topics();
    // The full path of a page in a language, falling back to English; empty
    // when neither exists.
    static QString PagePath(const QString& resourceFolder, const QString& languageCode, const QString& page);

    bool ShowPage(const QString& topic);
    QString currentPage() const { return m_currentPage; }
    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser = nullptr;
    QString m_currentPage; // path of the page shown
};

} // namespace orbica::shell
