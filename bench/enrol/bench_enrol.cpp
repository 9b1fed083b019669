// bench_enrol walk|full TREE     enrols TREE into a new library in a
//                                temporary folder (readings off or all on)
//                                and saves it, as the program does
// bench_enrol thumbs FILE...     thumbnails of the pictures as the scan makes them
// Prints "seconds: S", "items: N", "content bytes: B" and "peak rss kb: K".
#include "catalogue/LibraryLock.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "enrol/CEnrolmentRun.h"
#include "enrol/ContentDocument.h"
#include "enrol/picture/CPictureReader.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace orbica;

namespace {

long PeakRssKb()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int Enrol(const std::string& tree, bool readings)
{
    std::string folder = (std::filesystem::temp_directory_path() / "orbica-bench-enrol-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 1;
    library::CLibraryFile file;
    if (Error error = file.CreateLibrary(folder + "/bench.cds")) {
        std::fprintf(stderr, "%s\n", error.describe().c_str());
        return 1;
    }
    library::CategoryPath path;
    library::AddCategory(file.GetCatalogDoc(), "Bench", "", &path);
    enrol::EnrolRequest request;
    request.rootPath = tree;
    request.label = "bench";
    request.categoryPath = path;
    request.mediaType = 13;
    request.saveLibrary = true;
    request.boxes = {readings, readings, readings, readings, false, false};
    LibraryLock lock;
    enrol::CEnrolmentRun run(file, lock);
    Error error;
    auto start = std::chrono::steady_clock::now();
    enrol::EnrolResult result = run.Run(request, &error);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != enrol::EnrolResult::Done) {
        std::fprintf(stderr, "enrolment failed: %s\n", error.describe().c_str());
        return 1;
    }
    std::vector<storage::ElementInfo> elements;
    if (Error listError = file.GetStorage().list(elements)) {
        std::fprintf(stderr, "listing the library failed: %s\n", listError.describe().c_str());
        return 1;
    }
    uint64_t contentBytes = 0;
    for (const storage::ElementInfo& element : elements)
        if (element.name.starts_with("col"))
            contentBytes += element.size;
    std::printf("seconds: %.6f\nitems: %llu\ncontent bytes: %llu\npeak rss kb: %ld\n", seconds,
                static_cast<unsigned long long>(run.Progress().files.load() + run.Progress().folders.load()),
                static_cast<unsigned long long>(contentBytes), PeakRssKb());
    file.Close();
    std::filesystem::remove_all(folder);
    return 0;
}

int Thumbnails(int count, char** files)
{
    enrol::CPictureReader reader;
    auto start = std::chrono::steady_clock::now();
    int made = 0;
    for (int i = 0; i < count; ++i) {
        enrol::PictureFacts facts;
        std::string encoded;
        if (reader.Read(files[i], enrol::THUMBNAIL_BOX, &facts, &encoded))
            ++made;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("seconds: %.6f\nitems: %d\n", seconds, made);
    return made == count ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && (std::string(argv[1]) == "walk" || std::string(argv[1]) == "full"))
        return Enrol(argv[2], std::string(argv[1]) == "full");
    if (argc >= 3 && std::string(argv[1]) == "thumbs")
        return Thumbnails(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: bench_enrol walk|full TREE | thumbs FILE...\n");
    return 2;
}
