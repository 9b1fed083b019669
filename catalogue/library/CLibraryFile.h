// The open library: its compound file and its library document.
//
// A library is a compound file (".cds") whose stream "categories" holds the
// library document; every other stream belongs to one entry
// (LibraryStreamNames.h). The file and the document are replaced together:
//
//  1. OpenLibrary and CreateLibrary open or create the new file first and
//     load its catalogue into a document of their own; only when both
//     succeed do they take the place of the library held so far. A failed
//     open leaves the current library open, usable and savable.
//  2. A "categories" stream that does not parse, or whose root is not "a",
//     fails the open with a message; nothing is written to that file.
//  3. An empty "categories" stream, or a file with no elements at all (a
//     new library never saved), opens as an empty library and *created is
//     set, so that the caller marks the library modified and the next save
//     writes it. A compound file without "categories" but with other
//     elements is another program's document: refused (NotThisFormat) and
//     never written.
//  4. Save() writes the whole document into "categories" and commits; the
//     compound file's commit is atomic, so the file on disk holds either the
//     old catalogue with the old streams or the new one with the new streams.
//
// The document object itself (GetCatalogDoc()) stays the same object for the
// whole life of a CLibraryFile; an open replaces its content.
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "platform/core/Error.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/Storage.h"
#include "platform/storage/StorageStream.h"

#include <functional>
#include <memory>
#include <string>

namespace orbica::library {

class CLibraryFile {
public:
    CLibraryFile();
    ~CLibraryFile();
    CLibraryFile(const CLibraryFile&) = delete;
    CLibraryFile& operator=(const CLibraryFile&) = delete;

    // Makes a new, empty library file at path (an existing file is replaced)
    // and makes it the open library. The new "categories" stream stays empty
    // until the next Save().
    Error CreateLibrary(const std::string& path);

    // Opens the library file at path: read-only when the file cannot be
    // written (*readOnly then true), else read-write and locked exclusively.
    // See the rules above for the catalogue stream. When given, opened is
    // called with the file's root storage as soon as its directory is read,
    // before the catalogue is parsed, so that the caller can start reading
    // streams meanwhile (the file is closed again when the open fails).
    Error OpenLibrary(const std::string& path, bool* readOnly, bool* created,
                      const std::function<void(const storage::Storage&)>& opened = {});

    // The same for a compound file opened by the caller (over any FileIo):
    // on success it becomes the open library, known by path; on failure it
    // is closed and the current library stays.
    Error OpenLibraryFile(std::unique_ptr<storage::CompoundFile> file, const std::string& path, bool* created);

    // Writes the library document into "categories" and commits the file.
    // A failed save leaves the file as after the last save and can be tried
    // again (a full disk); a file another program replaced or changed is
    // never written into (Conflict): SaveAs keeps the work then.
    Error Save();

    // Saves the open library to a new file at path: every stream of the open
    // file, the document as "categories". The new file takes the name path
    // only once it is complete and committed; then it is the open library
    // and the old file is closed. On failure nothing changes (a file at path
    // stays as it was) and the open library stays as it is.
    Error SaveAs(const std::string& path);

    // Drops uncommitted changes and closes the file; the document is emptied.
    void Close();

    bool IsOpen() const { return m_file != nullptr; }
    bool IsReadOnly() const { return m_readOnly; }
    const std::string& GetPath() const { return m_path; }

    CCatalogXmlDoc& GetCatalogDoc() { return m_document; }
    const CCatalogXmlDoc& GetCatalogDoc() const { return m_document; }
    // The root storage of the open file; an empty handle when none is open.
    storage::Storage GetStorage() const;
    storage::CompoundFile* GetCompoundFile() const { return m_file.get(); }

    // Loads stream streamName of storage into document. A missing stream is
    // created (empty) when createIfMissing, and then, as for an empty stream,
    // the document becomes an empty library document (root "a") and
    // *created is set. A missing stream without createIfMissing leaves the
    // document without root and succeeds. A stream that does not parse is
    // Corrupt; the document is then without root. The catalogue ("categories")
    // keeps its texts in their elements (xml::ElementText::InElement): it is
    // held whole while the library is open, and that halves its nodes.
    static Error LoadFromStorage(const std::string& streamName, storage::Storage& storage, CCatalogXmlDoc& document,
                                 bool* created, bool createIfMissing);

private:
    // Writes the document into file's "categories" and commits file.
    Error WriteCatalogue(storage::CompoundFile& file) const;
    void Adopt(std::unique_ptr<storage::CompoundFile> file, CCatalogXmlDoc& loaded, const std::string& path,
               bool readOnly);

    std::unique_ptr<storage::CompoundFile> m_file; // the open library file, null when none
    CCatalogXmlDoc m_document;                     // its library document
    std::string m_path;                            // path of the open file
    bool m_readOnly = true;                        // opened read-only (also while none is open)
};

} // namespace orbica::library
