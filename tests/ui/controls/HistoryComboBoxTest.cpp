// The history combo box against a settings store in a temporary folder.
#include "ui/controls/CHistoryComboBox.h"
#include "ui/controls/ControlSettings.h"

#include "catalogue/settings/CSettingsStore.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace orbica::shell;

// Each test gets its own empty store: init opens it and makes it the one the controls use, cleanup
// takes both away again. The boxes reach the store through that global setting and not through an
// argument, so a test can write keys before a load and read them back after a save.
class HistoryComboBoxTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<orbica::CSettingsStore> m_settings;

    static QStringList Items(const QComboBox& box)
    {
        QStringList items;
        for (int i = 0; i < box.count(); ++i)
            items << box.itemText(i);
        return items;
    }
    std::string Read(const char* key) const { return m_settings->ReadString("Find", key); }

private slots:
    void init()
    {
        m_settings = std::make_unique<orbica::CSettingsStore>(m_dir.filePath(QStringLiteral("h.cfg")).toStdString(), "u");
        QVERIFY(m_settings->Open());
        // Has to come before a box loads or saves, since no box is handed the store directly.
        SetControlSettings(m_settings.get());
    }
    void cleanup()
    {
        // Unhooked before the store is destroyed, or the controls would be left with a dangling
        // pointer. The file goes last, so that the next test opens a store without old keys.
        SetControlSettings(nullptr);
        m_settings.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("h.cfg")));
    }

    void keepsTheLastEntriesPerKey()
    {
        // Entry keys 0..11 from an earlier run, and a gap after 13.
        for (int i = 0; i < 14; ++i)
            if (i != 12)
                m_settings->WriteString("Find", ("text" + std::to_string(i)).c_str(), ("old" + std::to_string(i)).c_str());
        CHistoryComboBox box;
        box.setEditable(true);
        // Keys text0 to text9 fill the list from the top, and the return value is the last one
        // read, not the top entry.
        QCOMPARE(box.LoadHistory(QStringLiteral("Find"), QStringLiteral("text"), false), QStringLiteral("old9"));
        QCOMPARE(box.count(), 10);  // stops at the maximum
        // The text is trimmed and put at the top. Ten entries and a new one would be eleven, so
        // old9 falls off and old8 moves to index 9.
        box.AddToHistory(QStringLiteral("  eleventh  "));
        QCOMPARE(box.count(), 10);  // the oldest went
        QCOMPARE(box.itemText(0), QStringLiteral("eleventh"));
        QCOMPARE(box.itemText(9), QStringLiteral("old8"));
        // OLD3 takes the place of old3 and moves to the top: one out and one in, so the count
        // stays ten and old8 stays last.
        box.AddToHistory(QStringLiteral("OLD3"));  // a case-only duplicate leaves one entry
        QCOMPARE(Items(box).filter(QStringLiteral("old3"), Qt::CaseInsensitive), QStringList({"OLD3"}));
        QCOMPARE(box.currentIndex(), 0);

        // Writes text0 to text9, then deletes text10 and text11 and stops at text12, which was
        // never there. That is why text13 survives.
        box.SaveHistory(false);
        QCOMPARE(Read("text0"), std::string("OLD3"));
        QCOMPARE(Read("text9"), std::string("old8"));
        QVERIFY(Read("text10").empty());  // removed up to the first missing key
        QVERIFY(Read("text11").empty());
        QCOMPARE(Read("text13"), std::string("old13"));  // beyond the gap: left alone

        CHistoryComboBox again;
        again.LoadHistory(QStringLiteral("Find"), QStringLiteral("text"), false);
        QCOMPARE(Items(again), Items(box));
    }

    // A blank text put into the list is not stored: the entries after it
    // would be lost to the next run, which reads up to the first empty key.
    void aBlankEntryLosesNoEntryBehindIt()
    {
        {
            CHistoryComboBox box;
            box.setEditable(true);
            box.LoadHistory(QStringLiteral("Find"), QStringLiteral("text"), false);
            box.AddToHistory(QStringLiteral("first"));
            box.AddToHistory(QStringLiteral("second"));
            box.AddToHistory(QStringLiteral("   "));
            box.SaveHistory(false);
        }
        CHistoryComboBox again;
        again.LoadHistory(QStringLiteral("Find"), QStringLiteral("text"), false);
        // Stored as an empty text0, the blank would end the next load at once. It is skipped and
        // the numbering closes up, so three additions use just text0 and text1.
        QCOMPARE(Items(again), QStringList({"second", "first"}));
        QVERIFY(Read("text2").empty());
    }

    // Without a key of its own the last text goes under the bare prefix. That cannot collide with
    // the entries, whose keys carry a number, as in text0.
    void lastTextKeyAndRestore_data()
    {
        QTest::addColumn<QString>("lastKey");
        QTest::addColumn<QString>("storedUnder");
        QTest::newRow("own key") << QStringLiteral("shown") << QStringLiteral("shown");
        QTest::newRow("prefix") << QString() << QStringLiteral("text");
    }
    void lastTextKeyAndRestore()
    {
        QFETCH(QString, lastKey);
        QFETCH(QString, storedUnder);
        {
            CHistoryComboBox box;
            box.setEditable(true);
            box.LoadHistory(QStringLiteral("Find"), QStringLiteral("text"), true, lastKey);
            QCOMPARE(box.LastValueKey(), storedUnder);
            box.AddToHistory(QStringLiteral("alpha"));
            box.SetWindowText(QStringLiteral("   "));
            box.SaveHistory(true);  // blanks are not added
            QCOMPARE(box.count(), 1);
            // The blank stays out of the list but is still kept as the last text, with its three
            // spaces untrimmed.
            QCOMPARE(Read(storedUnder.toUtf8().constData()), std::string("   "));
            // Replaces the last text with one the history does not hold, so the next load shows
            // whether the two are kept apart.
            m_settings->WriteString("Find", storedUnder.toUtf8().constData(), "beta");
        }
        CHistoryComboBox box;
        box.setEditable(true);
        QCOMPARE(box.LoadHistory(QStringLiteral("Find"), QStringLiteral("text"), true, lastKey), QStringLiteral("beta"));
        QCOMPARE(box.WindowText(), QStringLiteral("beta"));  // shown ...
        QCOMPARE(Items(box), QStringList({"alpha"}));         // ... but not listed
    }

    void unboundBoxStoresNothing()
    {
        CHistoryComboBox box;
        box.setEditable(true);
        QCOMPARE(box.LoadHistory(QString(), QStringLiteral("text")), QString());
        // With an empty section name the text goes in at index 0 untrimmed, unlike in a bound box.
        QCOMPARE(box.AddToHistory(QStringLiteral(" kept as typed ")), 0);
        QCOMPARE(box.itemText(0), QStringLiteral(" kept as typed "));
        box.SaveHistory(true);
        // The store was just opened, so an unmodified state proves that neither the load nor the
        // save wrote to it.
        QVERIFY(!m_settings->IsModified());
        CHistoryComboBox empty;
        // Even a box that has never loaded a history has a name for its last text key.
        QCOMPARE(empty.LastValueKey(), QStringLiteral("Last"));
    }
};

QTEST_MAIN(HistoryComboBoxTest)
#include "HistoryComboBoxTest.moc"
