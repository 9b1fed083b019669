// The main window's transfer commands: export the selected category (or the
// whole library) into a new library file, import a library file into the
// open one, and the XML export dialog.
//
// An export or import runs its worker on a thread of its own while the
// progress window runs modally over the job. When the window has closed,
// the command waits for the worker in an event loop, so that a question the
// worker may still be asking is answered (with "stop") rather than waiting
// forever; the job outlives the worker.
#pragma once

#include "catalogue/CTreePosition.h"
#include "catalogue/transfer/LibraryTransferJob.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace orbica::shell {
class CLibraryController;
class LanguageResources;
} // namespace orbica::shell

namespace orbica::transfer_ui {

class CTransferBridge;

class CTransferCommands : public QObject {
    Q_OBJECT
public:
    CTransferCommands(shell::CLibraryController& controller, const shell::LanguageResources& language,
                      QWidget* window);

    // File choice for tests and scripted runs: when set, it is asked instead
    // of the file dialog (export: true). An empty answer cancels.
    using FileChooser = std::function<QString(bool exporting)>;
    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    // The conflict policy the import dialog starts with.
    void SetImportPolicy(transfer::ConflictPolicy policy) { m_importPolicy = policy; }
    // Called with each progress window as it opens (tests drive it).
    std::function<void(QWidget* progressWindow, CTransferBridge* bridge)> onProgressWindow;

    // Command 717: the category of position (the library for none).
    void OnExportLibrary(const CTreePosition& position);
    // Command 718. True when the library tree must be rebuilt.
    bool OnImportLibrary();
    // Command 668.
    void OnExportXml(const CTreePosition& position, const QString& pathText);

    transfer::TransferStatus lastStatus() const { return m_lastStatus; }
    // True while a command's window is open: the library must not close then.
    bool isRunning() const { return m_running; }

private:
    QString ChooseFile(bool exporting);
    void RunJob(transfer::LibraryTransferJob& job);

    shell::CLibraryController& m_controller;
    const shell::LanguageResources& m_language;
    QWidget* m_window;
    FileChooser m_chooser;
    transfer::ConflictPolicy m_importPolicy = transfer::ConflictPolicy::Ask;
    transfer::TransferStatus m_lastStatus = transfer::TransferStatus::Running;
    bool m_running = false; // a progress window or the XML export dialog is open
};

} // namespace orbica::transfer_ui
