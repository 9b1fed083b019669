// The entry picture (stream and "u" together, a bad picture refused before
// anything changes) and the preferences (written only when changed).
#include "shell/CDlgPreference.h"
#include "shell/PreferenceValues.h"
#include "ui/EntryPicture.h"
#include "ui/MessageBoxes.h"

#include "tests/shell/LibraryFixture.h"

#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"
#include "catalogue/settings/CSettingsStore.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace orbica;
using namespace orbica::shell;

namespace {

// Stores, replaces and removes the picture of one fixture entry, then drives the preferences
// dialog against settings files in a temporary folder. The picture tests check two places after
// each step, the stream in the storage and the source path in the catalogue, since the two must
// change together or not at all. The dialog tests compare the file on disk and the store in memory
// before and after OK or Cancel. All tests share one temporary folder, so each uses file names of
// its own.
constexpr uint16_t ENTRY = 1;
const library::CategoryPath MUSIC = {1};

// Reads the path recorded in the catalogue node; the tests expect an empty string once the picture
// is removed.
std::string CoverSource(library::CLibraryFile& file)
{
    std::string text;
    CCatalogXmlDoc::GetChildText(library::FindDisc(file.GetCatalogDoc(), MUSIC, ENTRY), &text,
                                 library::INDEX_COVER_SOURCE, nullptr);
    return text;
}

// Reads the picture back from the storage itself, past the functions under test. A stream that
// cannot be opened gives an empty string. The limit passed is 1 << 20, or 1,048,576 bytes, far
// above the small pictures made here.
std::string StreamBytes(library::CLibraryFile& file)
{
    auto stream = file.GetStorage().openStream(fixture::FixturePictureStream(), storage::OpenMode::ReadOnly);
    std::string bytes;
    if (stream)
        (void)stream->readToEnd(bytes, 1 << 20);
    return bytes;
}

// QVERIFY returns only from this helper, not from the calling test. The file is closed as the
// helper returns, so the bytes are on disk before the caller uses the path.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class CommandsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Makes a plain blue PNG in memory. Different sizes give different bytes, which is how the
    // tests tell one picture from another.
    QByteArray Png(int width, int height)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return bytes;
    }

    // Creates a fixture library and opens it for writing. MakeFixtureLibrary returns a text that
    // is empty on success. A failure, or a library that opens read-only, gives null, so callers
    // check the pointer first.
    std::unique_ptr<library::CLibraryFile> OpenFixture(const char* name)
    {
        const std::string path = Path(name).toStdString();
        if (!fixture::MakeFixtureLibrary(path).empty())
            return nullptr;
        auto file = std::make_unique<library::CLibraryFile>();
        bool readOnly = true, created = false;
        if (file->OpenLibrary(path, &readOnly, &created) || readOnly)
            return nullptr;
        return file;
    }

