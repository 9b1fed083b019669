// The add-CD/DVD dialog over a fake drive: pick the drive, see the preview,
// edit a title, add, and find the entry in the library; closing the dialog
// during a scan cancels it and leaves the tray unlocked. CDDB lookups run
// against a loopback server: one that stalls never freezes the window or
// its closing, several matches go through the picker, and the same disc is
// not looked up twice.
#include "../../drives/CddbServerFixture.h"
#include "enrol/disc/FolderMountService.h"
#include "enrol/ui/CCddbMatchPicker.h"
#include "enrol/ui/CEnrollCDDialog.h"
#include "enrol/ui/CProgressWindow.h"
#include "enrol/ui/CSubFolderList.h"

#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/scsi/FakeDriveTransport.h"
#include "platform/storage/StorageStream.h"
#include "catalogue/settings/CSettingsStore.h"
#include "ui/CLibraryController.h"
#include "ui/EntryPicture.h"
#include "ui/MessageBoxes.h"
#include "ui/controls/ControlSettings.h"
#include "ui/dialogs/CHelpWindow.h"
#include "ui/ProgramGlobals.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace orbica;
using namespace orbica::enrol;
using namespace orbica::enrol::ui;

namespace {

// A manager with one fake drive from a model of tests/data/drives; a data
// disc's files are the folder given.
struct Rig {
    Rig(const char* model, const QString& files, const char* secondModel = nullptr)
    {
        scsi::DiscModel disc;
        Error error;
        const std::string path = std::string(ORBICA_TEST_DATA_DIR) + "/drives/" + model;
        if (!scsi::LoadDiscModel(path, &disc, &error))
            qFatal("%s", error.describe().c_str());
        auto owned = std::make_unique<scsi::FakeDriveTransport>(disc, "fake");
        drive = owned.get();
        manager.SetLabelQuery([this](const drives::CDDriveInfo&, std::string* label) {
            if (!drive->Model().label)
                return false;
            *label = *drive->Model().label;
            return true;
        });
        manager.SetDesktopService(std::make_shared<FolderMountService>(files.toStdString()));
        manager.AddDrive(std::move(owned), false);
        if (secondModel) {
            if (!scsi::LoadDiscModel(std::string(ORBICA_TEST_DATA_DIR) + "/drives/" + secondModel, &disc, &error))
                qFatal("%s", error.describe().c_str());
            manager.AddDrive(std::make_unique<scsi::FakeDriveTransport>(disc, "second"), false);
        }
    }
    scsi::FakeDriveTransport* drive = nullptr;
    drives::CCDDriveManager manager;
};

using drives::test::CannedAnswer;
using drives::test::CddbServerFixture;

// A server that knows the disc under two matches and returns the record of
// each with its own titles.
CannedAnswer TwoMatches(const std::string& request, const std::string& id)
{
    if (request.find("cddb+query+" + id) != std::string::npos)
        return {CddbServerFixture::HttpAnswer("211 Found inexact matches, list follows\r\nrock " + id +
                                              " First Band / First Album\r\njazz " + id +
                                              " Second Band / Second Album\r\n.\r\n")};
    for (const char* category : {"rock", "jazz"})
        if (request.find(std::string("cddb+read+") + category + "+" + id) != std::string::npos)
            return {CddbServerFixture::HttpAnswer(std::string("210 ") + category + " " + id +
                                                  " CD database entry follows\r\n# xmcd\r\nDISCID=" + id +
                                                  "\r\nDTITLE=x / y\r\nDYEAR=2001\r\nTTITLE0=" + category +
                                                  " one\r\nTTITLE1=" + category + " two\r\n.\r\n")};
    return {CddbServerFixture::HttpAnswer("500 Unrecognized command\r\n")};
}

std::string DiscId(drives::CCDDriveManager& manager)
{
    drives::CddbDiscId id;
    std::string label;
    if (!manager.ReadDisc(0, &label) || !manager.GetDiscId(0, &id))
        return {};
    return id.hex();
}

} // namespace

class DiscDialogTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<shell::CLibraryController> m_controller;
    library::CategoryPath m_category;

    // Adds the disc of drive 0 through a dialog after fill has had its say;
    // the entry's number, or -1 when it was not added.
    int AddThroughDialog(Rig& rig, const std::function<void(CEnrollCDDialog&)>& fill = {})
    {
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        QSignalSpy preview(&dialog, &CEnrollCDDialog::previewReady);
        dialog.SelectDrive(0);
        if (!preview.wait(5000))
            return -1;
        if (fill)
            fill(dialog);
        QSignalSpy added(&dialog, &CEnrollCDDialog::discAdded);
        dialog.findChild<QPushButton*>("add")->click();
        if (!added.wait(10000))
            return -1;
        return static_cast<int>(added.at(0).at(1).toUInt());
    }

