// The HTML control in a real web view: "app:" commands, outside links,
// large pages, element texts by id, the external object, no network.
#include "ui/controls/CHtmlCtrl.h"
#include "ui/controls/CHtmlPageStore.h"
#include "ui/controls/ControlMessages.h"
#include "shell/LibrarySchemeHandler.h"
#include "PageScript.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QtTest>

using namespace orbica::shell;

namespace {

// Keeps the commands in the order they arrive instead of acting on them, so a test can compare the
// whole sequence.
class CommandCtrl : public CHtmlCtrl {
public:
    using CHtmlCtrl::CHtmlCtrl;
    QStringList commands;
    void OnAppCmd(const QString& command) override { commands << command; }
};

// Counts the page-loaded messages the control sends to its parent.
class Host : public QWidget {
public:
    // One entry per page-loaded message; the value is the id of the control that sent it.
    QList<quintptr> loaded;

protected:
    bool event(QEvent* event) override
    {
        // The type test must come first, because the static_cast below relies on it. Private
        // messages of other numbers are swallowed uncounted, while ordinary events go on to
        // QWidget.
        if (PrivateMessageEvent::IsPrivate(event)) {
            auto* message = static_cast<PrivateMessageEvent*>(event);
            if (message->message() == WM_PAGE_LOADED)
                loaded << message->wParam();
            return true;
        }
        return QWidget::event(event);
    }
};

QVariant RunScript(QWebEnginePage* page, const QString& code)
{
    return orbica::test::RunPageScript(page, code);
}

bool LoadAndWait(CHtmlCtrl& control, const QByteArray& html)
{
    // The spy is connected before the load begins, so a signal sent during the load call is
    // counted too.
    QSignalSpy loaded(&control, &CHtmlCtrl::pageLoaded);
    control.LoadFromStream(html);
    // wait() notices just signals that arrive after it starts. One that came earlier lets it run
    // the full 30 seconds, and the count then still reports success.
    return loaded.wait(30000) || loaded.size() > 0;
}

} // namespace

// The tests share one host and one control, so recorded commands and loaded pages carry over from
// slot to slot. Qt Test runs the slots in the order they are declared: the first relies on empty
// records, and a later one clears the commands before it compares them.
class HtmlCtrlTest : public QObject {
    Q_OBJECT

private:
    Host m_host;
    CommandCtrl* m_control = nullptr;

private slots:
    void initTestCase()
    {
        m_host.resize(600, 400);
        // The host owns the control as its child, and the id 2316 comes back in the page-loaded
        // messages.
        m_control = new CommandCtrl(&m_host, 2316);
        m_control->resize(600, 400);
        m_host.show();
    }

