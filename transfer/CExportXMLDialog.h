// The XML export dialog: the output file, the scope (whole library or the
// selected category), the audio-CD, cover-file and type-filter options, and
// the export itself on a worker thread (CLibraryXmlExport) while the dialog
// stays open with its controls disabled. Cancel during an export stops it
// and waits for the worker, which never waits for this thread.
#pragma once

#include "catalogue/LibraryLock.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryStreamNames.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QThread;

namespace orbica::shell {
class CHistoryComboBox;
class LanguageResources;
} // namespace orbica::shell

namespace orbica::transfer {
class CLibraryXmlExport;
}

namespace orbica::transfer_ui {

class CExportXMLDialog : public QDialog {
    Q_OBJECT
public:
    // selectedCategory: the category of the library tree's selection (empty
    // for the library); pathText: the selection shown as text.
    CExportXMLDialog(library::CLibraryFile& library, LibraryLock& lock, const library::CategoryPath& selectedCategory,
                     const QString& pathText, const shell::LanguageResources* language, QWidget* parent = nullptr);
    ~CExportXMLDialog() override;

    QLineEdit* outputEdit() const { return m_output; }
    QPushButton* exportButton() const { return m_export; }
    bool isExporting() const { return m_worker != nullptr; }
    QString lastResult() const { return m_lastResult; }

    void StartExport();

signals:
    void exportEnded(bool ok);

protected:
    void reject() override;

private:
    void OnBrowse();
    void UpdateControls();
    void SetControlsEnabled(bool enabled);
    void OnExportEnded();
    void StopAndWait();

    library::CLibraryFile& m_library;
    LibraryLock& m_lock;
    library::CategoryPath m_selectedCategory;
    const shell::LanguageResources* m_language;
    QLineEdit* m_output = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_cancel = nullptr;
    QRadioButton* m_wholeLibrary = nullptr;
    QRadioButton* m_selected = nullptr;
    QCheckBox* m_audio = nullptr;
    QCheckBox* m_coverFiles = nullptr;
    QCheckBox* m_useFilter = nullptr;
    shell::CHistoryComboBox* m_filter = nullptr;
    QLabel* m_status = nullptr; // the last export's result
    QThread* m_worker = nullptr;
    std::unique_ptr<transfer::CLibraryXmlExport> m_exporter;
    Error m_error;
    QString m_lastResult;
};

} // namespace orbica::transfer_ui
