// One export or import of a library: what the command asks for, what the
// worker reports while it runs, and how the two threads talk.
//
// The command fills the request fields before the worker starts and does not
// change them afterwards. The worker writes the progress fields; the
// progress window reads them at any time through Snapshot(). The status is
// the only field both sides change:
//  1. it starts at Running;
//  2. the user's cancel is RequestCancel(): Running -> Cancelled, atomically,
//     so a cancel the worker has not looked at yet is still a cancel;
//  3. before its last step that cannot be undone (installing an imported
//     catalogue, renaming the exported file into place) the worker calls
//     BeginFinish(): Running -> Finishing; a cancel refused from then on
//     tells the window that the job is about to end on its own;
//  4. the worker's end is Finish(Succeeded or Failed) from Finishing or
//     Running; a cancelled job stays Cancelled.
#pragma once

#include "catalogue/library/LibraryStreamNames.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace orbica::transfer {

enum class TransferKind : int { Export = 1, Import = 2 };

enum class TransferStatus : int {
    Cancelled = 1, // the user stopped the job
    Failed = 2,    // the job ended with errorText
    Succeeded = 3, // the job ended with resultText
    Running = 4,   // set by the command before the worker starts
    Finishing = 5, // the worker is past the point where a cancel can stop it
};

// How name conflicts with existing categories and entries are answered.
enum class ConflictPolicy : int { Ask = 1, MergeAll = 2, SkipAll = 3 };

// The answers of the conflict question, numbered as the conflict window ends.
enum class ConflictAnswer : int { Merge = 1, MergeAll = 2, Skip = 3, SkipAll = 4, Rename = 5, Stop = 6 };

// One name conflict, filled by the merge before it asks.
struct MergeConflictInfo {
    enum Kind : int { CATEGORY = 0, ENTRY = 1 };
    int kind = CATEGORY;
    std::string name;            // the conflicting name; a rename answer puts the new name here
    std::string incomingSummary; // first line about the incoming item
    std::string existingSummary; // first line about the existing item
    std::string incomingDetail;  // second line about the incoming item
    std::string existingDetail;  // second line about the existing item
    // True when a sibling in the target already bears the name, so that a
    // rename to it is refused. Valid only during the question.
    std::function<bool(const std::string&)> isNameTaken;
};

// Texts the worker writes; English unless the caller sets its own.
struct TransferTexts {
    std::string libraryName = "Library";                 // the library as a whole
    std::string streamCopyFailed = "The streams of an entry could not be copied.";
    std::string treeChangeFailed = "The library tree could not be changed.";
    std::string createdOn = "Created on";                // before a category's creation time
    std::string entriesWord = "entries";                 // after a category's entry count
    std::string oneEntry = "1 entry";                    // a category's entry count of one
    std::string volumeWord = "Volume";                   // before an entry's volume label
    std::string exportedLibrary = "The library was exported to %s";      // whole library, %s the file
    std::string exportedCategory = "The category \"%s\" was exported to %s"; // name, file
    std::string importedLibrary = "%s was imported";     // %s the file
    std::string unlabelledAdded = "%s entries without a label were added as new entries"; // %s the count
    std::string unlabelledAddedOne = "1 entry without a label was added as a new entry";
    std::string exportNotCreated = "Export library '%s' cannot be created!";
    std::string exportNotSaved = "Export library '%s' cannot be saved!";
    std::string categoryMissing = "The category to export no longer exists.";
    std::string importMissing = "Import library file '%s' doesn't exist.";
    std::string importCorrupt = "There is an error in the import library file '%s'. The file might be corrupt.";
    std::string currentNotSaved = "Current library cannot be saved.";
    std::string noOpenLibrary = "No library is open for writing.";
    std::string sameFile = "The open library cannot be exported or imported into itself.";
};

struct TransferProgress {
    TransferStatus status = TransferStatus::Running;
    std::string categoryName; // category being merged, empty when none
    std::string entryLabel;   // entry being merged, empty when none
    int percentDone = 0;      // first bar, 0..100
    int stepPercent = 0;      // second bar, 0..100
    std::string errorText;    // text of a failure
    std::string resultText;   // text of a success
};

// What the worker tells the window. Notify() must not wait for the window;
// Ask() waits for the user's answer and may change info.name (a rename).
class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    virtual void Notify() = 0;
    virtual ConflictAnswer Ask(MergeConflictInfo& info) = 0;
};

class LibraryTransferJob {
public:
    // Request, set before the worker starts.
    TransferKind kind = TransferKind::Export;
    std::string libraryPath;                        // file to create or to import
    library::CategoryPath categoryPath;             // export: the category, empty for the whole library
    ConflictPolicy conflictPolicy = ConflictPolicy::MergeAll; // changed by "for all" answers (worker only)
    TransferTexts texts;
    TransferObserver* observer = nullptr;           // may be null (no window, no questions: skip)

    TransferStatus status() const { return static_cast<TransferStatus>(m_status.load()); }
    bool isCancelled() const { return status() == TransferStatus::Cancelled; }
    // Rule 2: true when the job was running and is now cancelled.
    bool RequestCancel();
    // Rule 3: false when the job was cancelled meanwhile.
    bool BeginFinish();
    // Rule 4: sets the end status unless the job is cancelled; then notifies.
    void Finish(TransferStatus end);

    void SetCategoryName(std::string_view name);
    void SetEntryLabel(std::string_view label);
    void SetPercentDone(int percent);
    void SetStepPercent(int percent);
    void SetErrorText(std::string text);
    void SetResultText(std::string text);
    std::string categoryName() const;
    std::string errorText() const;

    TransferProgress Snapshot() const;
    void Notify() const;
    ConflictAnswer Ask(MergeConflictInfo& info) const;

private:
    std::atomic<int> m_status{static_cast<int>(TransferStatus::Running)};
    std::atomic<int> m_percentDone{0};
    std::atomic<int> m_stepPercent{0};
    mutable std::mutex m_textMutex; // guards the texts below
    std::string m_categoryName;
    std::string m_entryLabel;
    std::string m_errorText;
    std::string m_resultText;
};

// The text cut to at most maxCharacters characters (never inside a UTF-8
// sequence): names shown in the progress window.
std::string CutForDisplay(std::string_view text, size_t maxCharacters = 49);

// format with each "%s" replaced by the next argument, in order.
std::string FormatText(std::string_view format, std::initializer_list<std::string_view> arguments);

} // namespace orbica::transfer
