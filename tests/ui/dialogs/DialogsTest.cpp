// The category and picture-open dialogs and the rules of a new name: what
// they hand back, which names are refused (and that they say so), and the
// picture preview.
#include "ui/MessageBoxes.h"
#include "ui/dialogs/CCategoryDialog.h"
#include "ui/dialogs/CHelpWindow.h"
#include "ui/ProgramGlobals.h"
#include "ui/dialogs/CPictureFileDialog.h"
#include "ui/dialogs/NameRules.h"
#include "ui/dialogs/SaveFileDialog.h"
#ifdef ORBICA_HAVE_TRANSFER_UI
#include "transfer/CDlgRename.h"
#endif

#include <QDialogButtonBox>
#include <QLabel>

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

using namespace orbica::shell;

// Runs the dialogs without a user: the tests set texts or files, call accept or reject, and read
// back strings, button states, previews and messages. NameVerdict is declared a metatype so that
// it can be a column of test data. init routes the program's own message boxes into m_messages and
// cleanup takes that hook away again. Where a call blocks in its own event loop, a single-shot
// timer queued beforehand acts inside that loop and ends it. Files go into the temporary folder
// m_dir, shared by the tests and deleted with the test object.
Q_DECLARE_METATYPE(orbica::shell::NameVerdict)

class DialogsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_messages; // texts of the message boxes asked for

private slots:
    void init()
    {
        m_messages.clear();
        // The hook answers OK in place of a box, so no test hangs on a modal window. It covers
        // requests made through the program's own functions; the question asked by QFileDialog
        // still appears as a real box.
        SetMessageHook([this](const MessageRequest& request) {
            m_messages << request.text;
            return QMessageBox::Ok;
        });
    }
    // The hook captures this, so it must not stay installed after the test.
    void cleanup() { SetMessageHook({}); }

    void newNameRules_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<NameVerdict>("verdict");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("empty") << "Rock" << "" << NameVerdict::Empty << "";
        QTest::newRow("only blanks") << "Rock" << "  \t " << NameVerdict::Empty << "";
        QTest::newRow("same") << "Rock" << "Rock" << NameVerdict::Unchanged << "Rock";
        // Both sides are trimmed before they are compared: " Rock" and "  Rock  " each become
        // "Rock".
        QTest::newRow("same after trimming") << " Rock" << "  Rock  " << NameVerdict::Unchanged << "Rock";
        // The comparison respects letter case, so a name can be changed from "Rock" to "rock".
        QTest::newRow("letter case differs") << "Rock" << "rock" << NameVerdict::Accepted << "rock";
        QTest::newRow("trimmed on accept") << "Rock" << "  Jazz " << NameVerdict::Accepted << "Jazz";
        QTest::newRow("79 characters") << "a" << QString(79, 'x') << NameVerdict::Accepted << QString(79, 'x');
        // The limit lies between the two rows: 79 characters pass, 80 do not. The refused text is
        // still handed back whole, not cut to fit.
        QTest::newRow("80 characters") << "a" << QString(80, 'x') << NameVerdict::TooLong << QString(80, 'x');
        QTest::newRow("tab inside") << "a" << "Jazz\tBlues" << NameVerdict::ForbiddenCharacter << "Jazz\tBlues";
        QTest::newRow("line break inside") << "a" << "Jazz\nBlues" << NameVerdict::ForbiddenCharacter << "Jazz\nBlues";
        // A QString can hold half of a surrogate pair, though it is no character by itself.
        QTest::newRow("unpaired surrogate") << "a" << QString(QChar(0xD800)) + "x" << NameVerdict::ForbiddenCharacter
                                            << QString(QChar(0xD800)) + "x";
        QTest::newRow("U+FFFF") << "a" << QString(QChar(0xFFFF)) << NameVerdict::ForbiddenCharacter
                                << QString(QChar(0xFFFF));
        // The emoji is a surrogate pair in UTF-16. It must pass, so a rule that refused surrogates
        // one by one would fail here.
        QTest::newRow("accents and an emoji") << "a" << QString::fromUtf8("Été \xF0\x9F\x8E\xB5") << NameVerdict::Accepted
                                              << QString::fromUtf8("Été \xF0\x9F\x8E\xB5");
    }

    void newNameRules()
    {
        QFETCH(QString, current);
        QFETCH(QString, typed);
        QFETCH(NameVerdict, verdict);
        QFETCH(QString, trimmed);
        QString out;
        QCOMPARE(CheckNewName(current, typed, &out), verdict);
        // The trimmed text is handed out for refused names too.
        QCOMPARE(out, trimmed);
        // Every refusal has a message of its own.
        QCOMPARE(NameVerdictMessage(verdict).isEmpty(), verdict == NameVerdict::Accepted);
    }

