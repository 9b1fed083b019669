// The right-hand view's tab container (also the add-disc dialog's preview):
// makes the catalogue panes by type, shows the panes that fit the node
// selected in the library tree or the disc in a drive, and adds or removes
// the player, thumbnail and archive panes on request.
//
// Invariants:
//  1. Each typed pane is made at most once and owned by this container
//     whether or not it is in the page list; only DeleteAllPages and the
//     destructor delete them.
//  2. Panes of types 6 and 7 are inserted right after the folders-and-files
//     pane (type 3) when it is in the list, else at the end.
#pragma once

#include "ui/controls/CMultiTab.h"

#include "catalogue/CTreePosition.h"

#include <array>

class QKeyEvent;

namespace orbica::shell {

class CInfoDetailsTab : public CMultiTab {
    Q_OBJECT
public:
    // Makes a pane of type 2..8 with the container as owner; catalogueMode
    // is false for the list panes (3, 4) in dialog mode. Null on failure.
    using PaneFactory = std::function<panes::UIBaseView*(int type, QWidget* owner, bool catalogueMode)>;
    static void SetPaneFactory(PaneFactory factory);

    // What the container needs to know of the entry at a position.
    struct EntryInfo {
        int mediaType = 0;               // child "p"; 0 when the element is missing
        qintptr contentDocument = 0;     // handed to the pages' ShowContent
        std::string contentStreamName;   // the entry's "col" stream
        QString coverPicturePath;        // child "u"; empty: no cover
        std::string coverStreamName;     // the entry's "img" stream
        bool coverStreamExists = false;  // the library holds that stream
    };
    // Links between panes whose classes the container does not know; each
    // hook may be empty.
    struct PaneHooks {
        std::function<EntryInfo(const CTreePosition&)> describeEntry;
        std::function<void(panes::UIBaseView* files, const std::string& streamName)> setContentStreamName;
        std::function<void(panes::UIBaseView* files)> savePartDocument;       // and release the thumbnail stream
        std::function<void(panes::UIBaseView* archive)> clearArchiveListing;
        std::function<void(panes::UIBaseView* files, panes::UIBaseView* player)> linkPlayer;
        std::function<void(panes::UIBaseView* files, panes::UIBaseView* thumbnails)> linkThumbnails;
        std::function<void(panes::UIBaseView* audio)> renderDiscInfo;
        // The drive the audio page shows, and its track rows after it took
        // back its edited titles.
        std::function<int(panes::UIBaseView* audio)> audioPageDrive;
        std::function<void*(panes::UIBaseView* audio)> audioTrackRows;
        // The disc in a drive: -1 no disc (or no drive), else its kind
        // (1 audio, 3 CD-Extra, other values data).
        std::function<int(int driveIndex)> driveDiscKind;
        // Copies the picture file into the entry's cover stream and records
        // its path in the entry; false with *error when it could not.
        std::function<bool(const CTreePosition&, const QString& picturePath, std::string* streamName, QString* error)>
            storeCoverPicture;
    };
    static void SetPaneHooks(PaneHooks hooks);

    explicit CInfoDetailsTab(QWidget* parent = nullptr);
    ~CInfoDetailsTab() override;

    int ActivatePageOfType(int type) override;
    // nodeKind 0 a category, 1 an entry; force shows it again when the node
    // has not changed.
    void ShowSelection(int nodeKind, qintptr force) override;
    void ShowCurrentPage() override;
    void DeleteAllPages() override;

    // Hides the page of that type and takes it out of the list (kept).
    bool DetachPageOfType(int type);
    bool HasCoverPage() const { return HasPageOfType(panes::PANE_COVER_PICTURE); }
    bool GetContentTitle(QString* out) const;
    bool GetLocationText(QString* out) const;
    int SetViewMode(int mode);
    int GetViewMode() const;
    int GetViewModes() const;
    // Shows the disc in a drive for the add-disc dialog (dialog mode).
    void ShowDrive(int driveIndex, QWidget* dialog);
    // The cover page with the picture chosen in the add-disc dialog.
    void ShowCoverPicture(int value, qintptr lParam);
    // Stores a picture as the selected entry's cover and shows it; false
    // with the reason in *error.
    bool SetCoverPicture(const QString& picturePath, const QString& pictureName, QString* error);
    // The AND of every page's CanChangeDrive (true without pages).
    bool CheckPagesForDrive(int driveIndex, QWidget* dialog);
    int GetCurrentPageValue() const;
    // -1 / null without an audio page.
    int GetAudioPageDrive() const;
    void* GetAudioTrackRows();
    void RefreshDiscInfo();
    void ClearArchivePage();
    void SaveFilesPage();
    // The typed pane of a type (made or not, in the list or not).
    panes::UIBaseView* typedPage(int type) const;
    bool dialogMode() const { return m_dialogMode; }
    // Forgets the node last shown by every container (for a new library).
    static void ForgetLastSelection();

protected:
    bool event(QEvent* event) override;
    // The Tab key pressed anywhere inside the container cycles its pages.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool CyclePageOnTab(const QKeyEvent* key);
    qintptr OnShowPlayerPage(bool show, bool makeCurrent);
    qintptr OnShowThumbnailPage(bool show);
    qintptr OnShowArchivePage(quintptr wParam, qintptr lParam);
    void ShowContentOnPages(int value, qintptr lParam);

    static constexpr int FIRST_TYPED = panes::PANE_CATEGORY_DISCS;
    static constexpr int LAST_TYPED = panes::PANE_ARCHIVE;
    std::array<panes::UIBaseView*, LAST_TYPED - FIRST_TYPED + 1> m_typed{};  // owned, by type - 2
    int m_mediaType = 255;        // of the entry shown
    bool m_dialogMode = false;    // a disc in a drive for the add-disc dialog
};

} // namespace orbica::shell
