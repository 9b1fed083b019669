// A pane that records what its container asks of it.
#pragma once

#include "ui/PrivateMessages.h"
#include "ui/UIBaseListView.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace orbica::testing {

// Keeps what it is told in public fields and answers from others, so a test sets the replies first
// and reads the arguments afterwards. Content, messages and deletion also go to an optional string
// list, which several panes can share to show the order of calls among them.
class FakePane : public panes::UIBaseListView {
public:
    // The log is borrowed, not owned, and the destructor still writes to it, so it has to outlive
    // the pane.
    FakePane(int type, QWidget* owner, QStringList* log = nullptr, int image = -1)
        : m_type(type), m_image(image), m_log(log), m_widget(new QWidget(owner))
    {
        m_widget->setObjectName(QStringLiteral("pane%1").arg(type));
        ++liveCount();
    }
    ~FakePane() override
    {
        Log(QStringLiteral("deleted"));
        // The widget is also a child of the owner, which may have deleted it first. The QPointer
        // is then null, and deleting null does nothing.
        delete m_widget.data();
        --liveCount();
    }
    static int& liveCount()
    {
        // A static inside an inline function is one counter for every source that includes this
        // header, with no separate definition.
        static int count = 0;
        return count;
    }

    int ShowContent(int value, qintptr lParam) override
    {
        lastValue = value;
        lastLParam = lParam;
        Log(QStringLiteral("content %1").arg(value));
        return 0;
    }
    int GetPaneType() const override { return m_type; }
    qintptr OnMessage(const shell::PrivateMessageEvent& message) override
    {
        Log(QStringLiteral("message %1").arg(message.message()));
        // The reply is whatever the test put into the field beforehand, the same for every message
        // number.
        return messageResult;
    }
    int GetTabImage() const override { return m_image; }
    unsigned GetCaptionId() const override { return 900 + m_type; }
    void Show(bool show) override { m_widget->setVisible(show); shown = show; }
    void SetRect(const QRect& rect) override { m_widget->setGeometry(rect); this->rect = rect; }
    void GetTitleText(QString* out) const override { *out = QStringLiteral("title %1").arg(m_type); }
    bool PreTranslateMessage(QWidget*, int key) override { return key == handledKey; }
    bool IsModified() const override { return modified; }
    void GetCaption(QString* out) const override { *out = QStringLiteral("caption %1").arg(m_type); }
    bool CanChangeDrive(int, QWidget*) override { return true; }
    int ShowDriveContent(int, qintptr) override { return 0; }
    void SetSourceMode(int mode) override { sourceMode = mode; }
    int SetViewMode(int mode) override { return viewMode = mode; }
    int GetViewMode() const override { return viewMode; }
    int GetViewModes() const override { return 3; }
    void GetLocationText(QString* out) const override
    {
        // For other pane types the caller's string stays untouched, neither filled nor cleared.
        if (m_type == panes::PANE_FOLDERS_FILES)
            *out = QStringLiteral("location");
    }

    QRect rect;
    bool shown = false;
    // Starts at -1 so that a call with content 0 differs from no call at all.
    int lastValue = -1;
    qintptr lastLParam = -1;
    int sourceMode = 0;
    int viewMode = 0;
    int handledKey = -1;
    bool modified = false;
    qintptr messageResult = 0;

private:
    void Log(const QString& what)
    {
        // Pane 3 showing content 7 adds "3 content 7"; without a log the text is dropped.
        if (m_log)
            m_log->append(QStringLiteral("%1 %2").arg(m_type).arg(what));
    }
    int m_type;
    int m_image;
    QStringList* m_log;
    QPointer<QWidget> m_widget;
};

} // namespace orbica::testing
