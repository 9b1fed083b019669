// The modeless progress window of the add dialogs: a status text, the file
// and folder totals, a bar with its percentage and a Cancel that tells the
// owner to stop.
//
// Invariants:
//  1. While the window is open the program's main window takes no input;
//     every way of closing (Cancel, Esc, the owner's end of the scan, the
//     destruction) gives it back, once. A main window that is an ancestor of
//     the owner is not disabled (that would disable the owner and this
//     window with it): the owner runs modally and already blocks it.
//  2. Cancel sends WM_STOP_SCAN to the owner before the window closes; the
//     owner may stop and join its worker inside that call.
//  3. The setters run on the user-interface thread only and do nothing once
//     the window has closed.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orbica::enrol::ui {

class CProgressWindow : public QDialog {
    Q_OBJECT
public:
    // Control ids, also the children's object names.
    static constexpr int IDC_STATUS = 756;
    static constexpr int IDC_FILES = 767;
    static constexpr int IDC_FOLDERS = 768;
    static constexpr int IDC_BAR = 755;
    static constexpr int IDC_PERCENT = 788;

    // Opens the window over owner with the title and the status text (empty
    // for null) and disables the main window.
    CProgressWindow(QWidget* owner, const QString& title = QString(), const QString& status = QString());
    ~CProgressWindow() override;

    bool isOpen() const { return m_open; }

    void SetStatusText(const QString& text);
    // Both totals with "," between groups of three digits.
    void SetTotals(int64_t files, int64_t folders);
    // Clamped to 0..100; the text reads "n %".
    void SetPercent(int percent);

    // Closes without telling the owner (the owner's end of a scan).
    void CloseWindow();

    // The window standing for the program's main window: the top-level main
    // window of the application, or the one set here (tests).
    static void SetMainWindow(QWidget* window);

protected:
    void reject() override; // Esc and Cancel
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_disabledWindow; // the main window this window disabled
    QLabel* m_status = nullptr;
    QLabel* m_files = nullptr;
    QLabel* m_folders = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_percent = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_open = false;
};

} // namespace orbica::enrol::ui
