// What a small save costs a real library: one label changed, the catalogue
// saved, in a library of many discs laid out as enrolment leaves it (per
// disc a content stream and a thumbnail stream grown a piece at a time, a
// cover picture, and a save), its cover pictures sized so that the file
// reaches about MIB MiB (sparse, so the disk is not filled).
//
//   library_save_bench FOLDER MIB [DISCS [ROUNDS]]
//       one line per save: bytes written, processor microseconds, wall
//       milliseconds
#include "bench/storage/SaveCost.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/CountingFileIo.h"
#include "platform/storage/StorageStream.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace orbica;
using namespace orbica::library;

namespace {

void Check(const Error& error, const char* what)
{
    if (error) {
        std::fprintf(stderr, "library_save_bench: %s: %s\n", what, error.describe().c_str());
        std::exit(1);
    }
}

// One disc as an enrolment writes it, then the save that follows.
void EnrolDisc(CLibraryFile& library, int disc, uint64_t coverBytes)
{
    const CategoryPath root;
    Error error;
    const uint16_t n = AddDisc(library.GetCatalogDoc(), root, "Disc " + std::to_string(disc), &error);
    Check(error, "add disc");
    storage::Storage storage = library.GetStorage();
    auto content = storage.createStream(ContentStreamName(root, n), &error);
    Check(error, "content stream");
    for (int piece = 0; piece < 5; ++piece)
        Check(content->write(std::string(8000, char('a' + piece))), "content");
    auto thumbnails = storage.createStream(GetThumbnailStreamName(root, n), &error);
    Check(error, "thumbnail stream");
    for (int record = 0; record < 20; ++record)
        Check(thumbnails->write(std::string(6000, char('A' + record))), "thumbnail");
    auto cover = storage.createStream(GetImageStreamName(root, n), &error);
    Check(error, "cover stream");
    Check(cover->write(std::string(65536, 'c')), "cover");
    if (coverBytes > 65536)
        Check(cover->setSize(coverBytes), "cover size");
    Check(library.Save(), "save");
}

int Run(const std::string& folder, uint64_t mebibytes, int discs, int rounds)
{
    const std::string path = folder + "/library-" + std::to_string(mebibytes) + ".cds";
    ::unlink(path.c_str());
    std::unique_ptr<storage::FileIo> io;
    Check(storage::CreatePosixFileIo(path, io), "create");
    auto counts = std::make_shared<storage::FileIoCounts>();
    Error error;
    auto file = storage::CompoundFile::CreateOn(
        std::make_unique<storage::CountingFileIo>(std::move(io), counts), &error);
    if (!file)
        Check(error, "create");
    CLibraryFile library;
    Check(library.OpenLibraryFile(std::move(file), path, nullptr), "open");
    const uint64_t coverBytes = (mebibytes << 20) / uint64_t(discs);
    for (int disc = 0; disc < discs; ++disc)
        EnrolDisc(library, disc, coverBytes);
    for (int round = 0; round < rounds; ++round) {
        bench::PrintSaveCost(*counts, [&] {
            const pugi::xml_node entry =
                FindDisc(library.GetCatalogDoc(), CategoryPath(), uint16_t(1 + round * 37 % discs));
            library.GetCatalogDoc().SetChildText(entry, INDEX_NAME, "Relabelled " + std::to_string(round), nullptr);
            Check(library.Save(), "save");
        });
    }
    library.Close();
    ::unlink(path.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: library_save_bench FOLDER MIB [DISCS [ROUNDS]]\n");
        return 2;
    }
    const uint64_t mebibytes = std::strtoull(argv[2], nullptr, 10);
    const int discs = argc > 3 ? std::atoi(argv[3]) : 300;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 20;
    if (mebibytes < 16 || discs < 1 || rounds < 1) {
        std::fprintf(stderr, "library_save_bench: MIB must be at least 16, DISCS and ROUNDS at least 1\n");
        return 2;
    }
    return Run(argv[1], mebibytes, discs, rounds);
}