private slots:
    void pictureIsStoredAndRemovedWithItsSource()
    {
        auto file = OpenFixture("cover.cds");
        QVERIFY(file);
        const QByteArray png = Png(30, 20);
        WriteFile(Path("cover.png"), png);
        const std::string source = Path("cover.png").toStdString();

        // The fixture is made without a picture here, so what follows is known to come from the
        // store call.
        QVERIFY(!HasEntryPicture(*file, MUSIC, ENTRY));
        Error error = StoreEntryPicture(*file, MUSIC, ENTRY, source);
        QVERIFY2(!error, error.describe().c_str());
        QVERIFY(HasEntryPicture(*file, MUSIC, ENTRY));
        // The stream must hold the file's bytes as they were, not a picture encoded anew.
        QCOMPARE(QByteArray::fromStdString(StreamBytes(*file)), png);
        QCOMPARE(CoverSource(*file), source);

        // A second picture replaces the first.
        const QByteArray second = Png(5, 5);
        WriteFile(Path("second.png"), second);
        QVERIFY(!StoreEntryPicture(*file, MUSIC, ENTRY, Path("second.png").toStdString()));
        // Comparing the whole stream would also show bytes left over from the first picture.
        QCOMPARE(QByteArray::fromStdString(StreamBytes(*file)), second);

        QVERIFY(!RemoveEntryPicture(*file, MUSIC, ENTRY));
        QVERIFY(!HasEntryPicture(*file, MUSIC, ENTRY));
        QCOMPARE(CoverSource(*file), std::string());
        // Removing what is not there is no error; an entry that is not there is.
        QVERIFY(!RemoveEntryPicture(*file, MUSIC, ENTRY));
        QCOMPARE(RemoveEntryPicture(*file, MUSIC, 9).code, ErrorCode::NotFound);
    }

    void badPictureIsRefusedBeforeAnythingChanges()
    {
        auto file = OpenFixture("bad.cds");
        QVERIFY(file);
        const QByteArray good = Png(12, 12);
        WriteFile(Path("good.png"), good);
        // A good picture is stored first, so that each refusal below can be seen to leave both its
        // bytes and its source path alone.
        QVERIFY(!StoreEntryPicture(*file, MUSIC, ENTRY, Path("good.png").toStdString()));

        QByteArray truncated = Png(64, 64);
        // A third of the file keeps the start of a real PNG but not its end.
        truncated.truncate(truncated.size() / 3);
        WriteFile(Path("truncated.png"), truncated);
        // The content is no picture although the name ends in .jpg, so the extension alone must
        // not be enough.
        WriteFile(Path("text.jpg"), "just some text");
        // A header claiming a picture far beyond what we decode.
        QByteArray huge = Png(1, 1);
        // In a PNG, bytes 16 to 19 hold the width, high byte first. A width of 1 is 00 00 00 01;
        // with 7F in front it reads 0x7F000001, or 2,130,706,433 pixels.
        huge[16] = char(0x7F); // width 0x7F000001
        WriteFile(Path("huge.png"), huge);
        // "missing.png" is never written, which covers a source that cannot be opened.
        for (const char* name : {"truncated.png", "text.jpg", "huge.png", "missing.png"}) {
            Error error = StoreEntryPicture(*file, MUSIC, ENTRY, Path(name).toStdString());
            QVERIFY2(error, name);
            QCOMPARE(QByteArray::fromStdString(StreamBytes(*file)), good);
            QCOMPARE(CoverSource(*file), Path("good.png").toStdString());
        }
        // Categories have no picture; a category's "entry number" 0 is refused.
        QCOMPARE(StoreEntryPicture(*file, MUSIC, 0, Path("good.png").toStdString()).code, ErrorCode::InvalidArgument);
    }

    void preferencesWriteOnlyWhatChanged()
    {
        const QString settingsPath = Path("prefs.cfg");
        {
            // This first store lives only inside the block. The dialogs work on a second one that
            // has read the values back from the file.
            CSettingsStore store(settingsPath.toStdString(), "u");
            QVERIFY(store.Open());
            store.WriteString(PREFERENCE_SECTION_NAME, "DefaultLib", "/data/music.cds");
            store.WriteInt(PREFERENCE_SECTION_NAME, "DefaultDepth", 3);
            QVERIFY(store.Save());
        }
        const std::string before = fixture::ReadWholeFile(settingsPath.toStdString());
        // The time is kept as well as the bytes, because rewriting the same content would leave
        // the bytes equal.
        const QDateTime modified = QFileInfo(settingsPath).lastModified();

        CSettingsStore store(settingsPath.toStdString(), "u");
        QVERIFY(store.Open());
        {
            CDlgPreference dialog(store);
            QCOMPARE(dialog.libraryEdit()->text(), QStringLiteral("/data/music.cds"));
            QCOMPARE(dialog.depthList()->currentIndex(), 3);
            // 256 items means that the valid indexes run from 0 to 255.
            QCOMPARE(dialog.depthList()->count(), 256);
            dialog.accept();
        }
        // OK with nothing edited must not even mark the store as modified.
        QVERIFY(!store.IsModified());
        QCOMPARE(fixture::ReadWholeFile(settingsPath.toStdString()), before);
        QCOMPARE(QFileInfo(settingsPath).lastModified(), modified);

        {
            CDlgPreference dialog(store);
            dialog.stylesheetEdit()->setText(QStringLiteral("/x/report.xsl"));
            dialog.reject(); // cancel writes nothing
        }
        QCOMPARE(fixture::ReadWholeFile(settingsPath.toStdString()), before);

        {
            CDlgPreference dialog(store);
            dialog.libraryEdit()->clear(); // no library at start: the key stays, empty
            dialog.accept();
        }
        // A new store shows what reached the disk. The empty stylesheet proves that the path typed
        // before Cancel was not carried along by the later OK, and the depth is still 3.
        CSettingsStore reread(settingsPath.toStdString(), "u");
        QVERIFY(reread.Open());
        PreferenceValues values = ReadPreferences(reread);
        QCOMPARE(values.defaultLibrary, std::string());
        QCOMPARE(values.stylesheet, std::string());
        QCOMPARE(values.depthIndex, 3);
    }

    // A settings file that cannot be written is said at OK; the change stays
    // in the store for the next save.
    void aFailedSaveIsShown()
    {
        // A plain file stands where the settings path needs a folder, so nothing can be created
        // below it, whatever rights the user has.
        QFile blocker(Path("not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        CSettingsStore store(Path("not-a-folder/prefs.cfg").toStdString(), "u");
        // The result is not checked, as no settings file can exist at this path.
        store.Open();
        QStringList messages;
        // The hook answers each message box with OK, so the test does not wait for a user. It
        // holds a reference to the local list and must be taken out before that list goes out of
        // scope.
        SetMessageHook([&messages](const MessageRequest& request) {
            messages << request.text;
            return QMessageBox::Ok;
        });
        {
            CDlgPreference dialog(store);
            dialog.stylesheetEdit()->setText(QStringLiteral("/x/report.xsl"));
            dialog.accept();
        }
        SetMessageHook({});
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("prefs.cfg")), qPrintable(messages[0]));
        // The store still counts as modified and still holds the new value, so a later save can
        // write it.
        QVERIFY(store.IsModified());
        QCOMPARE(ReadPreferences(store).stylesheet, std::string("/x/report.xsl"));
    }

    void depthOutsideTheListSelectsNothing()
    {
        CSettingsStore store(Path("depth.cfg").toStdString(), "u");
        QVERIFY(store.Open());
        // 300 lies beyond the last index, 255, so the list shows no selection, index -1. OK then
        // writes that -1 in place of the 300.
        store.WriteInt(PREFERENCE_SECTION_NAME, "DefaultDepth", 300);
        CDlgPreference dialog(store);
        QCOMPARE(dialog.depthList()->currentIndex(), -1);
        dialog.accept();
        QCOMPARE(store.ReadInt(PREFERENCE_SECTION_NAME, "DefaultDepth", 0), -1);
    }
};

// The test class is declared in a .cpp, so its moc output has to be included below.
QTEST_MAIN(CommandsTest)
#include "CommandsTest.moc"
