// A web view for the program's own pages (property pages, file properties,
// report preview, media information). Pages talk back through links
// "app:<command>" (any case of "app:"), which never navigate: the command
// goes to OnAppCmd, and only from pages of the program's own schemes.
// Any other link opens outside the program, never inside the control, and
// pages load nothing from the network.
//
// Element texts are read and written by id. Written values travel to the
// page JSON-encoded and become the element's text (never markup); the page
// reports its elements' texts and every edit over a web channel, so a read
// answers at once from what the page last reported, without waiting on it.
#pragma once

#include <QHash>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineUrlSchemeHandler;

namespace orbica::shell {

class CHtmlCtrl;
class CHtmlPageStore;

// The object the page's bridge reports to.
class CHtmlBridge : public QObject {
    Q_OBJECT
public:
    explicit CHtmlBridge(CHtmlCtrl* control);
public slots:
    // Every element with an id: inputs by value, others by text.
    void report(const QVariantMap& texts);
    // One element changed by the user.
    void edited(const QString& id, const QString& text);
    // A link "app:<command>" was clicked (the text after "app:" as written).
    void command(const QString& command);

private:
    CHtmlCtrl* m_control;
};

class CHtmlPage : public QWebEnginePage {
    Q_OBJECT
public:
    CHtmlPage(QWebEngineProfile* profile, CHtmlCtrl* control);
    // Lets the next main-frame load of this URL through (the control's own loads).
    void AllowLoad(const QUrl& url) { m_allowed = url; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    CHtmlCtrl* m_control;
    QUrl m_allowed;
};

class CHtmlCtrl : public QWebEngineView {
    Q_OBJECT
public:
    explicit CHtmlCtrl(QWidget* parent = nullptr, int controlId = 0);
    ~CHtmlCtrl() override;

    // The profile the controls share: the page store under "app:", nothing
    // from the network, the external object and the bridge in our pages.
    static QWebEngineProfile* Profile();
    static CHtmlPageStore* PageStore();
    // The handler of "orbica:" URLs (the open library's pictures) in the
    // controls' profile; installed once.
    static void SetLibrarySchemeHandler(QWebEngineUrlSchemeHandler* handler);
    // How a link that leaves the program is opened (tests replace it; empty
    // restores the desktop's).
    static void SetExternalLinkHook(std::function<void(const QUrl&)> hook);
    // True for URLs of the program's own pages.
    static bool IsOwnScheme(const QUrl& url);

    // Puts the control where a placeholder widget of a dialog stands (same
    // parent, geometry, layout place, object name and id) and deletes the
    // placeholder. T is CHtmlCtrl or a subclass; null without a placeholder.
    template <typename T = CHtmlCtrl>
    static T* CreateFromStatic(QWidget* placeholder, int controlId)
    {
        if (!placeholder || !placeholder->parentWidget())
            return nullptr;
        auto* control = new T(placeholder->parentWidget(), controlId);
        ReplacePlaceholder(placeholder, control);
        return control;
    }

    // Called with the text after "app:". Does nothing here.
    virtual void OnAppCmd(const QString& command);

    // Shows HTML built in memory (any size), as a page of our own scheme.
    void LoadFromStream(const QByteArray& html);
    // Hands the page's HTML to done when the page has given it (never
    // waits); false, without a call, when no page of ours is shown.
    bool SaveToStream(std::function<void(const QByteArray& html)> done);
    // Navigates to a page of our own schemes; false (nothing loaded) for any other.
    bool Navigate(const QUrl& url);

    // The page's element texts by id; a missing id (or no page) does nothing
    // and leaves *out unchanged. The getter trims.
    void SetElementText(const QString& id, const QString& text);
    bool GetElementText(const QString& id, QString* out) const;
    bool HasElement(const QString& id) const { return m_texts.contains(id); }
    // Runs code in the page; false when no page of ours is ready.
    bool ExecScript(const QString& code);
    bool pageReady() const { return m_ready; }

    void Undo();
    void Cut();
    void Copy();
    void Paste();
    void SelectAll();
    // Keys from a caller that sees them before the control: Esc undoes;
    // with Ctrl, A C V X Z run select all, copy, paste, cut, undo. False
    // unless focus is the control or inside it.
    bool HandleEditKey(QWidget* focus, int key, Qt::KeyboardModifiers modifiers);

    int controlId() const { return m_controlId; }

signals:
    // The page reported its elements: texts can be read, labels filled.
    void pageLoaded();

protected:
    static void ReplacePlaceholder(QWidget* placeholder, QWidget* control);
    friend class CHtmlBridge;
    friend class CHtmlPage;
    void OnBridgeReport(const QVariantMap& texts);
    void OnBridgeEdit(const QString& id, const QString& text);
    // A link the page asked for: commands, outside links, or a refusal.
    bool OnNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);

private:
    CHtmlPage* m_page;
    QWebChannel* m_channel;
    CHtmlBridge* m_bridge;
    QHash<QString, QString> m_texts;  // id -> text as the page last reported or was told
    QUrl m_storedPage;                // this control's page in the store
    bool m_ready = false;             // the bridge reported since the last load began
    int m_controlId;
};

} // namespace orbica::shell
