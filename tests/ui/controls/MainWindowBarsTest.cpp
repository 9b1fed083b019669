// The program's main window with its two bars: the library bar comes back
// at the width the user gave it after the window is made anew, and a
// screenshot shows both bars.
#include "shell/CCatalogApp.h"
#include "shell/CMainFrame.h"
#include "shell/LibrarySchemeHandler.h"
#include "ui/MessageBoxes.h"
#include "ui/controls/CMoreTabs.h"
#include "ui/controls/CTabBar.h"

#include "tests/ui/controls/FakePane.h"

#include <QDir>
#include <QDockWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace orbica::shell;

// Drives the real application object through start, exit and restart, keeping one running instance
// in m_app. Start and Stop bracket each run, while m_home outlives them, so configuration written
// by one run can be read by the next. Qt Test runs the slots in declaration order, and the
// screenshot slot reuses an instance that is still up or starts its own.
class MainWindowBarsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<CCatalogApp> m_app;
    int m_instance = 0;

    // Call Stop before starting again: the assignment builds the new app before it destroys the
    // old one, and does not call ExitInstance. Returns null when InitInstance fails.
    CMainFrame* Start()
    {
        m_app = std::make_unique<CCatalogApp>();
        m_app->SetInstanceName(QStringLiteral("orbica-bars-%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_instance));
        if (!m_app->InitInstance({}))
            return nullptr;
        return m_app->mainFrame();
    }
    void Stop()
    {
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
    }

private slots:
    void initTestCase()
    {
        // Must precede the first Start, so that configuration goes to the temporary directory.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        SetMessageHook([](const MessageRequest&) { return QMessageBox::Ok; });
        CMoreTabs::SetPaneFactory([](int type, QWidget* owner) { return new orbica::testing::FakePane(type, owner); });
    }
    void cleanupTestCase()
    {
        Stop();
        // Cleared only after Stop, so a message raised during exit is still answered without a
        // dialog.
        SetMessageHook({});
    }

    void libraryBarComesBackAtItsWidth()
    {
        CMainFrame* frame = Start();
        QVERIFY(frame);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        frame->resizeDocks({frame->libraryBar()}, {271}, Qt::Horizontal);
        // Polls because the layout may settle later; the width must be in effect before Stop ends
        // the run.
        QTRY_COMPARE(frame->libraryBar()->width(), 271);
        Stop();

        frame = Start();
        QVERIFY(frame);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QTRY_COMPARE(frame->libraryBar()->width(), 271);
        QVERIFY(frame->bottomBar()->isHidden());  // hidden after every start
    }

    void screenshotWithBothBars()
    {
        CMainFrame* frame = m_app ? m_app->mainFrame() : Start();
        QVERIFY(frame);
        auto* bottom = qobject_cast<CTabBar*>(frame->bottomBar());
        QVERIFY(bottom);
        bottom->ShowItem(0, 0);
        bottom->ShowItem(1, 0);
        bottom->SetDockedSize(frame->width(), CTabBar::DOCKED_HEIGHT);
        QTRY_VERIFY(bottom->isVisible() && bottom->height() > 60);
        QDir().mkpath(QStringLiteral(ORBICA_BINARY_DIR "/screenshots"));
        QVERIFY(frame->grab().toImage().save(QStringLiteral(ORBICA_BINARY_DIR "/screenshots/main-window-bars.png")));
    }
};

int main(int argc, char** argv)
{
    // Has to run before the QApplication exists, which is why main is written out instead of using
    // QTEST_MAIN.
    RegisterWebSchemes();
    QApplication application(argc, argv);
    MainWindowBarsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "MainWindowBarsTest.moc"
