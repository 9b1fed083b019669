// One folder's listing for the walk and the counts, and the opens they
// use: a folder is opened by name in its parent, never through a link.
//
// The listing reads the kernel's directory records (getdents64) into a
// buffer of its own: one system call per buffer of names, none per folder
// beyond the open and the close (a directory stream would add a stat and
// two descriptor-flag calls to every folder).
//
// Invariants:
//  1. m_fd is the open folder (closed with the object) or -1.
//  2. m_position <= m_filled <= BUFFER_BYTES; the records in
//     [m_position, m_filled) of m_buffer are the ones not yet handed out.
#pragma once

#include "enrol/CCatalogScanner.h"

#include <cstddef>
#include <memory>
#include <string>

namespace orbica::enrol {

class FolderListing {
public:
    // Takes fd (an open folder, or -1 after a failed open whose errno is kept).
    explicit FolderListing(int fd);
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;
    bool isOpen() const { return m_fd >= 0; }
    int openError() const { return m_openError; }
    int fd() const { return m_fd; }

    // The next entry other than "." and ".."; false at the end. Links to
    // files count as files; links to folders and dangling links are passed
    // over (*skip true), so a scan never follows a link to a folder. With
    // kindOnly (the pre-counts) the listing's own type spares the stat when
    // it is known; name and the kind flags are then all that is filled.
    bool Next(DirectoryEntry* entry, bool* skip, bool kindOnly = false);

private:
    static constexpr size_t BUFFER_BYTES = 32 * 1024;

    int m_fd = -1;                   // see invariant 1
    int m_openError = 0;             // errno of a failed open
    std::unique_ptr<char[]> m_buffer; // see invariant 2
    size_t m_filled = 0;
    size_t m_position = 0;
    bool m_ended = false;            // the kernel has no more records
};

int OpenSubFolder(int parentFd, const std::string& name);
int OpenRootFolder(const std::string& path);

} // namespace orbica::enrol
