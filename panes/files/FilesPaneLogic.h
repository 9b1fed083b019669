// The folders-and-files pane without its widgets: which document holds a
// folder of an entry (the main content document or one of its continuation
// parts), the rows of the listed folder (".." first below the root, then
// the sub-folders, then the files), their texts, their order, navigation,
// the user's own names of items and the saving of the changed document.
//
// Folders are named by their names from the entry's root down; names are
// matched as values, exactly, blanks included. The path text "/A/B" is the
// same list joined by "/", which no name can hold, for the screen and for
// callers that pass a folder as one text. The part list stores its folders
// joined by "\", which a name may hold: they are compared, never split.
//
// Invariants:
//  1. m_doc is the document of part m_loadedPart (-1 the main part), read
//     from stream m_loadedStreamName; the three change together, and only
//     when the new part loaded.
//  2. m_folders and m_files hold the listed folder's items in document
//     order; m_folderOrder and m_fileOrder hold their indexes ordered by the
//     recorded column (as many as the items once sorted); a descending view
//     reads them backwards, folders still before files.
//  3. Each item's element lies in m_doc (items are rebuilt whenever m_doc
//     changes).
//  4. m_partModified stays set until the document was written back.
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "platform/core/Error.h"

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace orbica::panes {

// One row of folders or files.
struct FileListItem {
    std::string name;            // "c", the name on the disc
    std::string displayName;     // "e3", the user's name; empty when none
    std::string extension;       // files: "f", else ".ext" of the name; folders: the folder type text
    int64_t size = -1;           // bytes; -1 for folders
    int64_t modified = 0;        // seconds since 1970; 0 unknown
    int track = -1;              // index among the player's tracks; -1 none (file details)
    int picture = -1;            // index among the pictures; -1 none (file details)
    int64_t archiveOffset = -1;  // "a9": the listing's record in the "arc" stream; -1 none
    int8_t documentKind = -1;    // "c2": 0 HTML, 1 PDF, 2 Office, 3 module; -1 none
    pugi::xml_node element;      // the item's element in the document listed
    uint32_t documentOrder = 0;  // position among the folder's items in the document
};

// One continuation part of the entry's content.
struct ContentPartRef {
    std::string folderPath; // "\" + "d9", as stored
    int partNumber = 0;     // "e0"
};

// What the pane knows of the entry it shows.
struct EntryContext {
    library::CategoryPath categoryPath;
    uint16_t entryNumber = 0;
    std::string label;     // "h"
    std::string location;  // "i", trailing separators removed
    int mediaType = 2;     // "p"; 2 when empty
};

// One sub-folder of the listed folder with the names of its own sub-folders
// (what the folder tree adds one level ahead).
struct FolderLevelEntry {
    std::string name;
    std::vector<std::string> subFolders;
};

class FilesPaneLogic {
public:
    enum Column { COLUMN_NAME = 0, COLUMN_SIZE, COLUMN_TYPE, COLUMN_MODIFIED, COLUMN_USER_NAME, COLUMN_COUNT };
    enum class RowKind { None, Up, Folder, File };

    // Reads stream name of the open library into a document; writes a
    // document into a stream (and commits).
    using StreamLoader = std::function<Error(const std::string& streamName, CCatalogXmlDoc& into)>;
    using StreamSaver = std::function<Error(const std::string& streamName, const CCatalogXmlDoc& doc)>;
    // Called for every file element while a folder is listed, to fill the
    // item's track and picture records (file details); may be empty.
    using FileDetailsHook = std::function<void(const pugi::xml_node& file, FileListItem& item)>;

    FilesPaneLogic();
    ~FilesPaneLogic();

    void SetStreamAccess(StreamLoader loader, StreamSaver saver);
    void SetFileDetailsHook(FileDetailsHook hook) { m_detailsHook = std::move(hook); }
    // Texts of the type column: a folder's type, and the word after a
    // file's extension (".TXT File").
    void SetTypeTexts(std::string folderTypeName, std::string fileWord);

    // Binds the pane to an entry whose main content document is doc (not
    // owned; may be null), read from streamName. Reads the part list; the
    // listing is emptied until the next LoadFolder. Changes of the entry
    // shown before are written first; when that fails they are kept aside
    // and written by the next SavePartDocument.
    void ShowContent(CCatalogXmlDoc* doc, const std::string& streamName, const EntryContext& entry);

    // Lists the folder at path ("" the entry's root, "/A/B" folder B in A).
    // The folder already listed is not listed again unless path is empty.
    // true when the listing was rebuilt. A modified document is written back
    // first; when that fails the listing stays and *error says why.
    bool LoadFolder(const std::string& path, Error* error = nullptr);
    bool LoadFolderByNames(const std::vector<std::string>& names, Error* error = nullptr);

    // Which part holds the folder named names (the part with the longest
    // folder path that contains it, at a folder boundary; -1 the main part)
    // and the folder names below that part's root. *partStreamName gets the part's
    // stream name when it is not the part held now, else stays as it is.
    int ResolveFolderPath(const std::vector<std::string>& names, std::vector<std::string>* relativeNames,
                          std::string* partStreamName) const;

    // Rows.
    int RowCount() const;
    RowKind KindOfRow(int row) const;
    const FileListItem* ItemAtRow(int row) const;
    // Index in the files, -2 for the ".." row and folders, -1 beyond the end.
    int FileIndexFromRow(int row) const;
    std::string CellText(int row, int column) const;
    bool hasUpRow() const { return !m_atRoot; }

    // Orders by column (0 name, 1 size, 2 type, 3 modified, 4 user's name);
    // descending reads the same order backwards. Stable: items equal by the
    // column keep the order they were shown in (document order after a
    // listing).
    void SortItems(int column, bool ascending);
    int sortColumn() const { return m_sortColumn; }
    bool ascending() const { return m_ascending; }
    // <0, 0, >0 by column; texts compare lower-cased.
    static int CompareFileListItems(const FileListItem& a, const FileListItem& b, int column);

    // The folder a double click or Enter on row opens: the parent for "..",
    // the folder of a folder row; nullopt for a file row or nothing.
    std::optional<std::vector<std::string>> FolderOfRow(int row) const;
    // The row of the first folder, else the first file, named name; -1.
    int SelectItemByName(const std::string& name) const;

    // The user's own name of the item of row (empty removes it). False for
    // the ".." row, for no change, or when the document cannot take it; the
    // row shows the new name only once the document holds it.
    bool RenameItem(int row, const std::string& newName);
    // Writes the changed document (and any kept aside) back into its
    // stream. Nothing to do is Ok; a failure keeps the modified state.
    Error SavePartDocument();
    bool partModified() const { return m_partModified || !m_unsaved.empty(); }
    // Gives up the names not written yet (the library they belong to is
    // left without saving): nothing of them reaches the next library.
    void DiscardUnsavedNames();

    // For the folder tree: the sub-folders of the listed folder with their
    // own sub-folder names, and the sub-folder names of any folder.
    std::vector<FolderLevelEntry> GetFolderLevel() const;
    bool GetSubFolderNames(const std::vector<std::string>& names, std::vector<std::string>* out) const;

    bool HasContent() const { return m_doc && m_doc->GetRoot(); }
    CCatalogXmlDoc* document() const { return m_doc; }
    const std::string& folderPath() const { return m_folderPath; }
    const std::vector<std::string>& folderNames() const { return m_folderNames; }
    std::string diskFolderPath() const;
    const EntryContext& entry() const { return m_entry; }
    const std::vector<ContentPartRef>& parts() const { return m_parts; }
    int loadedPart() const { return m_loadedPart; }
    const std::string& loadedStreamName() const { return m_loadedStreamName; }
    void SetLoadedStreamName(const std::string& name) { m_loadedStreamName = name; }
    // The listed items in document order (FileIndexFromRow indexes files()).
    const std::vector<FileListItem>& folders() const { return m_folders; }
    const std::vector<FileListItem>& files() const { return m_files; }

    static constexpr char FOLDER_SEPARATOR = '/';
    // "/A/B" of names, and back (segments after the leading "/").
    static std::string JoinFolderPath(const std::vector<std::string>& names);
    static std::vector<std::string> SplitFolderPath(const std::string& path);

private:
    void ReadPartList();
    std::string PartStreamName(int part) const;
    // The document that holds part (m_doc, or the tree's cached part).
    const CCatalogXmlDoc* DocumentOfPart(int part) const;
    static pugi::xml_node FindFolder(const pugi::xml_node& from, const std::vector<std::string>& names);
    void ClearListing();
    void ListFolder(const pugi::xml_node& folder);
    int IndexOfRow(int row, RowKind* kind) const;

    CCatalogXmlDoc* m_doc = nullptr;                  // the document listed (main or part)
    CCatalogXmlDoc* m_mainDoc = nullptr;              // the main document given by the container
    std::unique_ptr<CCatalogXmlDoc> m_ownedDoc;       // a part (or the main part reloaded) held here
    mutable std::unique_ptr<CCatalogXmlDoc> m_treeDoc; // a part read for the folder tree
    mutable int m_treeDocPart = -2;                   // which part m_treeDoc holds
    std::string m_mainStreamName;
    std::string m_loadedStreamName;
    int m_loadedPart = -1;
    EntryContext m_entry;
    std::vector<ContentPartRef> m_parts;
    std::vector<std::string> m_folderNames;           // the listed folder
    std::string m_folderPath;                         // the same as "/A/B"
    bool m_listed = false;                            // a folder has been listed since ShowContent
    std::vector<FileListItem> m_folders;
    std::vector<FileListItem> m_files;
    std::vector<uint32_t> m_folderOrder;              // indexes into m_folders in the order shown
    std::vector<uint32_t> m_fileOrder;
    int m_foldersColumn = -1;                         // column m_folders is ordered by
    int m_filesColumn = -1;
    int m_sortColumn = COLUMN_NAME;
    bool m_ascending = true;
    bool m_atRoot = true;
    bool m_partModified = false;
    std::string m_folderTypeName = "File folder";
    std::string m_fileWord = "File";
    // Changed documents of entries no longer shown whose save failed.
    std::vector<std::pair<std::string, std::unique_ptr<CCatalogXmlDoc>>> m_unsaved;
    StreamLoader m_loader;
    StreamSaver m_saver;
    FileDetailsHook m_detailsHook;
};

} // namespace orbica::panes
