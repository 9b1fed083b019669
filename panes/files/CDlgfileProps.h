// The file-properties window: a modeless, resizable window with a page of
// the program's own per document kind (HTML page, PDF, Office document,
// program) that shows one file's stored properties. One window serves every
// file: its owner refills it and brings it to the front. Closing it only
// hides it.
//
// Invariants:
//  1. m_kind is the kind whose page is loaded or loading; a new kind loads
//     its page and fills it once the page has loaded; the same kind is
//     refilled at once. Every fill writes the name, the labels (in the
//     interface language of the moment) and the values.
//  2. m_record (not owned) stays valid while the window can fill: the owner
//     keeps it and destroys the window with it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

namespace orbica::shell {
class CHtmlCtrl;
}

namespace orbica::panes {

class CDlgfileProps : public QDialog {
public:
    static constexpr int CONTROL_ID = 743;

    // focusOnClose is the window that comes to the front when this one is
    // closed (the main window); it is not the parent.
    explicit CDlgfileProps(QWidget* focusOnClose = nullptr);
    ~CDlgfileProps() override;

    // Shows the file named path with record (of kind 0 to 3, as
    // FileDetailsLogic fills it; null fills labels and name only).
    void ShowFileInfo(int kind, const void* record, const QString& path);

    shell::CHtmlCtrl* pageControl() const { return m_page; }
    int currentKind() const { return m_kind; }
    // The page was filled since the last ShowFileInfo.
    bool filled() const { return m_filled; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillPage();

    shell::CHtmlCtrl* m_page = nullptr;
    QPointer<QWidget> m_focusOnClose;
    bool m_filled = false;
    int m_kind = -1;
    const void* m_record = nullptr;
    QString m_path;
};

} // namespace orbica::panes
