/*
 * Shows pages held in memory or served under the program's own schemes, and mirrors their element
 * texts in the control. A load is first permitted on the page object and then started; loadStarted
 * empties the mirror, and the script injected into the page reports all texts, which makes the
 * control ready and notifies the parent. From then on reads come from the mirror, while writes go
 * to both the mirror and the page. All controls share one profile with its page store, request
 * filter and scripts. Navigations without a permit end in OnNavigation, which turns "app:" links
 * into commands.
 */
#include "ui/controls/CHtmlCtrl.h"

#include "ui/controls/CHtmlPageStore.h"
#include "ui/controls/ControlMessages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>

namespace orbica::shell {

namespace {

// Reports the page's element texts and edits to the control. Runs only in
// pages of the program's own schemes.
constexpr const char* BRIDGE_SCRIPT = R"JS(
(function () {
  if (location.protocol !== 'app:' && location.protocol !== 'orbica:') return;
  if (typeof QWebChannel === 'undefined' || !window.qt || !qt.webChannelTransport) return;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    var host = channel.objects.orbicaHost;
    if (!host) return;
    function textOf(e) {
      var t = e.tagName;
      return (t === 'INPUT' || t === 'TEXTAREA' || t === 'SELECT') ? String(e.value) : e.textContent;
    }
    function all() {
      var texts = {}, list = document.querySelectorAll('[id]');
      for (var i = 0; i < list.length; ++i) texts[list[i].id] = textOf(list[i]);
      return texts;
    }
    function onEdit(ev) { var e = ev.target; if (e && e.id) host.edited(e.id, textOf(e)); }
    // A link "app:..." is a command as written: the browser would resolve
    // it against the page's own path first.
    document.addEventListener('click', function (ev) {
      var a = ev.target && ev.target.closest ? ev.target.closest('a[href]') : null;
      if (!a) return;
      var href = a.getAttribute('href') || '';
      if (/^app:/i.test(href)) { ev.preventDefault(); host.command(href.substring(4)); }
    }, true);
    document.addEventListener('input', onEdit, true);
    document.addEventListener('change', onEdit, true);
    host.report(all());
  });
})();
)JS";

// window.external of our pages: a name beginning "xxy" reads "Wibble";
// every other name is unknown.
constexpr const char* EXTERNAL_SCRIPT = R"JS(
(function () {
  if (location.protocol !== 'app:' && location.protocol !== 'orbica:') return;
  var external = new Proxy({}, {
    get: function (target, name) {
      if (typeof name !== 'string') return undefined;
      if (name.length >= 3 && name.substring(0, 3) === 'xxy') return 'Wibble';
      throw new TypeError('Unknown name');
    },
    has: function (target, name) { return typeof name === 'string' && name.substring(0, 3) === 'xxy'; }
  });
  try { Object.defineProperty(window, 'external', { value: external, configurable: false, writable: false }); }
  catch (e) {}
})();
)JS";

// Nothing but our own schemes (and in-page data) is fetched.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    // QUrl keeps schemes in lower case, so the plain comparison with this list is enough. The
    // interceptor sits on the shared profile and so applies to every control.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        static const QStringList allowed = {QStringLiteral("app"), QStringLiteral("orbica"), QStringLiteral("data"),
                                            QStringLiteral("blob"), QStringLiteral("about"), QStringLiteral("qrc")};
        if (!allowed.contains(info.requestUrl().scheme()))
            info.block(true);
    }
};

// One hook for all controls. It is returned by reference so that SetExternalLinkHook can assign to
// it; while it is empty, OnNavigation uses the desktop's handler.
std::function<void(const QUrl&)>& ExternalLinkHook()
{
    static std::function<void(const QUrl&)> hook;
    return hook;
}

// The scripts run in the page's own world, because window.external must be visible to page code
// and the web channel transport is placed there too. Sub-frames are left out, so a report
// describes the main document alone.
QWebEngineScript MakeScript(const QString& name, const QString& source, QWebEngineScript::InjectionPoint point)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(point);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

