/*
 * Shows and edits the properties of the selected node in an HTML control. ShowContent commits the
 * edits of the node being left, finds the page kind of the new one, and either refills the loaded
 * page or loads another, whose fill waits for the pageLoaded signal. m_filledTexts keeps the text
 * each editable field was filled with, and a difference from it is what counts as an edit. Commit
 * refills the page after writing, while CommitQuietly leaves the page's texts alone and moves that
 * base instead.
 */
#include "panes/properties/UIPropertyView.h"

#include "panes/PaneServices.h"
#include "panes/properties/CPropertyHtmlCtrl.h"
#include "panes/properties/PropertyPageHtml.h"
#include "panes/properties/PropertyWriteBack.h"
#include "ui/CLibraryController.h"
#include "ui/MessageBoxes.h"
#include "ui/ProgramGlobals.h"
#include "ui/controls/CHtmlCtrl.h"
#include "ui/controls/ControlMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QWidget>

#include <mutex>

namespace orbica::panes {

namespace {

constexpr unsigned TEXT_NODE_GONE = 9199;

// The fill and the commit both take their number form from here, so a price is compared in the
// form in which it was shown.
NumberLocale UserNumberLocale()
{
    const QLocale locale;
    NumberLocale result;
    result.decimalPoint = locale.decimalPoint().toStdString();
    result.groupSeparator = locale.groupSeparator().toStdString();
    // One character cannot serve as both separators; the decimal point keeps it and grouping is
    // dropped.
    if (result.groupSeparator == result.decimalPoint)
        result.groupSeparator.clear();
    return result;
}

} // namespace

UIPropertyView::UIPropertyView(QWidget* owner, shell::CLibraryController* controller)
    : QObject(owner), m_owner(owner), m_controller(controller), m_control(nullptr)
{
    auto* control = new CPropertyHtmlCtrl(owner, CONTROL_ID);
    control->SetCommandHandlers([this]() { Commit(); }, [this]() { Refill(); });
    m_control = control;
    m_control->setObjectName(QStringLiteral("UIPropertyView"));
    m_control->hide();
    connect(m_control, &shell::CHtmlCtrl::pageLoaded, this, [this]() {
        m_loading = false;
        // Must be set before the fill below, which returns at once while it is false.
        m_pageLoaded = true;
        // Labels once per load, in the interface language; values at every fill.
        for (const PropertyLabel& label : PropertyPageLabels(m_kind))
            m_control->SetElementText(QString::fromLatin1(label.elementId),
                                      PaneText(static_cast<unsigned>(label.stringId), PropertyLabelText(label.elementId)));
        FillLoadedPage();
    });
    // Whoever destroys the control, the pointer is cleared, so the destructor's delete then gets
    // null and the null checks in the other methods hold.
    connect(m_control, &QObject::destroyed, this, [this]() { m_control = nullptr; });
}

UIPropertyView::~UIPropertyView()
{
    delete m_control;
}

// Looked up at each call and not kept, so the result can be null or a closed library, and callers
// have to test for both.
shell::CLibraryController* UIPropertyView::Library() const
{
    return m_controller ? m_controller : PaneLibrary();
}

// The low 16 bits of value are the node kind and a non-zero upper part forces a new fill: 0x10001
// is kind 1, forced. Returns 1 when the node is on show or its page is loading, and 0 when the
// kind is not handled here or the old node's edits could not be committed.
int UIPropertyView::ShowContent(int value, qintptr nodeKey)
{
    const int kind = value & 0xFFFF;
    if (kind > CTreePosition::KIND_LIBRARY)
        return 0; // the search pane's kinds
    const bool force = (value >> 16) != 0;
    CTreePosition wanted = theCurrentPosition;
    wanted.kind = static_cast<uint8_t>(kind);
    if (kind != CTreePosition::KIND_ENTRY)
        wanted.entryNumber = 0;
    else if (const auto number = static_cast<uint16_t>((static_cast<quintptr>(nodeKey) >> 16) & 0xFFFF);
             nodeKey >= 0 && number != 0)
        wanted.entryNumber = number; // the key names the entry: the category pane's row, or the tree's entry
    if (!force && m_filled && wanted == m_position) {
        if (m_shown)
            Show(true);
        return 1;
    }
    // Leaving a node: its edits are committed, never dropped.
    if (m_filled && IsModified() && !Commit())
        return 0;
    // The commit above still needed the old m_position and m_kind, so they change only from here
    // on. Until a fill succeeds, m_filled stays false and the page counts as unmodified.
    m_filled = false;
    m_position = wanted;
    shell::CLibraryController* library = Library();
    // The temporary lock lives to the end of this statement and so covers the whole lookup.
    // Without an open library the tree's kind decides alone, and an entry gets the data disc page.
    const PropertyPageKind target = library && library->isOpen()
                                        ? ResolvePropertyNode(library->LockLibrary()->GetCatalogDoc(), wanted).kind
                                        : (kind == CTreePosition::KIND_CATEGORY   ? PropertyPageKind::Category
                                           : kind == CTreePosition::KIND_ENTRY ? PropertyPageKind::DataDisc
                                                                               : PropertyPageKind::Library);
    if (m_pageLoaded && target == m_kind) {
        FillLoadedPage();
        return 1;
    }
    LoadPage(target);
    return 1;
}

// m_kind is set before the load because the pageLoaded handler picks labels and fields by it.
// While m_pageLoaded is false, fills and edit checks return early, so nothing is read from a
// half-loaded page.
void UIPropertyView::LoadPage(PropertyPageKind kind)
{
    m_kind = kind;
    m_pageLoaded = false;
    m_loading = true;
    m_control->LoadFromStream(QByteArray::fromStdString(PropertyPageHtml(kind)));
}

// Collects the node's values under the library lock, then writes them into the control and records
// the editable ones as the new base. Edits still in the page are overwritten, so callers commit
// first or mean to drop them.
void UIPropertyView::FillLoadedPage()
{
    if (!m_pageLoaded || !m_control->pageReady())
        return;
    shell::CLibraryController* library = Library();
    m_filledTexts.clear();
    if (!library || !library->isOpen()) {
        m_filled = false;
        return;
    }
    PropertyFillOptions options;
    options.mediaTypeNames = &shell::MediaTypes;
    options.locale = UserNumberLocale();
    options.categoryText = PaneText(539, "Category").toStdString();
    PropertyPageContent page;
    QString status;
    {
        // The lock covers only the reading of the document; the status bar and the control are
        // filled after this block has released it.
        shell::LockedLibrary locked = library->LockLibrary();
        page = FillPropertyPage(locked->GetCatalogDoc(), m_position, options);
        if (m_kind == PropertyPageKind::Library || m_kind == PropertyPageKind::Category)
            status = NodeStatusText(&locked->GetCatalogDoc(), m_position.kind, m_position.categoryPath());
    }
    // The library and category pages say their totals in the status bar
    // (an entry's files pane says where it is).
    if (!status.isEmpty() && m_owner && m_owner->window())
        if (auto* pane = m_owner->window()->findChild<QLabel*>(QStringLiteral("StatusPane724")))
            pane->setText(status);
    // Returns before any text is set, since the values belong to a page with other elements. The
    // load ends in pageLoaded, which calls this method again with the new kind.
    if (page.node.kind != m_kind) { // the node now gets another page
        LoadPage(page.node.kind);
        return;
    }
    for (const auto& [id, text] : page.values)
        m_control->SetElementText(QString::fromStdString(id), QString::fromStdString(text));
    // The rows travel as a JSON array of string arrays, such as [["a","b"],["c","d"]], so quotes
    // in a cell cannot end the script's string. With a single arg() call, a "%1" inside a cell
    // stays as it is.
    if (page.hasScanSettings) {
        QJsonArray rows;
        for (const std::vector<std::string>& row : page.scanRows) {
            QJsonArray cells;
            for (const std::string& cell : row)
                cells.append(QString::fromStdString(cell));
            rows.append(cells);
        }
        m_control->ExecScript(QStringLiteral("setScanRows(%1);")
                                  .arg(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))));
    }
    // The base is taken from the content and not read back from the control, which would lose the
    // blanks around a text.
    for (const EditableField& field : EditableFields(m_kind))
        if (const std::string* text = page.Value(field.id))
            m_filledTexts[field.id] = *text;
    m_filled = page.node.found;
    if (page.runFormat)
        m_control->ExecScript(QStringLiteral("format();"));
    m_control->ExecScript(QStringLiteral("reset();"));
    if (library->isReadOnly())
        m_control->ExecScript(QStringLiteral("disableInput();"));
}

