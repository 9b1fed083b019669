// A cover picture of the open library shown in a web view through an
// "orbica:" URL, and a forged token refused.
#include "shell/CCatalogApp.h"
#include "ui/CLibraryController.h"
#include "shell/LibrarySchemeHandler.h"
#include "ui/MessageBoxes.h"

#include "tests/shell/LibraryFixture.h"

#include "Coverlink/LibraryUrl.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using namespace orbica::shell;

// Starts the application on a fixture library with a known picture and loads that picture through
// a web view. Each check puts an image tag into a fresh page, and the page's script reports the
// outcome through its title, which ImageWidth waits for and decodes. The token has to be fetched
// from the controller after InitInstance has opened the library, as it is part of each URL that
// should be served.
class CoverPictureTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;

    // Width and height differ, 7 by 5, so a natural width of 7 is a telling result.
    static std::string PngBytes()
    {
        QImage picture(7, 5, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return bytes.toStdString();
    }

    // The natural width of the page's image once it loaded, -1 when it failed.
    static int ImageWidth(QWebEngineView& view, const QString& url)
    {
        // Each call gets its own marker, so the title of the page before cannot be taken for the
        // new one. On the first call a loaded image sets "p1:7", which gives 7, and a failed one
        // sets "p1:error", which gives -1.
        static int page = 0;
        const QString marker = QStringLiteral("p%1:").arg(++page);
        // Both arguments go into one arg call, so a percent sign in the URL is not taken for a
        // place marker.
        QString html = QStringLiteral("<html><body><img id='cover' src='%1' "
                                      "onload=\"document.title='%2'+this.naturalWidth\" "
                                      "onerror=\"document.title='%2error'\"></body></html>")
                           .arg(url.toHtmlEscaped(), marker);
        view.setHtml(html, QUrl(QStringLiteral("app:page")));
        // No title within 20 seconds gives -2, which keeps a page that hangs apart from an image
        // that was refused.
        if (!QTest::qWaitFor([&]() { return view.title().startsWith(marker); }, 20000))
            return -2;
        QString result = view.title().mid(marker.size());
        return result == QLatin1String("error") ? -1 : result.toInt();
    }

private slots:
    void coverPictureShowsAndForgedTokenIsRefused()
    {
        // Set before the application object exists, so that settings found through this variable
        // land in the temporary folder.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        // Message boxes are answered at once; a modal one would stall the test. The hook stays in
        // place until ExitInstance is done.
        SetMessageHook([](const MessageRequest&) { return QMessageBox::Ok; });
        const std::string library = m_home.filePath(QStringLiteral("covers.cds")).toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(library, PngBytes())), QString());

        CCatalogApp app;
        app.SetInstanceName(QStringLiteral("orbica-cover-test-%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(app.InitInstance({library}));
        const std::string token = app.controller().streamToken();
        QVERIFY(!token.empty());

        QWebEngineView view;
        view.resize(200, 200);
        view.show();
        const std::string stream = orbica::fixture::FixturePictureStream();
        // The same stream is asked for with the real token and with a made-up one, then the real
        // token with a stream that is not a picture; only the first may load.
        QCOMPARE(ImageWidth(view, QString::fromStdString(orbica::coverlink::MakeLibraryUrl(token, stream))), 7);
        QCOMPARE(ImageWidth(view, QString::fromStdString(orbica::coverlink::MakeLibraryUrl("f0f0f0f0", stream))), -1);
        QCOMPARE(ImageWidth(view, QString::fromStdString(orbica::coverlink::MakeLibraryUrl(token, "categories"))), -1);
        app.ExitInstance();
        SetMessageHook({});
    }
};

int main(int argc, char** argv)
{
    // Qt wants custom URL schemes registered before the application object is created, which is
    // why this test has its own main.
    RegisterWebSchemes();
    QApplication application(argc, argv);
    CoverPictureTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "CoverPictureTest.moc"
