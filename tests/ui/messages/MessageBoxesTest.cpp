// The program's message boxes as they are shown (no hook): texts that
// carry names from outside (files, labels, error details) show as they
// stand, never as markup.
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QtTest>

using namespace orbica::shell;

class MessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void namesThatLookLikeMarkupShowAsTheyStand()
    {
        SetMessageHook({});
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        QTimer::singleShot(0, [&]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            format = box->textFormat();
            shown = box->text();
            box->done(QMessageBox::No);
        });
        const QString text = QStringLiteral("<b>run</b>.sh may start a program. Open it anyway?");
        QVERIFY(!AskYesNo(nullptr, text));
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, text);
    }
};

QTEST_MAIN(MessageBoxesTest)
#include "MessageBoxesTest.moc"