private slots:
    void init()
    {
        m_controller = std::make_unique<shell::CLibraryController>();
        QVERIFY(!m_controller->CreateNew((m_dir.path() + "/lib.cds").toStdString()));
        m_category.clear();
        QCOMPARE(library::AddCategory(m_controller->unguardedLibrary().GetCatalogDoc(), "Discs", "", &m_category), 1);
        QDir(m_dir.path()).mkpath("files/docs");
        QFile file(m_dir.path() + "/files/docs/readme.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
    }

    void pickPreviewEditAndAdd()
    {
        Rig rig("cd-extra.json", m_dir.path() + "/files");
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        dialog.show();
        QSignalSpy preview(&dialog, &CEnrollCDDialog::previewReady);
        dialog.SelectDrive(0);
        QVERIFY(preview.wait(5000));
        auto* tree = dialog.findChild<QTreeWidget*>("preview");
        QCOMPARE(tree->topLevelItemCount(), 13); // 12 tracks and the folder "docs/"
        QCOMPARE(tree->topLevelItem(0)->text(1), QString("Track 1"));
        QCOMPARE(tree->topLevelItem(12)->text(1), QString("docs/"));
        // Track number, length and ISRC cannot be edited; the texts can.
        dialog.show();
        auto editors = [&]() { return tree->viewport()->findChildren<QLineEdit*>(); };
        for (int column : {0, 2, 4}) {
            emit tree->itemDoubleClicked(tree->topLevelItem(0), column);
            QVERIFY(editors().isEmpty());
        }
        emit tree->itemDoubleClicked(tree->topLevelItem(0), 5);
        QCOMPARE(editors().size(), 1);
        QTest::keyClick(editors().first(), Qt::Key_Escape);
        QTRY_VERIFY(editors().isEmpty());
        tree->topLevelItem(0)->setText(1, "Overture");
        tree->topLevelItem(0)->setText(3, "Soloist");
        tree->topLevelItem(0)->setText(6, "Writer");
        dialog.findChild<QLineEdit*>("label")->setText("Mixed disc");
        dialog.findChild<QLineEdit*>("artist")->setText("Band");

        // The options chosen are kept for the next disc.
        CSettingsStore settings((m_dir.path() + "/orbica.cfg").toStdString(), "tester");
        QVERIFY(settings.Open());
        shell::SetControlSettings(&settings);
        dialog.findChild<QCheckBox*>("archives")->setChecked(false);

        QSignalSpy ended(&dialog, &CEnrollCDDialog::scanEnded);
        auto* add = dialog.findChild<QPushButton*>("add");
        QVERIFY(add->isEnabled());
        add->click();
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.at(0).at(0).toInt(), int(EnrolResult::Done));

        const CCatalogXmlDoc& doc = m_controller->unguardedLibrary().GetCatalogDoc();
        pugi::xml_node entry = library::FindDisc(doc, m_category, 1);
        QVERIFY(entry);
        QCOMPARE(QString(entry.child_value("h")), QString("Mixed disc"));
        QCOMPARE(QString(entry.child_value("q")), QString("Band"));
        QCOMPARE(QString(entry.child_value("p")), QString("3"));
        QVERIFY(!rig.drive->TrayLocked());
        std::unique_ptr<storage::StorageStream> stream = m_controller->unguardedLibrary().GetStorage().openStream(
            library::ContentStreamName(m_category, 1), storage::OpenMode::ReadOnly);
        QVERIFY(stream);
        std::string bytes;
        QVERIFY(!stream->readToEnd(bytes, 1 << 20));
        QVERIFY(bytes.find("<b><c>Overture</c><f>cda</f>") != std::string::npos); // the edited title
        QVERIFY(bytes.find("<j>Soloist</j>") != std::string::npos);              // performer
        QVERIFY(bytes.find("<l>Writer</l>") != std::string::npos);               // songwriter
        QVERIFY(bytes.find("<c>readme.txt</c>") != std::string::npos);

        QCOMPARE(settings.ReadInt("serialized_param", "param_addcd", 0), 0x5C);
        auto* server = dialog.findChild<QLineEdit*>("cddbServer");
        server->setText("http://127.0.0.1:1/~cddb/cddb.cgi");
        emit server->editingFinished();
        CEnrollCDDialog next(*m_controller, rig.manager, m_category);
        QVERIFY(!next.findChild<QCheckBox*>("archives")->isChecked());
        QCOMPARE(next.findChild<QLineEdit*>("cddbServer")->text(), QString("http://127.0.0.1:1/~cddb/cddb.cgi"));
        QVERIFY(next.findChild<QCheckBox*>("thumbnails")->isChecked());
        shell::SetControlSettings(nullptr);
    }

    void theProgressWindowShowsTheWalkAndItsCancelStopsIt()
    {
        Rig rig("data.json", m_dir.path() + "/files");
        for (int i = 0; i < 3000; ++i) {
            QFile file(m_dir.path() + QString("/files/docs/p%1").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        QSignalSpy preview(&dialog, &CEnrollCDDialog::previewReady);
        dialog.SelectDrive(0);
        QVERIFY(preview.wait(5000));
        QSignalSpy ended(&dialog, &CEnrollCDDialog::scanEnded);
        dialog.findChild<QPushButton*>("add")->click();
        auto* progress = dialog.findChild<CProgressWindow*>();
        QVERIFY(progress);
        QVERIFY(progress->isOpen());
        QTest::keyClick(progress, Qt::Key_Escape); // as its Cancel does
        QVERIFY(ended.wait(10000));
        const int result = ended.at(0).at(0).toInt();
        QVERIFY(result == int(EnrolResult::Cancelled) || result == int(EnrolResult::Done));
        QVERIFY(!dialog.findChild<CProgressWindow*>());
        QVERIFY(!rig.drive->TrayLocked());
    }

    void aSubFolderWithOptionsOfItsOwn()
    {
        QFile top(m_dir.path() + "/files/top.txt");
        QVERIFY(top.open(QIODevice::WriteOnly));
        top.close();
        Rig rig("data.json", m_dir.path() + "/files");
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        QSignalSpy preview(&dialog, &CEnrollCDDialog::previewReady);
        dialog.SelectDrive(0);
        QVERIFY(preview.wait(5000));
        QVERIFY2(!dialog.AddSubFolderException(), "nothing selected at the root");
        auto* tree = dialog.findChild<QTreeWidget*>("preview");
        QCOMPARE(tree->topLevelItem(0)->text(1), QString("docs/"));
        tree->setCurrentItem(tree->topLevelItem(0));
        QVERIFY(dialog.AddSubFolderException());
        auto* exceptions = dialog.findChild<CSubFolderList*>("exceptions");
        QCOMPARE(exceptions->rowCount(), 1);
        QCOMPARE(exceptions->folderAt(0), m_dir.path() + "/files/docs");
        QVERIFY2(!dialog.AddSubFolderException(), "listed already");
        // The first row has every mark off: docs is left out with what it holds.
        QSignalSpy ended(&dialog, &CEnrollCDDialog::scanEnded);
        dialog.findChild<QPushButton*>("add")->click();
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.at(0).at(0).toInt(), int(EnrolResult::Done));
        const CCatalogXmlDoc& doc = m_controller->unguardedLibrary().GetCatalogDoc();
        pugi::xml_node entry = library::FindDisc(doc, m_category, 1);
        QCOMPARE(QString(entry.child("a1").child("a3").child_value("a4")), QString("/docs"));
        std::unique_ptr<storage::StorageStream> stream = m_controller->unguardedLibrary().GetStorage().openStream(
            library::ContentStreamName(m_category, 1), storage::OpenMode::ReadOnly);
        std::string bytes;
        QVERIFY(stream && !stream->readToEnd(bytes, 1 << 20));
        QVERIFY2(bytes.find("<c>top.txt</c>") != std::string::npos, bytes.c_str());
        QVERIFY(bytes.find("<c>docs</c>") == std::string::npos);
        QVERIFY(bytes.find("readme.txt") == std::string::npos);
    }

    void aCoverPictureGoesWithTheDiscAdded()
    {
        Rig rig("audio-one-track.json", m_dir.path() + "/files");
        const QString picture = m_dir.path() + "/cover.png";
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        QSignalSpy preview(&dialog, &CEnrollCDDialog::previewReady);
        dialog.SelectDrive(0);
        QVERIFY(preview.wait(5000));
        dialog.SetCoverPicture(picture);
        QCOMPARE(dialog.findChild<QLabel*>("coverName")->text(), QString("cover.png"));
        QSignalSpy added(&dialog, &CEnrollCDDialog::discAdded);
        dialog.findChild<QPushButton*>("add")->click();
        QVERIFY(added.wait(10000));
        const uint16_t n = static_cast<uint16_t>(added.at(0).at(1).toUInt());
        library::CLibraryFile& file = m_controller->unguardedLibrary();
        QVERIFY(shell::HasEntryPicture(file, m_category, n));
        QCOMPARE(QString(library::FindDisc(file.GetCatalogDoc(), m_category, n).child_value("u")), picture);
        QVERIFY(dialog.coverPicture().isEmpty()); // the next disc starts without one
    }

    // A disc whose run fails only at the library's save (here files may not
    // grow) stays in the open library, which is marked modified, and the
    // next save writes it.
    void aDiscWhoseSaveFailsStaysAddedForTheNextSave()
    {
        Rig rig("audio-one-track.json", m_dir.path() + "/files");
        QVERIFY(!m_controller->Save());
        QVERIFY(!m_controller->isModified());
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        QSignalSpy preview(&dialog, &CEnrollCDDialog::previewReady);
        dialog.SelectDrive(0);
        QVERIFY(preview.wait(5000));
        QSignalSpy ended(&dialog, &CEnrollCDDialog::scanEnded);
        const QString path = m_dir.path() + "/lib.cds";
        struct rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = static_cast<rlim_t>(QFileInfo(path).size());
        setrlimit(RLIMIT_FSIZE, &limit);
        dialog.findChild<QPushButton*>("add")->click();
        const bool finished = ended.wait(10000);
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(finished);
        QCOMPARE(ended.at(0).at(0).toInt(), int(EnrolResult::Failed));
        QVERIFY2(ended.at(0).at(1).toString().contains("was added, but the library could not be saved"),
                 qPrintable(ended.at(0).at(1).toString()));
        QVERIFY(library::FindDisc(m_controller->unguardedLibrary().GetCatalogDoc(), m_category, 1));
        QVERIFY(m_controller->isModified());

        QVERIFY(!m_controller->Save());
        QVERIFY(!m_controller->Close());
        QVERIFY(!m_controller->Open(path.toStdString()));
        QVERIFY(library::FindDisc(m_controller->unguardedLibrary().GetCatalogDoc(), m_category, 1));
        QVERIFY(m_controller->unguardedLibrary().GetStorage().hasElement(library::ContentStreamName(m_category, 1)));
    }

    void leavingEditedTrackTextsAsksFirst()
    {
        Rig rig("audio-isrc-from-3.json", m_dir.path() + "/files", "audio-one-track.json");
        QCOMPARE(rig.manager.GetDriveCount(), 2);
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        QSignalSpy preview(&dialog, &CEnrollCDDialog::previewReady);
        dialog.SelectDrive(0);
        QVERIFY(preview.wait(5000));
        auto* tree = dialog.findChild<QTreeWidget*>("preview");
        tree->topLevelItem(0)->setText(1, "Edited");
        QStringList asked;
        bool giveUp = false;
        shell::SetMessageHook([&](const shell::MessageRequest& request) {
            asked << request.text;
            return giveUp ? QMessageBox::Yes : QMessageBox::No;
        });
        auto* drives = dialog.findChild<QListWidget*>("drives");
        drives->setCurrentRow(1);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(drives->currentRow(), 0);
        QVERIFY(!dialog.IsPreviewing());
        QCOMPARE(tree->topLevelItem(0)->text(1), QString("Edited"));
        giveUp = true;
        drives->setCurrentRow(1);
        QVERIFY(preview.wait(5000));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(tree->topLevelItemCount(), 1); // the other disc
        shell::SetMessageHook({});
    }

    // A data disc shown after an audio one has the file columns alone; the
    // album typed names the disc; Help and F1 open the dialog's own page.
    void aDataDiscAfterAnAudioDiscAndTheAlbumNamingTheDisc()
    {
        Rig rig("audio-isrc-from-3.json", m_dir.path() + "/files", "data.json");
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        dialog.show();
        QSignalSpy preview(&dialog, &CEnrollCDDialog::previewReady);
        dialog.SelectDrive(0);
        QVERIFY(preview.wait(5000));
        auto* tree = dialog.findChild<QTreeWidget*>("preview");
        QCOMPARE(tree->columnCount(), 7);
        auto* label = dialog.findChild<QLineEdit*>("label");
        auto* album = dialog.findChild<QLineEdit*>("album");
        QTest::keyClicks(album, "Kind of Blue");
        QCOMPARE(label->text(), QString("Kind of Blue"));
        label->setText("My own name");
        QCOMPARE(album->text(), QString("Kind of Blue")); // and not the other way round

        dialog.SelectDrive(1);
        QVERIFY(preview.wait(5000));
        QCOMPARE(tree->columnCount(), 4);
        QCOMPARE(tree->headerItem()->text(1), QString("Name"));

        const std::string resources = shell::theResourceFolder;
        shell::theResourceFolder = ORBICA_SOURCE_DIR "/resources";
        dialog.findChild<QPushButton*>("help")->click();
        auto* help = dialog.window()->findChild<shell::CHelpWindow*>();
        if (!help)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<shell::CHelpWindow*>(top))
                    help = window;
        QVERIFY(help);
        QVERIFY2(help->currentPage().endsWith("/help/en/addcd.html"), qPrintable(help->currentPage()));
        delete help;
        shell::theResourceFolder = resources;
    }

    // Update mode reads the disc into the entry chosen: same place, same
    // number, its name kept, the disc's new files in it.
    void updatingADiscEntryReadsItAgainInPlace()
    {
        Rig rig("data.json", m_dir.path() + "/files", "audio-one-track.json");
        const int added = AddThroughDialog(
            rig, [](CEnrollCDDialog& dialog) { dialog.findChild<QLineEdit*>("label")->setText("Backups"); });
        QVERIFY(added > 0);
        const auto n = static_cast<uint16_t>(added);
        QFile later(m_dir.path() + "/files/later.txt");
        QVERIFY(later.open(QIODevice::WriteOnly));
        later.close();
        if (rig.drive->TrayOpen()) { // the disc goes back in
            rig.manager.RefreshTrayStates();
            rig.manager.ToggleTray(0);
        }
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        QVERIFY(!dialog.SetUpdateEntry(n + 1));
        QVERIFY(dialog.SetUpdateEntry(n));
        QCOMPARE(dialog.findChild<QLineEdit*>("label")->text(), QString("Backups"));
        QSignalSpy preview(&dialog, &CEnrollCDDialog::previewReady);
        // Another disc is read into the entry only when the user says so.
        QStringList asked;
        shell::SetMessageHook([&](const shell::MessageRequest& request) {
            asked << request.text;
            return QMessageBox::No;
        });
        dialog.SelectDrive(1);
        QVERIFY(preview.wait(5000));
        dialog.findChild<QPushButton*>("add")->click();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].contains("BACKUP 2004"));
        QVERIFY(!dialog.IsScanning());
        dialog.SelectDrive(0);
        QVERIFY(preview.wait(5000));
        QCOMPARE(dialog.findChild<QLineEdit*>("label")->text(), QString("Backups")); // not the label as read
        auto* update = dialog.findChild<QPushButton*>("add");
        QCOMPARE(update->text(), QString("Update"));
        QSignalSpy ended(&dialog, &CEnrollCDDialog::scanEnded);
        update->click();
        QVERIFY2(ended.wait(10000), qPrintable(dialog.findChild<QLabel*>("status")->text()));
        QCOMPARE(ended.at(0).at(0).toInt(), int(EnrolResult::Done));
        QCOMPARE(asked.size(), 1); // the same disc: nothing asked
        shell::SetMessageHook({});
        const CCatalogXmlDoc& doc = m_controller->unguardedLibrary().GetCatalogDoc();
        QVERIFY(!library::FindDisc(doc, m_category, n + 1)); // no second entry
        QCOMPARE(QString(library::FindDisc(doc, m_category, n).child_value("h")), QString("Backups"));
        std::unique_ptr<storage::StorageStream> stream = m_controller->unguardedLibrary().GetStorage().openStream(
            library::ContentStreamName(m_category, n), storage::OpenMode::ReadOnly);
        std::string bytes;
        QVERIFY(stream && !stream->readToEnd(bytes, 1 << 20));
        QVERIFY(bytes.find("<c>later.txt</c>") != std::string::npos);
    }

    // The disc's UPC fills the catalogue number; comment and price are the
    // user's, and an update shows and keeps them.
    void commentCatalogueNumberAndPriceGoWithTheEntry()
    {
        Rig rig("audio-one-track.json", m_dir.path() + "/files");
        QString catalogueNumber, label;
        const int added = AddThroughDialog(rig, [&](CEnrollCDDialog& dialog) {
            catalogueNumber = dialog.findChild<QLineEdit*>("catalogueNumber")->text();
            label = dialog.findChild<QLineEdit*>("label")->text();
            dialog.findChild<QLineEdit*>("comment")->setText("Signed copy");
            dialog.findChild<QLineEdit*>("price")->setText("12.50");
        });
        QVERIFY(added > 0);
        const auto n = static_cast<uint16_t>(added);
        QCOMPARE(catalogueNumber, QString("4006381333931"));
        QCOMPARE(label, QString("Example Disc")); // the album
        const CCatalogXmlDoc& doc = m_controller->unguardedLibrary().GetCatalogDoc();
        pugi::xml_node entry = library::FindDisc(doc, m_category, n);
        QCOMPARE(QString(entry.child_value("t")), QString("4006381333931"));
        QCOMPARE(QString(entry.child_value("f")), QString("Signed copy"));
        QCOMPARE(QString(entry.child_value("s")), QString("12.50"));

        if (rig.drive->TrayOpen()) { // the disc goes back in
            rig.manager.RefreshTrayStates();
            rig.manager.ToggleTray(0);
        }
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        QVERIFY(dialog.SetUpdateEntry(n));
        QCOMPARE(dialog.findChild<QLineEdit*>("comment")->text(), QString("Signed copy"));
        QCOMPARE(dialog.findChild<QLineEdit*>("price")->text(), QString("12.50"));
        QSignalSpy preview(&dialog, &CEnrollCDDialog::previewReady);
        dialog.SelectDrive(0);
        QVERIFY(preview.wait(5000));
        QCOMPARE(dialog.findChild<QLineEdit*>("comment")->text(), QString("Signed copy"));
        dialog.findChild<QLineEdit*>("price")->setText("9");
        QSignalSpy ended(&dialog, &CEnrollCDDialog::scanEnded);
        dialog.findChild<QPushButton*>("add")->click();
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.at(0).at(0).toInt(), int(EnrolResult::Done));
        entry = library::FindDisc(doc, m_category, n);
        QCOMPARE(QString(entry.child_value("f")), QString("Signed copy"));
        QCOMPARE(QString(entry.child_value("s")), QString("9"));
    }

    // Every audio CD reads as "AUDIO CD": another one is told apart by its
    // tracks before it replaces the entry's.
    void updatingWithAnotherAudioDiscAsksFirst()
    {
        Rig rig("audio-isrc-from-3.json", m_dir.path() + "/files", "audio-one-track.json");
        const int added = AddThroughDialog(rig);
        QVERIFY(added > 0);
        const auto n = static_cast<uint16_t>(added);
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        QVERIFY(dialog.SetUpdateEntry(n));
        QSignalSpy preview(&dialog, &CEnrollCDDialog::previewReady);
        dialog.SelectDrive(1);
        QVERIFY(preview.wait(5000));
        QStringList asked;
        shell::SetMessageHook([&](const shell::MessageRequest& request) {
            asked << request.text;
            return QMessageBox::No;
        });
        dialog.findChild<QPushButton*>("add")->click();
        shell::SetMessageHook({});
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].contains("4 tracks"), qPrintable(asked[0]));
        QVERIFY(!dialog.IsScanning());
        const CCatalogXmlDoc& doc = m_controller->unguardedLibrary().GetCatalogDoc();
        QCOMPARE(QString(library::FindDisc(doc, m_category, n).child_value("n")), QString("4"));
    }

    // A disc put into the drive shown is read at once; one whose track texts
    // were edited is not read over them.
    void aMediaChangeReadsTheDriveShownAgain()
    {
        Rig rig("audio-isrc-from-3.json", m_dir.path() + "/files", "data.json");
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        QSignalSpy preview(&dialog, &CEnrollCDDialog::previewReady);
        dialog.SelectDrive(0);
        QVERIFY(preview.wait(5000));
        dialog.MediaChanged("second"); // not the drive shown
        dialog.MediaChanged("/dev/sr9");
        QVERIFY(!dialog.IsPreviewing());
        dialog.MediaChanged("fake");
        QVERIFY(dialog.IsPreviewing());
        QVERIFY(preview.wait(5000));
        auto* tree = dialog.findChild<QTreeWidget*>("preview");
        auto* add = dialog.findChild<QPushButton*>("add");
        tree->topLevelItem(0)->setText(1, "Edited");
        dialog.MediaChanged("fake");
        QVERIFY(!dialog.IsPreviewing());
        QCOMPARE(tree->topLevelItem(0)->text(1), QString("Edited"));
        QVERIFY(!add->isEnabled());

        // After an add the disc comes out (and the next goes in): what the
        // add said stays on the status line.
        tree->topLevelItem(0)->setText(1, "Track 1");
        dialog.MediaChanged("fake");
        QVERIFY(preview.wait(5000));
        QSignalSpy ended(&dialog, &CEnrollCDDialog::scanEnded);
        add->click();
        QVERIFY(ended.wait(10000));
        dialog.MediaChanged("fake");
        QVERIFY(preview.wait(5000));
        auto* status = dialog.findChild<QLabel*>("status");
        QVERIFY2(status->text().contains("was added"), qPrintable(status->text()));
        // The drive's row tells what it holds: nothing now that it is out.
        auto* drives = dialog.findChild<QListWidget*>("drives");
        QVERIFY2(drives->item(0)->text().endsWith("no readable disc"), qPrintable(drives->item(0)->text()));
        dialog.SelectDrive(1);
        QVERIFY(preview.wait(5000));
        QVERIFY2(drives->item(1)->text().endsWith(": data disc"), qPrintable(drives->item(1)->text()));
    }

    // The depth chosen limits the walk of a data disc.
    void theScanDepthLimitsTheWalk()
    {
        Rig rig("data.json", m_dir.path() + "/files");
        const int added = AddThroughDialog(
            rig, [](CEnrollCDDialog& dialog) { dialog.findChild<QComboBox*>("depth")->setCurrentIndex(1); });
        QVERIFY(added > 0);
        const auto n = static_cast<uint16_t>(added);
        const CCatalogXmlDoc& doc = m_controller->unguardedLibrary().GetCatalogDoc();
        QCOMPARE(QString(library::FindDisc(doc, m_category, n).child_value("l")), QString("1"));
        std::unique_ptr<storage::StorageStream> stream = m_controller->unguardedLibrary().GetStorage().openStream(
            library::ContentStreamName(m_category, n), storage::OpenMode::ReadOnly);
        std::string bytes;
        QVERIFY(stream && !stream->readToEnd(bytes, 1 << 20));
        QVERIFY(bytes.find("<c>docs</c>") != std::string::npos);
        QVERIFY(bytes.find("readme.txt") == std::string::npos);
    }

    // Esc is no way out (the close box and Close are).
    void escapeDoesNotCloseTheDialog()
    {
        Rig rig("data.json", m_dir.path() + "/files");
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(dialog.findChild<QLineEdit*>("label"), Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        dialog.findChild<QPushButton*>("close")->click();
        QVERIFY(!dialog.isVisible());
    }

    void browsingTheFoldersOfADataDisc()
    {
        QDir(m_dir.path()).mkpath("files/docs/deep");
        Rig rig("data.json", m_dir.path() + "/files");
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        QSignalSpy preview(&dialog, &CEnrollCDDialog::previewReady);
        dialog.SelectDrive(0);
        QVERIFY(preview.wait(5000));
        auto* tree = dialog.findChild<QTreeWidget*>("preview");
        auto rowNamed = [&](const QString& name) -> QTreeWidgetItem* {
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                if (tree->topLevelItem(i)->text(1) == name)
                    return tree->topLevelItem(i);
            return nullptr;
        };
        QVERIFY(!rowNamed("..")); // the disc's root
        QVERIFY(rowNamed("docs/"));
        dialog.OpenPreviewRow(rowNamed("docs/"));
        QVERIFY(QTest::qWaitFor([&]() { return dialog.listing().relative == "docs"; }, 5000));
        QCOMPARE(tree->topLevelItem(0)->text(1), QString(".."));
        QCOMPARE(tree->topLevelItem(1)->text(1), QString("deep/"));
        QVERIFY(rowNamed("readme.txt"));
        QCOMPARE(rowNamed("readme.txt")->text(2), QString("5 bytes"));
        dialog.OpenPreviewRow(rowNamed("readme.txt")); // a file opens nothing
        QTest::qWait(50);
        QCOMPARE(QString::fromStdString(dialog.listing().relative), QString("docs"));
        dialog.OpenPreviewRow(rowNamed(".."));
        QVERIFY(QTest::qWaitFor([&]() { return dialog.listing().relative.empty(); }, 5000));
        QVERIFY(rowNamed("docs/"));
        QVERIFY(!rowNamed(".."));
    }

    void closingDuringTheScanCancelsAndUnlocks()
    {
        Rig rig("data.json", m_dir.path() + "/files");
        // Many files, so that the walk is still running when Close comes.
        for (int i = 0; i < 3000; ++i) {
            QFile file(m_dir.path() + QString("/files/docs/f%1").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        auto dialog = std::make_unique<CEnrollCDDialog>(*m_controller, rig.manager, m_category);
        QSignalSpy preview(dialog.get(), &CEnrollCDDialog::previewReady);
        dialog->SelectDrive(0);
        QVERIFY(preview.wait(5000));
        dialog->findChild<QPushButton*>("add")->click();
        dialog->findChild<QPushButton*>("close")->click();
        dialog.reset();
        QVERIFY(!rig.drive->TrayLocked());
        int lastPrevent = -1;
        for (const scsi::FakeCommandRecord& record : rig.drive->Log())
            if (record.cdb.size() > 4 && record.cdb[0] == 0x1E)
                lastPrevent = record.cdb[4] & 0x01;
        QCOMPARE(lastPrevent, 0); // locked for the scan, unlocked at its end
        const CCatalogXmlDoc& doc = m_controller->unguardedLibrary().GetCatalogDoc();
        // Either the scan had finished (an entry) or it was cancelled (none,
        // and no stream of it): never half of it.
        const bool added = bool(library::FindDisc(doc, m_category, 1));
        QCOMPARE(m_controller->unguardedLibrary().GetStorage().hasElement(library::ContentStreamName(m_category, 1)), added);
    }

    // The server typed is watched: once it answers, the dialog says it is
    // on line and offers its sites; a site chosen becomes the server and the
    // choice is kept. With no server typed nothing is watched.
    void theOnlineCheckOffersTheSitesOfTheServerTyped()
    {
        std::atomic<int> port {0};
        CddbServerFixture server([&port](const std::string& request) {
            if (request.find("sites") == std::string::npos)
                return CannedAnswer {CddbServerFixture::HttpAnswer("202 No match found\r\n")};
            return CannedAnswer {CddbServerFixture::HttpAnswer(
                "210 OK, site list follows\r\n127.0.0.1 http " + std::to_string(port.load()) +
                " /~cddb/cddb.cgi N000.00 W000.00 Here\r\nmirror.invalid http 8080 /~cddb/cddb.cgi N000.00 W000.00 "
                "Mirror\r\n.\r\n")};
        });
        port = server.port();
        CSettingsStore settings((m_dir.path() + "/orbica.cfg").toStdString(), "tester");
        QVERIFY(settings.Open());
        shell::SetControlSettings(&settings);
        Rig rig("audio-one-track.json", m_dir.path() + "/files");
        {
            CEnrollCDDialog quiet(*m_controller, rig.manager, m_category);
            QVERIFY(quiet.findChild<QLabel*>("cddbState")->text().isEmpty());
            QVERIFY(!quiet.findChild<QComboBox*>("cddbSites")->isVisibleTo(&quiet));
        }
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        dialog.show();
        auto* typed = dialog.findChild<QLineEdit*>("cddbServer");
        typed->setText(QString::fromStdString(server.url()));
        // Enter ends the typing, and opens nothing (no picture chooser).
        bool opened = false;
        QTimer::singleShot(300, &dialog, [&]() {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &dialog) {
                opened = true;
                modal->close();
            }
        });
        QTest::keyClick(typed, Qt::Key_Return);
        QTest::qWait(400);
        QVERIFY(!opened);
        QVERIFY(QTest::qWaitFor([&]() { return dialog.IsCddbOnline(); }, 20000));
        QCOMPARE(dialog.findChild<QLabel*>("cddbState")->text(), QString("on line"));
        auto* sites = dialog.findChild<QComboBox*>("cddbSites");
        QVERIFY(sites->isVisibleTo(&dialog));
        QCOMPARE(sites->count(), 2);
        QCOMPARE(sites->itemText(1), QString("mirror.invalid, 8080, Mirror"));
        QCOMPARE(sites->currentIndex(), 0); // nothing saved: the first, now saved
        QCOMPARE(QString::fromStdString(settings.ReadString("FreeDBSelected", "site_name")), QString("127.0.0.1"));
        emit sites->activated(1);
        QCOMPARE(typed->text(), QString("http://mirror.invalid:8080/~cddb/cddb.cgi"));
        QCOMPARE(QString::fromStdString(settings.ReadString("FreeDBSelected", "site_name")), QString("mirror.invalid"));
        QCOMPARE(QString::fromStdString(settings.ReadString("FreeDBSelected", "server_url")),
                 QString("http://mirror.invalid:8080/~cddb/cddb.cgi"));
        QVERIFY(dialog.IsCddbOnline()); // the check goes on watching the server that offered them
        shell::SetControlSettings(nullptr);
    }

    void aStallingCddbServerNeverFreezesTheWindow()
    {
        Rig rig("audio-isrc-from-3.json", m_dir.path() + "/files");
        CddbServerFixture server([](const std::string&) { return CannedAnswer {"", 60000, 0}; });
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        dialog.findChild<QLineEdit*>("cddbServer")->setText(QString::fromStdString(server.url()));
        dialog.show();
        dialog.SelectDrive(0);
        // The window goes on working while the server says nothing.
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&]() { ++ticks; });
        timer.start(20);
        QVERIFY(QTest::qWaitFor([&]() { return !server.requests().empty(); }, 5000));
        QTest::qWait(400);
        QVERIFY2(ticks >= 10, "the user-interface thread was blocked");
        QVERIFY(dialog.IsPreviewing());
        QVERIFY(dialog.findChild<QLabel*>("status")->text().contains("CDDB"));
        QVERIFY(!dialog.findChild<QPushButton*>("add")->isEnabled());
        // Closing gives up the lookup at once.
        QElapsedTimer closing;
        closing.start();
        dialog.findChild<QPushButton*>("close")->click();
        QVERIFY2(closing.elapsed() < 2000, "closing waited on the server");
        QVERIFY(!dialog.IsPreviewing());
        QVERIFY(!rig.drive->TrayLocked());
    }

    void severalMatchesAreChosenInThePickerAndKept()
    {
        Rig rig("audio-isrc-from-3.json", m_dir.path() + "/files");
        const std::string id = DiscId(rig.manager);
        QVERIFY(!id.empty());
        CddbServerFixture server([&](const std::string& request) { return TwoMatches(request, id); });
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        dialog.findChild<QLineEdit*>("cddbServer")->setText(QString::fromStdString(server.url()));
        std::vector<CddbMatch> offered;
        int answer = 1;
        dialog.SetMatchChooser([&](std::vector<CddbMatch>* matches, QWidget*) {
            offered = *matches;
            return answer;
        });
        QSignalSpy preview(&dialog, &CEnrollCDDialog::previewReady);
        dialog.SelectDrive(0);
        QVERIFY(preview.wait(10000));
        QCOMPARE(offered.size(), size_t(2));
        QCOMPARE(QString::fromStdString(offered[1].artist), QString("Second Band"));
        QCOMPARE(QString::fromStdString(offered[1].title), QString("Second Album"));
        auto* tree = dialog.findChild<QTreeWidget*>("preview");
        QCOMPARE(tree->topLevelItem(0)->text(1), QString("jazz one"));
        QCOMPARE(tree->topLevelItem(2)->text(1), QString("Track 3")); // no CDDB title: the default stays
        QCOMPARE(dialog.findChild<QLineEdit*>("artist")->text(), QString("Second Band"));
        QCOMPARE(dialog.findChild<QLineEdit*>("album")->text(), QString("Second Album"));
        QCOMPARE(dialog.findChild<QLineEdit*>("genre")->text(), QString("Jazz"));
        QVERIFY(dialog.findChild<QPushButton*>("add")->isEnabled());
        const size_t asked = server.requests().size();
        QCOMPARE(asked, size_t(2)); // the query and the read of the match chosen

        // The same disc again: its texts come back without asking the server.
        offered.clear();
        dialog.SelectDrive(0);
        QVERIFY(preview.wait(10000));
        QCOMPARE(server.requests().size(), asked);
        QVERIFY(offered.empty());
        QCOMPARE(tree->topLevelItem(1)->text(1), QString("jazz two"));
    }

    void cancellingThePickerKeepsTheDefaultTitles()
    {
        Rig rig("audio-isrc-from-3.json", m_dir.path() + "/files");
        const std::string id = DiscId(rig.manager);
        CddbServerFixture server([&](const std::string& request) { return TwoMatches(request, id); });
        CEnrollCDDialog dialog(*m_controller, rig.manager, m_category);
        dialog.findChild<QLineEdit*>("cddbServer")->setText(QString::fromStdString(server.url()));
        dialog.SetMatchChooser([](std::vector<CddbMatch>*, QWidget*) { return CCddbMatchPicker::NO_CHOICE; });
        QSignalSpy preview(&dialog, &CEnrollCDDialog::previewReady);
        dialog.SelectDrive(0);
        QVERIFY(preview.wait(10000));
        auto* tree = dialog.findChild<QTreeWidget*>("preview");
        QCOMPARE(tree->topLevelItem(0)->text(1), QString("Track 1"));
        QVERIFY(dialog.findChild<QLineEdit*>("artist")->text().isEmpty());
        QCOMPARE(server.requests().size(), size_t(1)); // the query alone
        QVERIFY(dialog.findChild<QPushButton*>("add")->isEnabled());
    }
};

QTEST_MAIN(DiscDialogTest)
#include "DiscDialogTest.moc"