#ifdef ORBICA_HAVE_TRANSFER_UI
    // The import's rename dialog says why a name is refused and offers OK
    // only for one it accepts.
    void renameDialogSaysWhyANameIsRefused()
    {
        // The function passed last tells the dialog which names are in use; here that is just
        // "Taken".
        orbica::transfer_ui::CDlgRename dialog(QStringLiteral("Best of"), 1, [](const QString& name) {
            return name == QStringLiteral("Taken");
        });
        auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QLabel* hint = nullptr;
        // The hint is found by its text, which works before anything is typed because the hint
        // changes with the name. Finding it also shows that the unchanged name is explained from
        // the start.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Type a new name.")) // the unchanged name at the start
                hint = label;
        QVERIFY(hint);
        // An empty second text means that the wording is left open; the loop then asks just for
        // some hint and a disabled OK.
        const QList<QPair<QString, QString>> refused = {
            {QStringLiteral("Jazz\tBlues"), NameVerdictMessage(NameVerdict::ForbiddenCharacter)},
            {QStringLiteral("Taken"), QString()},
            {QStringLiteral("  "), QString()},
        };
        for (const auto& [typed, message] : refused) {
            dialog.nameEdit()->setText(typed);
            QVERIFY2(!ok->isEnabled(), qPrintable(typed));
            QVERIFY2(!hint->text().isEmpty(), qPrintable(typed));
            if (!message.isEmpty())
                QCOMPARE(hint->text(), message);
        }
        // Comes after three refusals in the same dialog, so OK has to be enabled again. The name
        // handed out is trimmed, unlike the one from the category dialog.
        dialog.nameEdit()->setText(QStringLiteral(" Best of 2 "));
        QVERIFY(ok->isEnabled());
        QCOMPARE(dialog.newName(), QStringLiteral("Best of 2"));
    }
