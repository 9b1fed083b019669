/*
 * Moves library content between the open library and another library file, in both directions.
 * Each transfer works on private copies of the catalogue trees, so the lock is held only to take
 * the copy and, on import, to install the result. The export fills a temporary compound file and
 * renames it over the target; the import merges into a copy of the open catalogue, with streams
 * staged until the merge has succeeded. BeginFinish() is the gate between the work that may still
 * be dropped and the final step. Outcome, texts and progress are reported through the job.
 */
#include "catalogue/transfer/LibraryTransfer.h"

#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"
#include "catalogue/transfer/CLibraryMerge.h"
#include "catalogue/transfer/SameFile.h"
#include "catalogue/transfer/StreamStaging.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/StorageStream.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace orbica::transfer {

using namespace orbica::library;

namespace {

// Puts the detail on a line below the text. With neither given, an error text already in the job
// stays. The constant false lets callers write return Fail(...).
bool Fail(LibraryTransferJob& job, const std::string& text, const Error& detail = {})
{
    if (!text.empty() || detail)
        job.SetErrorText(detail ? (text.empty() ? detail.describe() : text + "\n" + detail.describe()) : text);
    job.Finish(TransferStatus::Failed);
    return false;
}

// The end of a transfer that the merge or a copy stopped: a cancel is
// reported as one, anything else as the failure it is.
bool EndStopped(LibraryTransferJob& job)
{
    // A cancel returns true, so the caller's result alone does not tell it from a success; the
    // job's status does. The failing path sets no text, because the merge has already put its own
    // in the job.
    if (job.isCancelled()) {
        job.Finish(TransferStatus::Cancelled);
        return true;
    }
    job.Finish(TransferStatus::Failed);
    return false;
}

// The XML is built completely before the stream is created, so a failing SaveXml() leaves the
// storage untouched.
Error WriteCatalogue(const CCatalogXmlDoc& document, storage::Storage& storage)
{
    std::string bytes;
    if (Error error = document.SaveXml(bytes))
        return error;
    Error error;
    std::unique_ptr<storage::StorageStream> stream = storage.createStream(std::string(CATEGORIES_STREAM), &error);
    if (!stream)
        return error;
    return stream->write(bytes);
}

// lstat() does not follow links, so a link whose target is gone still counts as an existing name.
bool PathExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A name beside target that nothing uses yet, for the file being written.
std::string TemporaryPathBeside(const std::string& target)
{
    // The process id separates running programs and the atomic counter separates calls within one,
    // giving names such as lib.part-4711-1. The counter moves on each round, so a taken name is
    // not tried twice.
    static std::atomic<unsigned> counter{0};
    for (;;) {
        std::string path = target + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        if (!PathExists(path))
            return path;
    }
}

} // namespace

// The collected list is thrown away; only the number is used, as the total for the merge's
// progress.
int CountEntries(const pugi::xml_node& node)
{
    std::vector<pugi::xml_node> entries;
    return SelectDiscs(node, &entries, false);
}