    void appLinksReachTheHandlerAndOthersStayOutside()
    {
        QList<QUrl> outside;
        // The hook is static and holds a reference to a local list, so it is emptied again at the
        // end of the test.
        CHtmlCtrl::SetExternalLinkHook([&](const QUrl& url) { outside << url; });
        // The links cover four cases: a plain command, a scheme in capitals, a scheme one letter
        // short that must lead nowhere, and a web address that must go to the hook.
        QVERIFY(LoadAndWait(*m_control,
                            "<html><body>"
                            "<a id='a' href='app:commit'>a</a> <a id='b' href='APP:reset'>b</a>"
                            "<a id='c' href='ap:x'>c</a> <a id='d' href='http://example.invalid/page'>d</a>"
                            "</body></html>"));
        QCOMPARE(m_host.loaded.value(0), quintptr(2316));
        const QUrl page = m_control->url();
        QCOMPARE(page.scheme(), QStringLiteral("app"));
        for (const char* id : {"a", "b", "c", "d"})
            RunScript(m_control->page(), QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id)));
        // Clicks are handled in the web process and come back later, so the results are polled
        // for.
        QTRY_COMPARE(m_control->commands, QStringList({"commit", "reset"}));
        QTRY_COMPARE(outside.size(), 1);
        QCOMPARE(outside[0], QUrl(QStringLiteral("http://example.invalid/page")));
        // That something does not happen cannot be polled for. The pause gives a late navigation
        // or a third command time to show up before the checks.
        QTest::qWait(200);
        QCOMPARE(m_control->url(), page);  // nothing navigated inside the control
        QCOMPARE(m_control->commands.size(), 2);
        QVERIFY(!m_control->Navigate(QUrl(QStringLiteral("https://example.invalid/"))));
        CHtmlCtrl::SetExternalLinkHook({});
    }

    void commandIsTheLinkAsWritten()
    {
        // A base path would turn "app:save" into "app:folder/save" for the browser.
        QVERIFY(LoadAndWait(*m_control, "<html><head><base href='app:folder/page'></head><body>"
                                        "<a id='s' href='app:save'>s</a></body></html>"));
        // Drops what earlier tests recorded, such as "commit" and "reset", or the comparison would
        // see those as well.
        m_control->commands.clear();
        RunScript(m_control->page(), QStringLiteral("document.getElementById('s').click()"));
        QTRY_COMPARE(m_control->commands, QStringList({"save"}));
    }

    void elementTextsByIdAreText()
    {
        QVERIFY(LoadAndWait(*m_control,
                            "<html><body><p id='para'> old text </p><input id='field' value='v'>"
                            "<textarea id='notes'></textarea></body></html>"));
        QString text = QStringLiteral("unchanged");
        QVERIFY(m_control->GetElementText(QStringLiteral("para"), &text));
        QCOMPARE(text, QStringLiteral("old text"));  // trimmed
        QVERIFY(!m_control->GetElementText(QStringLiteral("missing"), &text));
        QCOMPARE(text, QStringLiteral("old text"));  // left as it was
        m_control->SetElementText(QStringLiteral("missing"), QStringLiteral("x"));  // nothing happens

        // Quotes, a line break and a backslash would end or break a script string, and the tags
        // would become elements if the text were taken as HTML.
        const QString hostile = QStringLiteral("<b>bold</b> & \"quotes\" '); alert(1); ('\n\\");
        m_control->SetElementText(QStringLiteral("para"), hostile);
        m_control->SetElementText(QStringLiteral("field"), QStringLiteral("typed"));
        QTRY_COMPARE(RunScript(m_control->page(), QStringLiteral("document.getElementById('para').textContent")).toString(),
                     hostile);
        QCOMPARE(RunScript(m_control->page(), QStringLiteral("document.querySelectorAll('b').length")).toInt(), 0);
        // An input keeps its text in its value, so the new text must turn up there while
        // textContent stays empty.
        QCOMPARE(RunScript(m_control->page(), QStringLiteral("document.getElementById('field').value")).toString(),
                 QStringLiteral("typed"));
        QCOMPARE(RunScript(m_control->page(), QStringLiteral("document.getElementById('field').textContent")).toString(),
                 QString());
        QVERIFY(m_control->GetElementText(QStringLiteral("field"), &text));
        QCOMPARE(text, QStringLiteral("typed"));
        QByteArray saved;
        // The HTML is delivered through the callback, possibly after the call has returned. The
        // local it writes to therefore has to live until the polling below is done.
        QVERIFY(m_control->SaveToStream([&](const QByteArray& html) { saved = html; }));
        QTRY_VERIFY(saved.contains("&lt;b&gt;bold&lt;/b&gt;"));  // the text went in as text

        // What the user types reaches the control without a round trip at read time.
        RunScript(m_control->page(), QStringLiteral("var n = document.getElementById('notes'); n.value = 'by hand';"
                                                   "n.dispatchEvent(new Event('input', {bubbles: true}));"));
        // Setting a value from script raises no input event, so the script sends one that bubbles,
        // as typing would. The control learns the text from it a little later, hence the retry.
        QTRY_VERIFY(m_control->GetElementText(QStringLiteral("notes"), &text) && text == QLatin1String("by hand"));
    }

    void largePageDisplays()
    {
        // Qt WebEngine's own setHtml cannot display content above about 2 MB, so a page of 3 MB
        // shows that the control does not depend on it.
        QByteArray html = "<html><body><div>";
        const QByteArray line = "<p>a line of a very long generated report, repeated many times over</p>\n";
        while (html.size() < 3 * 1024 * 1024)
            html += line;
        html += "</div><p id='end'>the end</p></body></html>";
        QVERIFY(html.size() > 3 * 1024 * 1024);
        QVERIFY(LoadAndWait(*m_control, html));
        QString text;
        // The paragraph comes last in the page, so finding its text shows that the page arrived
        // whole.
        QVERIFY(m_control->GetElementText(QStringLiteral("end"), &text));
        QCOMPARE(text, QStringLiteral("the end"));
        QCOMPARE(CHtmlCtrl::PageStore()->pageCount(), 1);  // the earlier pages were let go
    }

    void externalObjectAndNoNetwork()
    {
        // An image ends in either onload or onerror, and the title records which. As attributes,
        // the handlers are in place before the picture is requested.
        QVERIFY(LoadAndWait(*m_control,
                            "<html><body><img id='remote' src='http://127.0.0.1:9/x.png'"
                            " onload=\"document.title='loaded'\" onerror=\"document.title='blocked'\"></body></html>"));
        QCOMPARE(RunScript(m_control->page(), QStringLiteral("window.external.xxyyzz")).toString(), QStringLiteral("Wibble"));
        QCOMPARE(RunScript(m_control->page(), QStringLiteral("window.external.xxyabc")).toString(), QStringLiteral("Wibble"));
        // An unknown name must throw. If it merely gave undefined, the script would return the
        // text "undefined" and the comparison would fail.
        QCOMPARE(RunScript(m_control->page(),
                           QStringLiteral("(function(){ try { return String(window.external.other); }"
                                          " catch (e) { return 'unknown name'; } })()"))
                     .toString(),
                 QStringLiteral("unknown name"));
        QTRY_COMPARE(m_control->title(), QStringLiteral("blocked"));
    }

    void replacesADialogPlaceholder()
    {
        QWidget dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* label = new QLabel(QStringLiteral("above"), &dialog);
        auto* placeholder = new QLabel(&dialog);
        placeholder->setObjectName(QStringLiteral("infoPage"));
        layout->addWidget(label);
        layout->addWidget(placeholder);
        // The pointer turns null when the label is deleted, which proves that the placeholder is
        // gone by the time the call returns.
        QPointer<QLabel> gone = placeholder;
        CommandCtrl* control = CHtmlCtrl::CreateFromStatic<CommandCtrl>(placeholder, 1041);
        QVERIFY(control && !gone);
        QCOMPARE(control->controlId(), 1041);
        // The control takes over the placeholder's slot in the layout, second after the label, and
        // its object name.
        QCOMPARE(layout->indexOf(control), 1);
        QCOMPARE(control->objectName(), QStringLiteral("infoPage"));
        QVERIFY(!CHtmlCtrl::CreateFromStatic(nullptr, 1));
    }

    void libraryPicturesReachTheControls()
    {
        InstallWebSchemeHandlers();
        // Scheme handlers belong to a profile. The controls have one of their own, so a handler
        // put on the default profile would not serve them.
        QVERIFY(CHtmlCtrl::Profile()->urlSchemeHandler("orbica"));
        QVERIFY(CHtmlCtrl::Profile() != QWebEngineProfile::defaultProfile());
    }

    void editKeysOnlyForTheControl()
    {
        QWidget other;
        // A key counts when it is aimed at the control itself: another widget or none is refused.
        // Escape and Ctrl+A are taken, while a plain A and Ctrl+Q are left to others.
        QVERIFY(!m_control->HandleEditKey(&other, Qt::Key_A, Qt::ControlModifier));
        QVERIFY(!m_control->HandleEditKey(nullptr, Qt::Key_Escape, {}));
        QVERIFY(m_control->HandleEditKey(m_control, Qt::Key_Escape, {}));
        QVERIFY(m_control->HandleEditKey(m_control, Qt::Key_A, Qt::ControlModifier));
        QVERIFY(!m_control->HandleEditKey(m_control, Qt::Key_A, {}));
        QVERIFY(!m_control->HandleEditKey(m_control, Qt::Key_Q, Qt::ControlModifier));
        QCOMPARE(m_control->contextMenuPolicy(), Qt::NoContextMenu);
    }
};

int main(int argc, char** argv)
{
    // Qt WebEngine needs custom schemes registered before the application object exists, which is
    // why QTEST_MAIN is not used here.
    RegisterWebSchemes();
    QApplication application(argc, argv);
    // The test holds a widget as a member, so it has to be created after the application and
    // destroyed before it.
    HtmlCtrlTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "HtmlCtrlTest.moc"
