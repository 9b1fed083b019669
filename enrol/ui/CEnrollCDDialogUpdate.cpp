// The add-CD/DVD dialog in update mode: a disc read into an entry again.
#include "enrol/ui/CEnrollCDDialog.h"

#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"
#include "ui/CLibraryController.h"
#include "ui/InterfaceText.h"

#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

namespace orbica::enrol::ui {

namespace {

// Puts the dialog into update mode, in which a disc is read into an existing entry, and judges
// whether the disc shown may be that entry's. RunUpdateCDDialog builds the dialog, has
// SetUpdateEntry load it from the library, selects the first drive and runs it modally. The label,
// kind, track count and time stored with the entry stay in members, which IsUpdatedEntrysDisc
// compares with the current preview.
QString Q(const std::string& text) { return QString::fromStdString(text); }

} // namespace

bool CEnrollCDDialog::SetUpdateEntry(uint16_t n)
{
    // Takes and releases the library lock itself, so it runs before the block below locks; on
    // false the dialog is unchanged.
    if (!IsDiscEntry(m_controller, m_target, n))
        return false;
    std::string label, location, comment, catalogueNumber, price;
    {
        // Held for this block only: child_value points into the document, so the texts are copied
        // to strings before the widgets are filled.
        shell::LockedLibrary locked = m_controller.LockLibrary();
        const pugi::xml_node entry = library::FindDisc(locked->GetCatalogDoc(), m_target, n);
        label = entry.child_value("h");
        comment = entry.child_value("f");
        catalogueNumber = entry.child_value("t");
        price = entry.child_value("s");
        m_updateVolume = entry.child_value("k"); // the label the disc itself carried
        m_updateKind = entry.child_value("p");
        m_updateTracks = entry.child_value("n");
        m_updateSeconds = entry.child_value("o");
        location = library::GetDiscLocation(locked->GetCatalogDoc(), m_target, n);
    }
    m_updateEntry = n;
    setWindowTitle(shell::InterfaceText(9751, "Update CD/DVD"));
    m_addButton->setText(shell::InterfaceText(9752, "Update"));
    m_label->setText(Q(label));
    m_location->setText(Q(location));
    m_comment->setText(Q(comment));
    m_catalogueNumber->setText(Q(catalogueNumber));
    m_price->setText(Q(price));
    return true;
}

bool CEnrollCDDialog::IsUpdatedEntrysDisc() const
{
    // Every audio CD is "AUDIO CD": its tracks and playing time tell one
    // from another.
    auto differs = [](const std::string& stored, long long value) {
        // An empty stored value rules no disc out; a stored "12" against 11 tracks differs.
        return !stored.empty() && std::atoll(stored.c_str()) != value;
    };
    // The label gets no such leniency: an empty stored one matches only an empty label.
    return m_preview.labelAsRead == m_updateVolume && !differs(m_updateKind, m_preview.kind) &&
           !differs(m_updateTracks, m_preview.trackCount) &&
           !(m_preview.HasAudio() && differs(m_updateSeconds, m_preview.playingSeconds));
}

bool IsDiscEntry(shell::CLibraryController& controller, const library::CategoryPath& path, uint16_t n)
{
    if (!controller.isOpen() || n == 0)
        return false;
    shell::LockedLibrary locked = controller.LockLibrary();
    const pugi::xml_node entry = library::FindDisc(locked->GetCatalogDoc(), path, n);
    if (!entry)
        return false;
    // Discs are media types 1 to 12 (none stored: a data CD); folders 0 and 13 up.
    const std::string type = entry.child_value("p");
    if (type.empty())
        return true;
    // Text that is no number becomes 0, a folder's type.
    return library::IsDiscMediaType(std::atoi(type.c_str()));
}

bool RunUpdateCDDialog(shell::CLibraryController& controller, drives::CCDDriveManager& drives,
                       library::CategoryPath path, uint16_t n, QObject* mainFrame, QWidget* parent)
{
    CEnrollCDDialog dialog(controller, drives, std::move(path), parent);
    if (!dialog.SetUpdateEntry(n))
        return false;
    dialog.SetMainFrame(mainFrame);
    if (drives.GetDriveCount() > 0)
        dialog.SelectDrive(0);
    dialog.exec();
    // True says that the dialog was shown, even if the user cancelled it.
    return true;
}

} // namespace orbica::enrol::ui
