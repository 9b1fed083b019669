// Fuzzing of the library import: the input is another library file (as
// someone might hand one over), imported into a small open library with
// questions answered in turn. Whatever the file holds, the import either
// succeeds or fails cleanly, and the open library still opens afterwards.
//
// Seed music-films.cds: orbica-tool lib new, addcat "" Music, addcat ""
// Films, addentry 1 Alpha --streams --tracks 2, addentry 1 "Best of"
// --streams --parts 1, addentry "" Loose (Music and Alpha meet the open
// library's own names).
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/transfer/LibraryTransfer.h"
#include "fuzz/common/Require.h"
#include "fuzz/common/RotatingAnswers.h"
#include "fuzz/media-documents/TemporaryInputFile.h"
#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/StorageStream.h"

#include <cstdio>
#include <memory>
#include <string>

using namespace orbica;
using namespace orbica::library;
using namespace orbica::transfer;
using orbica::fuzzing::Require;
using orbica::fuzzing::RotatingAnswers;

namespace {

// The open library, in memory: Music with Alpha (and its content) and an
// entry without a category.
bool MakeOpenLibrary(const std::shared_ptr<std::string>& bytes, CLibraryFile& open)
{
    bool created = false;
    if (open.OpenLibraryFile(storage::CompoundFile::CreateOn(std::make_unique<storage::MemoryFileIo>(bytes)),
                             "memory-open.cds", &created))
        return false;
    CCatalogXmlDoc& doc = open.GetCatalogDoc();
    CategoryPath music;
    AddCategory(doc, "Music", "", &music);
    const uint16_t alpha = AddDisc(doc, music, "Alpha");
    AddDisc(doc, {}, "Loose");
    storage::Storage root = open.GetStorage();
    if (auto stream = root.createStream(ContentStreamName(music, alpha)))
        (void)stream->write(std::string("<a1 xmlns=\"urn:CDs\"><b><c>x</c></b></a1>"));
    return !open.Save();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& importPath = orbica::fuzzing::WriteTemporaryInput(data, size, ".cds");
    static const std::string inputPath = importPath;
    static const struct RemoveAtExit {
        ~RemoveAtExit() { std::remove(inputPath.c_str()); }
    } removeAtExit;

    auto bytes = std::make_shared<std::string>();
    {
        CLibraryFile open;
        if (!MakeOpenLibrary(bytes, open))
            return 0;
        LibraryTransferJob job;
        job.kind = TransferKind::Import;
        job.libraryPath = importPath;
        job.conflictPolicy = (size & 1) ? ConflictPolicy::Ask : ConflictPolicy::MergeAll;
        RotatingAnswers answers;
        job.observer = &answers;
        const bool imported = ImportLibraryFile(job, open);
        Require(imported == (job.status() == TransferStatus::Succeeded));
        Require(imported || job.status() == TransferStatus::Cancelled || !job.errorText().empty());
    }
    CLibraryFile again; // the open library survived the import
    bool created = false;
    Require(!again.OpenLibraryFile(storage::CompoundFile::OpenOn(std::make_unique<storage::MemoryFileIo>(bytes),
                                                                 storage::OpenMode::ReadWrite),
                                   "memory-open.cds", &created));
    return 0;
}