// Turns a text into a JavaScript string literal. QJsonDocument takes only an array or object at
// the top, so the value is wrapped and the brackets are cut off again: say "hi" becomes ["say
// \"hi\""] and then "say \"hi\"".
QString Json(const QString& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));  // the one element of [value]
}

struct SharedProfile {
    QWebEngineProfile* profile = nullptr;
    CHtmlPageStore* store = nullptr;
};

// Built on the first call, which needs a live QApplication because the profile becomes its child.
// The store and the interceptor are children of the profile in turn.
SharedProfile& Shared()
{
    static SharedProfile shared;
    if (!shared.profile) {
        shared.profile = new QWebEngineProfile(qApp);  // off the record: nothing kept on disk
        shared.store = new CHtmlPageStore(shared.profile);
        shared.profile->installUrlSchemeHandler("app", shared.store);
        shared.profile->setUrlRequestInterceptor(new LocalOnlyInterceptor(shared.profile));
        QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QString bridge = QString::fromLatin1(BRIDGE_SCRIPT);
        // The bridge needs the QWebChannel class, so the library text goes in front of it. If the
        // resource can't be opened and the page doesn't define the class itself, the bridge stops
        // at its typeof check and the control never becomes ready.
        if (channelScript.open(QIODevice::ReadOnly))
            bridge.prepend(QString::fromUtf8(channelScript.readAll()) + QLatin1Char('\n'));
        // The external object must exist before the page's own scripts run, hence
        // DocumentCreation. The bridge collects elements by id and so has to wait for
        // DocumentReady.
        shared.profile->scripts()->insert(
            MakeScript(QStringLiteral("orbica-external"), QString::fromLatin1(EXTERNAL_SCRIPT), QWebEngineScript::DocumentCreation));
        shared.profile->scripts()->insert(MakeScript(QStringLiteral("orbica-bridge"), bridge, QWebEngineScript::DocumentReady));
    }
    return shared;
}

} // namespace

CHtmlBridge::CHtmlBridge(CHtmlCtrl* control) : QObject(control), m_control(control) {}
void CHtmlBridge::report(const QVariantMap& texts) { m_control->OnBridgeReport(texts); }
void CHtmlBridge::edited(const QString& id, const QString& text) { m_control->OnBridgeEdit(id, text); }
// This call comes from page script and doesn't pass through OnNavigation, so the page's scheme is
// checked here again.
void CHtmlBridge::command(const QString& command)
{
    if (CHtmlCtrl::IsOwnScheme(m_control->url()))
        m_control->OnAppCmd(command);
}

CHtmlPage::CHtmlPage(QWebEngineProfile* profile, CHtmlCtrl* control) : QWebEnginePage(profile, control), m_control(control) {}

// The permit is good for one load. Without it, the control's own load of "app:page-1" would reach
// OnNavigation and be taken for the command "page-1". Clearing it makes a later link to the same
// address count as a command again.
bool CHtmlPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame && !m_allowed.isEmpty() && url == m_allowed) {
        m_allowed.clear();
        return true;
    }
    return m_control->OnNavigation(url, type, isMainFrame);
}

QWebEngineProfile* CHtmlCtrl::Profile() { return Shared().profile; }
CHtmlPageStore* CHtmlCtrl::PageStore() { return Shared().store; }

void CHtmlCtrl::SetLibrarySchemeHandler(QWebEngineUrlSchemeHandler* handler)
{
    // The first handler stays for the life of the profile; a later one, or null, is ignored.
    if (handler && !Profile()->urlSchemeHandler("orbica"))
        Profile()->installUrlSchemeHandler("orbica", handler);
}

void CHtmlCtrl::SetExternalLinkHook(std::function<void(const QUrl&)> hook) { ExternalLinkHook() = std::move(hook); }

bool CHtmlCtrl::IsOwnScheme(const QUrl& url)
{
    return url.scheme() == QLatin1String("app") || url.scheme() == QLatin1String("orbica");
}

