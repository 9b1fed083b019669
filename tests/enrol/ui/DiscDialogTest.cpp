// The add-CD/DVD dialog over a fake drive: pick the drive, see the preview,
// edit a title, add, and find the entry in the library; closing the dialog
// during a scan cancels it and leaves the tray unlocked.
#include "enrol/disc/FolderMountService.h"
#include "enrol/ui/CEnrollCDDialog.h"

#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/scsi/FakeDriveTransport.h"
#include "platform/storage/StorageStream.h"
#include "ui/CLibraryController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace orbica;
using namespace orbica::enrol;
using namespace orbica::enrol::ui;

namespace {

// A manager with one fake drive from a model of tests/data/drives; a data
// disc's files are the folder given.
struct Rig {
    Rig(const char* model, const QString& files)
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
    }
    scsi::FakeDriveTransport* drive = nullptr;
    drives::CCDDriveManager manager;
};

} // namespace

class DiscDialogTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<shell::CLibraryController> m_controller;
    library::CategoryPath m_category;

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
        tree->topLevelItem(0)->setText(1, "Overture");
        dialog.findChild<QLineEdit*>("label")->setText("Mixed disc");
        dialog.findChild<QLineEdit*>("artist")->setText("Band");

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
        QVERIFY(bytes.find("<c>readme.txt</c>") != std::string::npos);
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
};

QTEST_MAIN(DiscDialogTest)
#include "DiscDialogTest.moc"
