// The drawn controls: the numeric edit's filter (typed and pasted), the
// image button's layout and states, the off-screen painter.
#include "ui/controls/CImageButton.h"
#include "ui/controls/CMemoryDC.h"
#include "ui/controls/CNumericEdit.h"

#include <QClipboard>
#include <QTemporaryDir>
#include <QtTest>

using namespace orbica::shell;

// Checks the drawn controls through their visible results: text after key events, computed
// positions, image indexes and pixels. The numeric edit and layout tests are table-driven, each
// _data slot filling the rows that the slot of the same name fetches. The button test writes its
// own pictures to m_dir first, since the button loads them by path. No test depends on another
// having run.
class OwnerDrawnTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    // Each row sets a text and a cursor position, types some characters and gives the text that
    // must remain. Rejected characters vanish without stopping later ones. The last row shows that
    // a typed e is refused, so the rows with 1e and 1E can only get theirs through setText.
    void numericEditTyping_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("digits") << QString() << 0 << "123" << "123";
        QTest::newRow("minus at the start of an unsigned number") << "12" << 0 << "-" << "-12";
        QTest::newRow("second minus at the start") << "-12" << 0 << "-" << "-12";
        QTest::newRow("minus inside") << "12" << 1 << "-" << "12";
        QTest::newRow("minus after e") << "1e" << 2 << "-" << "1e-";
        QTest::newRow("minus after E") << "1E" << 2 << "-" << "1E-";
        QTest::newRow("point first") << QString() << 0 << "." << "";
        QTest::newRow("point later") << "1" << 1 << "." << "1.";
        QTest::newRow("second point") << "1.5" << 3 << "." << "1.5";
        QTest::newRow("letters and blanks") << "1" << 1 << "a e " << "1";
    }
    void numericEditTyping()
    {
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        CNumericEdit edit;
        edit.setText(start);
        // Must follow setText, which moves the cursor to the end.
        edit.setCursorPosition(cursor);
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.text(), result);
        const int cursorBefore = edit.cursorPosition();
        QTest::keyClick(&edit, Qt::Key_Backspace);  // always passes
        // Backspace removes one character unless the cursor is at 0. In the row with a second
        // minus the key is refused, the cursor stays at 0 and all three characters of -12 remain.
        QCOMPARE(edit.text().size(), result.size() - (cursorBefore > 0 ? 1 : 0));
    }

    void numericEditPasteIsFiltered()
    {
        CNumericEdit edit;
        // Traced through the filter: -12 passes, a is dropped, .5 passes, the second point is
        // dropped, 7 passes, e is dropped, the next minus is then neither first nor after an e,
        // and 3 passes.
        QApplication::clipboard()->setText(QStringLiteral("-12a.5.7e-3 x"));
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.text(), QStringLiteral("-12.573"));  // as if typed one by one
        edit.selectAll();
        // The return value counts accepted characters: of the three, the second minus is refused,
        // leaving 2.
        QCOMPARE(edit.InsertFiltered(QStringLiteral("--9")), 2);  // replaces the selection
        QCOMPARE(edit.text(), QStringLiteral("-9"));
    }

    // Odd leftovers round up for the picture: (101 - 16) / 2 = 42.5 gives 43, and (31 - 16) / 2 =
    // 7.5 gives 8.
    void imageButtonLayout_data()
    {
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QPoint>("picture");
        QTest::addColumn<QPoint>("text");
        // client 101 x 31, picture 16 x 16, text 40 x 13
        QTest::newRow("picture alone is centred") << false << false << QPoint(43, 8) << QPoint();
        // The text is centred in what remains right of the picture: 101 - 22 - 40 = 39, halved and
        // rounded down to 19, so x is 41. Vertically (31 - 13) / 2 = 9. Pressing adds 1 to both
        // coordinates of both parts.
        QTest::newRow("picture and text") << true << false << QPoint(6, 8) << QPoint(16 + 6 + 19, 9 + 1 - 1);
        QTest::newRow("pressed moves both") << true << true << QPoint(7, 9) << QPoint(42, 10);
    }
    void imageButtonLayout()
    {
        QFETCH(bool, hasText);
        QFETCH(bool, pressed);
        QFETCH(QPoint, picture);
        QFETCH(QPoint, text);
        const auto layout =
            CImageButton::ComputeLayout(QSize(101, 31), QSize(16, 16), QSize(40, 13), true, hasText, pressed);
        QCOMPARE(layout.picture, picture);
        // Without text the row holds only a placeholder point, so it is not compared.
        if (hasText)
            QCOMPARE(layout.text, text);
    }

    void imageButtonStripAndDisabledLook()
    {
        QImage strip(32, 16, QImage::Format_RGB32);
        strip.fill(Qt::magenta);
        // x = 20 lies in the second 16-pixel cell, so that image has one pixel that differs from
        // the magenta mask colour.
        strip.setPixel(20, 5, qRgb(0, 0, 255));
        const QString path = m_dir.filePath(QStringLiteral("strip.png"));
        QVERIFY(strip.save(path));
        QImage single(16, 16, QImage::Format_RGB32);
        single.fill(Qt::green);
        const QString singlePath = m_dir.filePath(QStringLiteral("single.png"));
        QVERIFY(single.save(singlePath));

        QWidget dialog;
        // Both buttons are declared after their parent, so they are destroyed first and leave the
        // dialog nothing to delete twice.
        CImageButton button(&dialog);
        QPushButton next(&dialog);
        QVERIFY(!button.SetBitmap(m_dir.filePath(QStringLiteral("none.png")), 16, 16, 0, false));
        QVERIFY(button.SetMaskedBitmap(path, 16, 16, qRgb(255, 0, 255)));
        // The count follows from the strip's width: 32 / 16 = 2.
        QCOMPARE(button.imageCount(), 2);
        QCOMPARE(button.CurrentImageIndex(), 0);
        dialog.show();
        button.setFocus();
        button.setEnabled(false);
        QCOMPARE(button.CurrentImageIndex(), 1);  // the second image is the disabled look
        QVERIFY(!button.hasFocus());              // the focus moved on
        // Replaces the strip while the button is still disabled, so the index has to fall back
        // from 1 to 0.
        QVERIFY(button.SetBitmap(singlePath, 16, 16, 0, false));
        QCOMPARE(button.CurrentImageIndex(), 0);  // one image: shown unchanged
        QImage shot = button.grab().toImage();
        QVERIFY(!shot.isNull());
    }

    void memoryDcCopiesOnceAtTheEnd()
    {
        QImage target(40, 30, QImage::Format_ARGB32);
        target.fill(Qt::white);
        {
            QPainter painter(&target);
            painter.setBackground(Qt::yellow);
            // Declared after the painter, so it is destroyed first and can still copy its area to
            // the target at the closing brace. Drawing uses the target's coordinates: (12, 12) is
            // the same pixel in both, not an offset from the area's corner at (10, 10).
            CMemoryDC memory(painter, QRect(10, 10, 20, 10));
            QVERIFY(memory.offScreen());
            memory.painter().fillRect(QRect(12, 12, 2, 2), Qt::red);
            QCOMPARE(target.pixelColor(12, 12), QColor(Qt::white));  // nothing on the target yet
        }
        QCOMPARE(target.pixelColor(12, 12), QColor(Qt::red));
        QCOMPARE(target.pixelColor(25, 15), QColor(Qt::yellow));  // the area starts in the background colour
        QCOMPARE(target.pixelColor(5, 5), QColor(Qt::white));     // outside the area: untouched
    }
};

QTEST_MAIN(OwnerDrawnTest)
#include "OwnerDrawnTest.moc"