CHtmlCtrl::CHtmlCtrl(QWidget* parent, int controlId) : QWebEngineView(parent), m_controlId(controlId)
{
    setObjectName(QStringLiteral("CHtmlCtrl"));
    m_page = new CHtmlPage(Profile(), this);
    m_channel = new QWebChannel(m_page);
    m_bridge = new CHtmlBridge(this);
    // The name must match the one the bridge script looks up in channel.objects, or the script
    // gives up without reporting.
    m_channel->registerObject(QStringLiteral("orbicaHost"), m_bridge);
    m_page->setWebChannel(m_channel);
    setPage(m_page);
    setContextMenuPolicy(Qt::NoContextMenu);  // the browser shows no menu of its own
    // From here until the next report, reads fail and writes are ignored, so no text of the old
    // page is taken for one of the new page.
    connect(m_page, &QWebEnginePage::loadStarted, this, [this]() {
        m_ready = false;
        m_texts.clear();
    });
}

// The store is shared and outlives the control, so the page would stay in memory if it weren't
// removed here.
CHtmlCtrl::~CHtmlCtrl()
{
    if (!m_storedPage.isEmpty())
        PageStore()->Remove(m_storedPage);
}

// Name, geometry and layout place are taken over before the placeholder is deleted. replaceWidget
// hands the old layout item to the caller, which has to delete it.
void CHtmlCtrl::ReplacePlaceholder(QWidget* placeholder, QWidget* control)
{
    control->setObjectName(placeholder->objectName());
    control->setGeometry(placeholder->geometry());
    QWidget* parent = placeholder->parentWidget();
    if (parent->layout()) {
        if (QLayoutItem* replaced = parent->layout()->replaceWidget(placeholder, control))
            delete replaced;
    }
    // isHidden tells whether the placeholder was hidden explicitly. isVisible would also be false
    // for a dialog that isn't shown yet, and the control would then stay hidden.
    control->setVisible(!placeholder->isHidden());
    delete placeholder;
}

void CHtmlCtrl::OnAppCmd(const QString&) {}

// A control holds at most one page in the store. Each Put gives a new number, so a second call
// loads "app:page-2", for instance, after "app:page-1" was removed. AllowLoad has to come before
// load, which triggers the navigation request.
void CHtmlCtrl::LoadFromStream(const QByteArray& html)
{
    if (!m_storedPage.isEmpty())
        PageStore()->Remove(m_storedPage);
    m_storedPage = PageStore()->Put(html);
    m_page->AllowLoad(m_storedPage);
    m_page->load(m_storedPage);
}

bool CHtmlCtrl::SaveToStream(std::function<void(const QByteArray& html)> done)
{
    if (!done || !IsOwnScheme(m_page->url()))
        return false;
    // toHtml returns before the page has answered, so done is moved into the callback. The bytes
    // are UTF-8, the encoding in which the store serves pages.
    m_page->toHtml([done = std::move(done)](const QString& html) { done(html.toUtf8()); });
    return true;
}

bool CHtmlCtrl::Navigate(const QUrl& url)
{
    if (!IsOwnScheme(url))
        return false;
    m_page->AllowLoad(url);
    m_page->load(url);
    return true;
}

// Returns true only for a reload of the current "app:" page and for about:blank. "app:commit"
// clicked in one of our pages calls OnAppCmd with "commit" and the page stays. A link to an
// "orbica:" page is refused as well; such pages are opened through Navigate.
bool CHtmlCtrl::OnNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    const QString text = url.toString();
    const bool fromOwnPage = IsOwnScheme(m_page->url());
    if (text.left(4).compare(QLatin1String("app:"), Qt::CaseInsensitive) == 0) {
        // A reload carries the page's own "app:" address and would otherwise be run as a command.
        if (type == QWebEnginePage::NavigationTypeReload && url == m_page->url())
            return true;
        // A command, never a navigation; taken only from our own pages.
        if (fromOwnPage)
            OnAppCmd(text.mid(4));
        return false;
    }
    if (url == QUrl(QStringLiteral("about:blank")))
        return true;
    // Only a link clicked in the main frame may open something outside; redirects, scripts and
    // sub-frames are refused without effect.
    if (type == QWebEnginePage::NavigationTypeLinkClicked && fromOwnPage && isMainFrame) {
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
            if (ExternalLinkHook())
                ExternalLinkHook()(url);
            else
                QDesktopServices::openUrl(url);
        }
    }
    return false;
}