// An empty category path copies the library element by element, keeping its numbering, while a
// category goes through CLibraryMerge into an empty catalogue. Both end in the same commit and
// rename, so a file already at the target path stays as it is until the last step.
bool ExportCategoryToLibrary(LibraryTransferJob& job, CLibraryFile& open, LibraryLock* lock,
                             const TransferHooks& hooks)
{
    const TransferTexts& texts = job.texts;
    const std::string& path = job.libraryPath;
    job.Notify();
    if (!open.IsOpen())
        return Fail(job, texts.noOpenLibrary);
    // The final rename would otherwise replace the library that is open.
    if (IsSameFile(path, open.GetPath()))
        return Fail(job, texts.sameFile);

    // What is exported, copied while the library is held: the catalogue as
    // it is in memory, unsaved changes included.
    CCatalogXmlDoc source;
    {
        // Without a lock the guard stays empty and owns nothing; otherwise it lets go at the end
        // of this block, before the slow copying starts.
        std::unique_lock<LibraryLock> guard;
        if (lock)
            guard = std::unique_lock<LibraryLock>(*lock);
        pugi::xml_node node = FindCategory(open.GetCatalogDoc(), job.categoryPath);
        if (!node || !source.IsOpen())
            return Fail(job, texts.categoryMissing);
        source.SetRoot(node);
    }

    const std::string temporary = TemporaryPathBeside(path);
    Error error;
    std::unique_ptr<storage::CompoundFile> file = storage::CompoundFile::Create(temporary, &error);
    if (!file)
        return Fail(job, FormatText(texts.exportNotCreated, {path}), error);
    // The compound file is closed before its name is removed. Each early exit up to the closing of
    // the file has to call this, or the temporary stays behind.
    auto abandon = [&] {
        file->close();
        ::unlink(temporary.c_str());
    };
    storage::Storage target = file->root();
    storage::Storage openStorage = open.GetStorage();

    if (job.categoryPath.empty()) {
        job.SetCategoryName(texts.libraryName);
        std::vector<storage::ElementInfo> elements;
        if ((error = openStorage.list(elements))) {
            abandon();
            return Fail(job, FormatText(texts.exportNotCreated, {path}), error);
        }
        size_t done = 0;
        for (const storage::ElementInfo& element : elements) {
            if (job.isCancelled()) {
                abandon();
                return EndStopped(job);
            }
            // The stored catalogue may lack unsaved changes, so it is skipped here and the copy
            // taken from memory is written after the loop.
            if (element.name != CATEGORIES_STREAM) {
                // The hook runs before each copy and can fail because the job was cancelled
                // meanwhile, so the cancel is checked before the error is reported as a failure.
                if (hooks.beforeCopy && (error = hooks.beforeCopy())) {
                    abandon();
                    return job.isCancelled() ? EndStopped(job)
                                             : Fail(job, FormatText(texts.exportNotCreated, {path}), error);
                }
                if ((error = openStorage.copyElementTo(element.name, target))) {
                    abandon();
                    return Fail(job, FormatText(texts.exportNotCreated, {path}), error);
                }
            }
            // The division is done in double, since whole numbers would give 0 until the end: 3 of
            // 8 elements is 37.5, shown as 37. The skipped catalogue counts too, so the last
            // element reaches 100.
            job.SetPercentDone(static_cast<int>(static_cast<double>(++done) / elements.size() * 100.0));
            job.SetStepPercent(job.Snapshot().percentDone);
            job.Notify();
        }
        if ((error = WriteCatalogue(source, target))) {
            abandon();
            return Fail(job, FormatText(texts.exportNotSaved, {path}), error);
        }
    } else {
        CCatalogXmlDoc exported;
        // The new catalogue has no categories, so the merge finds no conflict to ask about and
        // copies the chosen category whole below this root.
        pugi::xml_node root = exported.CreateRoot(INDEX_ROOT);
        StreamStaging staging(target);
        staging.beforeCopy = hooks.beforeCopy;
        CLibraryMerge merge(job, openStorage, staging, CountEntries(source.GetRoot()));
        // Passing false for root makes the category itself a child of the new root, instead of
        // merging only its direct entries.
        if (!root || !merge.MergeCategoryTree(source.GetRoot(), root, job.categoryPath, {}, false)) {
            abandon();
            return EndStopped(job);
        }
        // The short circuit keeps the order: the catalogue is written only after the streams it
        // refers to are in place.
        if ((error = staging.Commit()) || (error = WriteCatalogue(exported, target))) {
            abandon();
            return Fail(job, FormatText(texts.exportNotSaved, {path}), error);
        }
    }

    // Committed before BeginFinish(), so the slow part that can fail is over while the job can
    // still be dropped.
    if ((error = file->commit())) {
        abandon();
        return Fail(job, FormatText(texts.exportNotSaved, {path}), error);
    }
    // Nothing at the target path has changed yet, so stopping here costs only the temporary file.
    if (!job.BeginFinish()) {
        abandon();
        return EndStopped(job);
    }
    // From here on the file is closed, so a failed rename needs just the unlink and not abandon().
    file->close();
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = Error::FromErrno(errno, "rename " + temporary);
        ::unlink(temporary.c_str());
        return Fail(job, FormatText(texts.exportNotCreated, {path}), error);
    }
    (void)AtomicFileWriter::SyncParentFolder(path);
    job.SetResultText(job.categoryPath.empty() ? FormatText(texts.exportedLibrary, {path})
                                               : FormatText(texts.exportedCategory, {job.categoryName(), path}));
    job.SetPercentDone(100);
    job.SetStepPercent(100);
    job.Finish(TransferStatus::Succeeded);
    return true;
}