std::map<std::string, std::string> UIPropertyView::PageTexts() const
{
    std::map<std::string, std::string> texts;
    for (const EditableField& field : EditableFields(m_kind)) {
        QString text;
        // A field that cannot be read is left out of the map, and the commit then leaves its
        // stored value alone.
        if (!m_control || !m_control->GetElementText(QString::fromUtf8(field.id), &text))
            continue;
        // The control reads trimmed texts: a field the user left alone keeps
        // the text it was filled with, blanks and all.
        const auto filled = m_filledTexts.find(field.id);
        // Filled with " Jazz " and read back as "Jazz", the field matches after trimming, so "
        // Jazz " is returned and the commit sees no change.
        if (filled != m_filledTexts.end() && QString::fromStdString(filled->second).trimmed() == text)
            texts[field.id] = filled->second;
        else
            texts[field.id] = text.toStdString();
    }
    return texts;
}

// Compares texts and keeps no flag, so typing something and then restoring the old text is no
// edit. Each call reads the editable fields from the control.
bool UIPropertyView::IsModified() const
{
    if (!m_filled || !m_pageLoaded)
        return false;
    for (const auto& [id, text] : PageTexts()) {
        const auto filled = m_filledTexts.find(id);
        if (filled == m_filledTexts.end() || filled->second != text)
            return true;
    }
    return false;
}