void CHtmlCtrl::OnBridgeReport(const QVariantMap& texts)
{
    m_texts.clear();
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        m_texts.insert(it.key(), it.value().toString());
    // Set before the parent and the signal's receivers are told, since they may read or write
    // texts at once and both need the ready state.
    m_ready = true;
    SendControlMessage(parentWidget(), WM_PAGE_LOADED, static_cast<quintptr>(m_controlId));
    emit pageLoaded();
}

// An id missing from the last report is ignored. This drops elements that a script added later,
// and also edits that arrive after loadStarted has emptied the texts.
void CHtmlCtrl::OnBridgeEdit(const QString& id, const QString& text)
{
    if (m_texts.contains(id))
        m_texts.insert(id, text);
}

void CHtmlCtrl::SetElementText(const QString& id, const QString& text)
{
    if (!m_ready || !m_texts.contains(id))
        return;
    // The mirror is updated first, so a read right after this call gives the new text although the
    // page runs the script later. Setting a value from script raises no input event, so no edit
    // comes back.
    m_texts.insert(id, text);
    // Both values go into one arg call, which fills them in a single pass. With two chained calls,
    // a "%2" inside the id would be replaced by the text.
    m_page->runJavaScript(QStringLiteral("(function (id, text) {"
                                         " var e = document.getElementById(id); if (!e) return;"
                                         " var t = e.tagName;"
                                         " if (t === 'INPUT' || t === 'TEXTAREA' || t === 'SELECT') e.value = text;"
                                         " else e.textContent = text;"
                                         "})(%1, %2);")
                              .arg(Json(id), Json(text)));
}

// out must not be null. The mirror keeps the text untrimmed; only the copy handed out is trimmed.
bool CHtmlCtrl::GetElementText(const QString& id, QString* out) const
{
    auto found = m_texts.constFind(id);
    if (!m_ready || found == m_texts.constEnd())
        return false;
    *out = found->trimmed();
    return true;
}

bool CHtmlCtrl::ExecScript(const QString& code)
{
    if (!m_ready || !IsOwnScheme(m_page->url()))
        return false;
    m_page->runJavaScript(code);
    return true;
}

void CHtmlCtrl::Undo() { m_page->triggerAction(QWebEnginePage::Undo); }
void CHtmlCtrl::Cut() { m_page->triggerAction(QWebEnginePage::Cut); }
void CHtmlCtrl::Copy() { m_page->triggerAction(QWebEnginePage::Copy); }
void CHtmlCtrl::Paste() { m_page->triggerAction(QWebEnginePage::Paste); }
void CHtmlCtrl::SelectAll() { m_page->triggerAction(QWebEnginePage::SelectAll); }

// The keyboard focus of a web view usually sits on an inner widget, so descendants count too. True
// means the key was used. Other modifiers aren't looked at: Ctrl+Shift+Z also undoes, and Esc
// works with any of them.
bool CHtmlCtrl::HandleEditKey(QWidget* focus, int key, Qt::KeyboardModifiers modifiers)
{
    if (!focus || (focus != this && !isAncestorOf(focus)))
        return false;
    if (key == Qt::Key_Escape) {
        Undo();
        return true;
    }
    if (!(modifiers & Qt::ControlModifier))
        return false;
    switch (key) {
    case Qt::Key_A: SelectAll(); return true;
    case Qt::Key_C: Copy(); return true;
    case Qt::Key_V: Paste(); return true;
    case Qt::Key_X: Cut(); return true;
    case Qt::Key_Z: Undo(); return true;
    default: return false;
    }
}

} // namespace orbica::shell