// The merge runs on a copy without holding the lock, so questions about conflicts do not block the
// open library. The open tree and storage change only in the last locked block.
bool ImportLibraryFile(LibraryTransferJob& job, CLibraryFile& open, LibraryLock* lock, const TransferHooks& hooks)
{
    const TransferTexts& texts = job.texts;
    const std::string& path = job.libraryPath;
    job.Notify();
    // A library opened read-only is turned away with the same text as none at all, because the
    // import ends in a Save().
    if (!open.IsOpen() || open.IsReadOnly())
        return Fail(job, texts.noOpenLibrary);
    if (!PathExists(path))
        return Fail(job, FormatText(texts.importMissing, {path}));
    if (IsSameFile(path, open.GetPath()))
        return Fail(job, texts.sameFile);

    // The file to import is outside input: the storage layer bounds what it
    // reads, the catalogue parse refuses DTDs and entities.
    Error error;
    std::unique_ptr<storage::CompoundFile> file = storage::CompoundFile::Open(path, storage::OpenMode::ReadOnly, &error);
    CCatalogXmlDoc imported;
    if (file) {
        storage::Storage root = file->root();
        error = CLibraryFile::LoadFromStorage(std::string(CATEGORIES_STREAM), root, imported, nullptr, false);
        // A catalogue that parses but has a different root element is treated as corrupt, before
        // any of it reaches the merge.
        if (!error && (!imported.GetRoot() || std::strcmp(imported.GetRoot().name(), ELEMENT_ROOT) != 0))
            error = Error(ErrorCode::Corrupt, "the file holds no library catalogue");
    }
    if (!file || error)
        return Fail(job, FormatText(texts.importCorrupt, {path}), error);

    // merged is the working tree the import changes; original stays as it is, to be put back if
    // the save fails.
    CCatalogXmlDoc merged;
    CCatalogXmlDoc original;
    {
        std::unique_lock<LibraryLock> guard;
        if (lock)
            guard = std::unique_lock<LibraryLock>(*lock);
        merged.SetRoot(open.GetCatalogDoc().GetRoot());
        original.SetRoot(open.GetCatalogDoc().GetRoot());
    }
    if (!merged.GetRoot())
        return Fail(job, texts.noOpenLibrary);

    const pugi::xml_node source = imported.GetRoot();
    const pugi::xml_node target = merged.GetRoot();
    // The staging sits on the open library's own storage, which keeps its contents until Commit().
    StreamStaging staging(open.GetStorage());
    staging.beforeCopy = hooks.beforeCopy;
    CLibraryMerge merge(job, file->root(), staging, CountEntries(source));
    // With root true this call takes only the entries directly under the source's root; the loop
    // then merges each top category with its subtree. One merge object serves all calls, so items
    // it added earlier do not count as conflicts later.
    bool ok = merge.MergeCategoryTree(source, target, {}, {}, true);
    for (pugi::xml_node category = source.child(ELEMENT_CATEGORY); ok && category;
         category = category.next_sibling(ELEMENT_CATEGORY)) {
        uint16_t number = 0;
        CCatalogXmlDoc::GetAttributeU16(category, ATTR_NUMBER, &number);
        // The path of a top category is just its own number, and the empty path stands for the
        // target's root.
        ok = merge.MergeCategoryTree(category, target, {number}, {}, false);
    }
    // BeginFinish() is asked only after a successful merge. On either failure the staged copies
    // are dropped and the open library keeps its tree.
    if (!ok || !job.BeginFinish()) {
        staging.Discard();
        return EndStopped(job);
    }

    {
        std::unique_lock<LibraryLock> guard;
        if (lock)
            guard = std::unique_lock<LibraryLock>(*lock);
        // Streams come before the catalogue, so the saved catalogue does not name streams that are
        // still only staged.
        if ((error = staging.Commit()))
            return Fail(job, texts.streamCopyFailed, error);
        open.GetCatalogDoc().SetRoot(target);
        if ((error = open.Save())) {
            // Puts the earlier tree back in memory, so the open library does not show an import
            // that was not saved.
            open.GetCatalogDoc().SetRoot(original.GetRoot());
            return Fail(job, texts.currentNotSaved, error);
        }
    }
    std::string result = FormatText(texts.importedLibrary, {path});
    // One unlabelled entry has a text of its own, without a number; with none, no line is added.
    if (merge.unlabelledCount() == 1)
        result += "\n" + texts.unlabelledAddedOne;
    else if (merge.unlabelledCount() > 0)
        result += "\n" + FormatText(texts.unlabelledAdded, {std::to_string(merge.unlabelledCount())});
    job.SetResultText(result);
    job.SetPercentDone(100);
    job.SetStepPercent(100);
    // Comes last, once the result text and both percentages are set.
    job.Finish(TransferStatus::Succeeded);
    return true;
}

} // namespace orbica::transfer
