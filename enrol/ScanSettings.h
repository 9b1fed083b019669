// The block through which an add dialog drives one content scan. The dialog
// (or the enrolment run standing in for it) owns the block and the values it
// points at; the scanner keeps a pointer to it for the whole scan.
//
// The counters and the progress text are written by the scan worker and read
// by the dialog's timer while the scan runs, so they are atomics and a
// locked text; the continue flag is the only value the dialog writes.
#pragma once

#include "catalogue/library/LibraryStreamNames.h"
#include "enrol/EnrolOptions.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace orbica::enrol {

// Options of one sub-folder, by its full path on disk.
struct SubFolderException {
    std::string fullPath; // matched exactly, letter case included
    uint32_t optionBits = DEFAULT_SCAN_OPTIONS;
    bool operator==(const SubFolderException&) const = default;
};

// The text of the folder being listed: root path, a line break, and the
// part of the folder's path below the root.
class ProgressText {
public:
    void Set(std::string text)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_text = std::move(text);
    }
    std::string Get() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_text;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
};

// Everything a scan reports while it runs and when it ends.
struct ScanProgress {
    std::atomic<bool> continueScan{true};  // cleared to cancel
    std::atomic<int32_t> deepestLevel{0};  // deepest folder level listed
    std::atomic<int32_t> partCount{-1};    // continuation parts; -1 until the scan sets it
    std::atomic<uint64_t> progress{0};     // bytes or files done
    std::atomic<uint64_t> byteTotal{0};    // sizes of the files written
    std::atomic<uint64_t> folders{0};      // sub-folders written (or pre-counted)
    std::atomic<uint64_t> files{0};        // files written (or pre-counted)
    std::atomic<uint64_t> unreadableFolders{0}; // folders written without contents: they could not be listed
    std::atomic<uint64_t> tooDeepFolders{0};    // folders written without contents: deeper than a document holds
    std::atomic<uint64_t> unreadableFiles{0};   // files written without what they hold: they could not be opened
    ProgressText text;
};

struct ScanSettings {
    library::CategoryPath categoryPath;              // the categories of the entry
    uint32_t depthMask = 0;                          // bit n: some exception lies n levels below the root
    uint16_t entryNumber = 0;                        // 0: the scan assigns the next free number
    int32_t maximumDepth = 255;                      // deepest level whose contents are listed; 255 all
    const std::atomic<bool>* continueFlag = nullptr; // the scan goes on while it is true
    bool exclude = false;                            // matching files are left out instead of kept
    std::atomic<int32_t>* deepestLevel = nullptr;    // receives the deepest level listed
    std::atomic<int32_t>* partCount = nullptr;       // receives the number of continuation parts
    std::atomic<uint64_t>* progressCounter = nullptr; // advanced per file (bytes or files)
    std::atomic<uint64_t>* byteTotal = nullptr;      // may be null: sum of the sizes written
    std::atomic<uint64_t>* folderCounter = nullptr;  // may be null: per sub-folder written
    std::atomic<uint64_t>* fileCounter = nullptr;    // may be null: per file written
    std::vector<SubFolderException> exceptions;      // per-folder options
    std::atomic<uint64_t>* unreadableFolders = nullptr; // may be null: per folder that could not be listed
    std::atomic<uint64_t>* tooDeepFolders = nullptr;    // may be null: per folder below MAX_LISTED_LEVEL
    std::atomic<uint64_t>* unreadableFiles = nullptr;   // may be null: per file to read that could not be opened
    ProgressText* progressText = nullptr;            // may be null
    uint32_t optionBits = DEFAULT_SCAN_OPTIONS;      // what to read

    // Points every value at progress (continue flag, counters, text).
    void Attach(ScanProgress& progress)
    {
        continueFlag = &progress.continueScan;
        deepestLevel = &progress.deepestLevel;
        partCount = &progress.partCount;
        progressCounter = &progress.progress;
        byteTotal = &progress.byteTotal;
        folderCounter = &progress.folders;
        fileCounter = &progress.files;
        unreadableFolders = &progress.unreadableFolders;
        tooDeepFolders = &progress.tooDeepFolders;
        unreadableFiles = &progress.unreadableFiles;
        progressText = &progress.text;
    }
};

} // namespace orbica::enrol