#endif

    void categoryDialogHandsBackTheTextsAsTyped()
    {
        QString name = QStringLiteral("Music");
        QString description = QStringLiteral("old");
        {
            // The dialog holds pointers to both strings, so they must outlive it. The inner block
            // destroys the dialog before the check, which would reveal a write on closing as well.
            CCategoryDialog dialog(&name, &description);
            QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("Music"));
            QCOMPARE(dialog.descriptionEdit()->toPlainText(), QStringLiteral("old"));
            dialog.nameEdit()->setText(QStringLiteral("   "));
            QVERIFY(!dialog.okButton()->isEnabled()); // a blank name cannot be confirmed
            dialog.nameEdit()->setText(QStringLiteral(" Jazz "));
            QVERIFY(dialog.okButton()->isEnabled());
            dialog.descriptionEdit()->setPlainText(QStringLiteral("Two\nlines "));
            dialog.reject();
        }
        QCOMPARE(name, QStringLiteral("Music")); // cancel changes nothing
        QCOMPARE(description, QStringLiteral("old"));

        CCategoryDialog dialog(&name, &description);
        dialog.nameEdit()->setText(QStringLiteral(" Jazz "));
        dialog.descriptionEdit()->setPlainText(QStringLiteral("Two\nlines "));
        dialog.accept();
        // Blanks count when OK is enabled or disabled, but they are not removed from the result; a
        // caller that wants "Jazz" has to trim.
        QCOMPARE(name, QStringLiteral(" Jazz "));
        QCOMPARE(description, QStringLiteral("Two\nlines "));
    }

    // The preview box is 100 by 100 and pictures are only made smaller. 400x200 is divided by 4 to
    // give 100x50, 16x160 is scaled by 0.625 to give 10x100, and 40x30 stays as it is.
    void picturePreviewShowsSizeAndDepth_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QSize>("previewSize");
        QTest::newRow("small palette PNG, centred, no b") << "small.png" << 40 << 30 << QImage::Format_Indexed8
                                                          << "40x30x8" << QSize(40, 30);
        // The picture has 32 bits per pixel in memory, but the text reports 24. This is also the
        // row whose depth ends in "b".
        QTest::newRow("large JPEG scaled into the box") << "large.jpg" << 400 << 200 << QImage::Format_RGB32
                                                        << "400x200x24b" << QSize(100, 50);
        QTest::newRow("one-bit BMP") << "mono.bmp" << 16 << 160 << QImage::Format_Mono << "16x160x1" << QSize(10, 100);
    }

    void picturePreviewShowsSizeAndDepth()
    {
        QFETCH(QString, file);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QImage::Format, format);
        QFETCH(QString, sizeText);
        QFETCH(QSize, previewSize);
        // Painted as RGB first, because pixels of an indexed or one-bit picture are positions in a
        // colour table and not colours.
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono)
            picture = picture.convertToFormat(format);
        const QString path = m_dir.filePath(file);
        // QImage picks the file format from the suffix, so the file name in each row decides
        // whether PNG, JPEG or BMP is written.
        QVERIFY(picture.save(path));

        CPictureFileDialog dialog;
        QVERIFY(dialog.UpdatePreview(path));
        QCOMPARE(dialog.sizeText(), sizeText);
        QCOMPARE(dialog.previewImage().size(), previewSize);
    }

    // Help asked for from a modal dialog can be used while the dialog runs:
    // a click on its link follows it (a window the dialog blocks would not
    // even see the click).
    void helpFromAModalDialogCanBeUsed()
    {
        // A global that other code reads too; the old value is put back at the end of the test.
        const std::string resources = theResourceFolder;
        theResourceFolder = ORBICA_SOURCE_DIR "/resources";
        QWidget main;
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Close to the lower right corner, so a help window placed beside it without regard to the
        // screen would stick out.
        main.setGeometry(area.right() - 120, area.bottom() - 100, 100, 80); // in a corner
        main.show();
        // Belongs to the main window, which the dialog will block. The later request from the
        // dialog must therefore lead to a window that still takes clicks.
        CHelpWindow* earlier = CHelpWindow::ShowTopic(&main, QStringLiteral("CMainFrame")); // open before the dialog
        QVERIFY(earlier);
        QVERIFY2(area.contains(earlier->geometry()), "the help window lies on the screen");
        QDialog dialog(&main);
        QString followed;
        // exec does not return until the dialog closes, so the steps are queued first and run
        // inside its event loop.
        QTimer::singleShot(0, &dialog, [&]() {
            CHelpWindow* help = CHelpWindow::ShowTopic(&dialog, QStringLiteral("CDlgPreference"));
            if (help && QTest::qWaitForWindowExposed(help)) {
                QTextBrowser* browser = help->browser();
                QTextCursor end(browser->document());
                end.movePosition(QTextCursor::End);
                // The page's last "Contents" is its link.
                QTextCursor link = browser->document()->find(QStringLiteral("Contents"), end, QTextDocument::FindBackward);
                if (!link.isNull()) {
                    // find returns the word as a selection. Two characters in, the cursor stands
                    // inside the link, so the middle of its rectangle is a point on the link.
                    link.setPosition(link.selectionStart() + 2);
                    // The rectangle is in viewport coordinates and has to be mapped to the help
                    // window before the click.
                    const QPoint at = browser->cursorRect(link).center();
                    // Through the window, as the window system delivers it.
                    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, browser->viewport()->mapTo(help, at));
                    (void)QTest::qWaitFor([&]() { return help->currentPage().endsWith(QStringLiteral("/index.html")); }, 2000);
                    // Stored even if the wait ran out, so that the check after exec can print the
                    // page that was reached.
                    followed = help->currentPage();
                }
            }
            // Reached on every path through the lambda; without it exec would not return when the
            // help window failed to open.
            dialog.reject();
        });
        dialog.exec();
        QVERIFY2(followed.endsWith(QStringLiteral("/help/en/index.html")), qPrintable(followed));
        theResourceFolder = resources;
    }

    // A name typed without its extension is checked with it: an existing
    // "kept.cds" is not replaced without the question.
    void aSaveDialogAsksBeforeReplacingTheNameWithItsExtension()
    {
        QFile kept(m_dir.filePath(QStringLiteral("kept.cds")));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write("a library");
        kept.close();
        std::unique_ptr<QFileDialog> dialog = MakeSaveFileDialog(nullptr, QStringLiteral("New library"), m_dir.path(),
                                                                 QStringLiteral("Orbica libraries (*.cds)"),
                                                                 QStringLiteral("cds"));
        // Qt's own dialog asks with a QMessageBox in this process, which the timer can find; a
        // native dialog would ask outside its reach.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->show();
        QString asked;
        // accept blocks while the question is open, so the answer has to be queued before it. If
        // no box appears, asked stays empty and the check fails.
        QTimer::singleShot(0, dialog.get(), [&]() {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
                box->reject();
            }
        });
        dialog->selectFile(QStringLiteral("kept"));
        // QFileDialog makes accept protected. Called through QDialog it is public, and being
        // virtual it still runs the version of the file dialog.
        static_cast<QDialog*>(dialog.get())->accept(); // as the Save button does
        QVERIFY2(asked.contains(QStringLiteral("kept.cds")), qPrintable(asked));
        QVERIFY(dialog->result() != QDialog::Accepted);

        dialog->selectFile(QStringLiteral("fresh"));
        static_cast<QDialog*>(dialog.get())->accept(); // as the Save button does
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // The name typed was "fresh"; the extension is added to the result as well, not just for
        // the check.
        QCOMPARE(dialog->selectedFiles(), QStringList(m_dir.filePath(QStringLiteral("fresh.cds"))));
    }

    void pictureDialogIgnoresWhatIsNoPicture()
    {
        const QString picture = m_dir.filePath(QStringLiteral("ok.png"));
        QImage(8, 8, QImage::Format_RGB32).save(picture);
        // The suffix says PNG but the content is text, so the content has to decide.
        const QString text = m_dir.filePath(QStringLiteral("notes.png"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
        file.close();

        CPictureFileDialog dialog;
        // A good picture comes first, so the refusals below must clear a filled preview and not
        // merely leave an empty one alone.
        QVERIFY(dialog.UpdatePreview(picture));
        // A file that is no picture, a folder and an empty path, all met with the same empty
        // result.
        for (const QString& path : {text, m_dir.path(), QString()}) {
            QVERIFY(!dialog.UpdatePreview(path));
            QVERIFY(dialog.previewImage().isNull());
            QCOMPARE(dialog.sizeText(), QString());
        }
        QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
        // The first filter gathers every format of the others.
        const QStringList filters = CPictureFileDialog::PictureFilters();
        // More than two, so that the first filter has at least two others to gather.
        QVERIFY(filters.size() > 2);
        QVERIFY(filters.first().contains(QStringLiteral("*.png")) && filters.first().contains(QStringLiteral("*.jpg")));
    }
};

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