// Needs an open library and does not test for it: both callers go through HasEditsToCommit first.
Error UIPropertyView::CommitTexts(const std::map<std::string, std::string>& texts)
{
    shell::CLibraryController* library = Library();
    CommitResult result;
    Error error;
    {
        shell::LockedLibrary locked = library->LockLibrary();
        error = CommitPropertyPage(locked->GetCatalogDoc(), m_position, m_kind, texts, UserNumberLocale(),
                                   library->isReadOnly(), &result);
    }
    // Fields written before a failed one changed the document too: the
    // library is marked modified whenever anything was written.
    if (result.changed && m_owner && m_owner->window())
        shell::SendControlMessage(m_owner->window(), shell::WM_LIBRARY_MODIFIED, 0, 0);
    return error;
}

bool UIPropertyView::HasEditsToCommit() const
{
    const shell::CLibraryController* library = Library();
    // The flags and the library are tested first because IsModified has to read the page.
    return m_filled && m_pageLoaded && m_kind != PropertyPageKind::Library && library && library->isOpen() &&
           IsModified();
}

// True means the page may be left: there was nothing to commit, the edits were stored, or their
// node is gone.
bool UIPropertyView::Commit()
{
    if (!HasEditsToCommit())
        return true;
    if (Error error = CommitTexts(PageTexts())) {
        if (error.code == ErrorCode::NotFound) {
            // The node was deleted meanwhile: its edits have nowhere to go.
            // Said once; the page lets go of the node, so that leaving it,
            // opening another library or closing the program is not refused
            // for ever.
            shell::ShowWarning(m_control, PaneText(TEXT_NODE_GONE, "The entry or category of this page no longer "
                                                                   "exists; the changes typed in the page are dropped."));
            m_filled = false;
            return true;
        }
        shell::ShowWarning(m_control, QString::fromStdString(error.message));
        return false;
    }
    // Shows the values as now stored and makes them the base, so the committed texts no longer
    // count as edits.
    Refill();
    return true;
}

bool UIPropertyView::CommitQuietly()
{
    if (!HasEditsToCommit())
        return true;
    shell::CLibraryController* library = Library();
    // A worker holds the library: the autosave skips this tick, and so do we.
    std::unique_lock guard(library->lock(), std::try_to_lock);
    if (!guard.owns_lock())
        return true;
    // Read once and used for both the commit and the new base, so anything typed in between still
    // differs from the base and stays an edit.
    const std::map<std::string, std::string> texts = PageTexts();
    // On an error the base is not moved, so the fields still count as edited and a later commit
    // takes them up again.
    if (CommitTexts(texts))
        return false;
    // The page keeps what it shows (a refill could overwrite what the user
    // typed since the texts were read); what was committed becomes the
    // page's base, so it counts as unchanged from now on.
    QJsonObject committed;
    for (const auto& [id, text] : texts) {
        m_filledTexts[id] = text;
        committed.insert(QString::fromStdString(id), QString::fromStdString(text));
    }
    m_control->ExecScript(QStringLiteral("rebase(%1);")
                              .arg(QString::fromUtf8(QJsonDocument(committed).toJson(QJsonDocument::Compact))));
    return true;
}

void UIPropertyView::Refill() { FillLoadedPage(); }

qintptr UIPropertyView::OnMessage(const shell::PrivateMessageEvent& message)
{
    switch (message.message()) {
    case shell::WM_PAGE_LOADED: return message.wParam() == CONTROL_ID ? 1 : 0;
    case shell::WM_COMMIT_PAGES: // non-zero: edits were kept in the page
        // A non-zero lParam picks the quiet commit. The result is turned round: a commit that
        // returns true answers 0.
        return (message.lParam() ? CommitQuietly() : Commit()) ? 0 : 1;
    case shell::WM_RESET_PAGES: Refill(); return 1;
    default: return 0;
    }
}

// m_shown is kept even without a control, because ShowContent reads it when the same node is
// selected again.
void UIPropertyView::Show(bool show)
{
    m_shown = show;
    if (!m_control)
        return;
    m_control->setEnabled(show);
    m_control->setVisible(show);
}

void UIPropertyView::SetRect(const QRect& rect)
{
    if (m_control)
        m_control->setGeometry(rect);
}

void UIPropertyView::GetTitleText(QString* out) const { *out = PaneText(587, "Properties"); }

// key carries the key and its modifiers in one number, which is split here for the control.
// Without a control the answer is false and the key is not taken.
bool UIPropertyView::PreTranslateMessage(QWidget* focus, int key)
{
    const QKeyCombination combination = QKeyCombination::fromCombined(key);
    return m_control && m_control->HandleEditKey(focus, combination.key(), combination.keyboardModifiers());
}

void UIPropertyView::GetCaption(QString* out) const { *out = PaneText(CAPTION_ID, "Properties"); }

} // namespace orbica::panes
