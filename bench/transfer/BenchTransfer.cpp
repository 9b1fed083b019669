// Imports a library of many entries into an empty library, and exports it
// as XML, each timed against a peer in the same run: cp of the library file
// for the import, xmllint --format of the export's output for the export.
//
//   bench_transfer [--entries N] [--files F] [--runs K]
//
// Prints the min, median and max of the K runs of each and a goal line per
// goal (the ratio of the medians).
//
// The library is built through the catalogue's own operations in a
// temporary folder: N entries in 20 categories, each with a content stream
// of F files.
#include "bench/lib/InProcessAlternate.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/transfer/CLibraryXmlExport.h"
#include "catalogue/transfer/LibraryTransfer.h"
#include "platform/storage/StorageStream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

using namespace orbica;
using namespace orbica::library;
using namespace orbica::transfer;

namespace {

constexpr double IMPORT_GOAL = 3.0; // at most three times cp
constexpr double EXPORT_GOAL = 1.0; // not slower than xmllint --format of the output

// Milliseconds of one run of work, or -1 when it failed.
template <typename Work> double TimeOnce(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    if (!work())
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void PrintStats(const char* name, const std::vector<double>& values)
{
    const bench::Spread spread = bench::SpreadOf(values);
    std::printf("  %s ms: min %.1f median %.1f max %.1f\n", name, spread.min, spread.median, spread.max);
}

double Median(const std::vector<double>& values) { return bench::SpreadOf(values).median; }

std::string Content(int files, int seed)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a1 xmlns=\"urn:CDs\" i=\"13\"><a><c>Folder</c>";
    for (int i = 0; i < files; ++i)
        xml += "<b><c>file-" + std::to_string(seed) + "-" + std::to_string(i) + ".mp3</c><e>" +
               std::to_string(1000 + i) + "</e><d>3F00" + std::to_string(1000 + i % 9000) + "</d></b>";
    return xml + "</a></a1>";
}

bool Build(const std::string& path, int entries, int files)
{
    CLibraryFile library;
    if (Error error = library.CreateLibrary(path)) {
        std::fprintf(stderr, "%s\n", error.describe().c_str());
        return false;
    }
    CCatalogXmlDoc& doc = library.GetCatalogDoc();
    storage::Storage root = library.GetStorage();
    const int categories = 20;
    for (int c = 0; c < categories; ++c) {
        CategoryPath path;
        AddCategory(doc, "Category " + std::to_string(c), "", &path);
        for (int e = c; e < entries; e += categories) {
            uint16_t n = AddDisc(doc, path, "Entry " + std::to_string(e));
            if (Error error = root.createStream(ContentStreamName(path, n))->write(Content(files, e))) {
                std::fprintf(stderr, "%s\n", error.describe().c_str());
                std::exit(1);
            }
        }
    }
    return !library.Save();
}

} // namespace

int main(int argc, char** argv)
{
    int entries = 2000;
    int files = 1000;
    int runs = 3;
    bool doImport = true;
    bool doExport = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--import-only"))
            doExport = false;
        else if (!std::strcmp(argv[i], "--export-only"))
            doImport = false;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--entries"))
            entries = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--files"))
            files = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::atoi(argv[i + 1]);
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orbica-bench-transfer-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string source = (folder / "source.cds").string();
    const std::string target = (folder / "target.cds").string();
    const std::string copy = (folder / "copy.cds").string();
    const std::string xml = (folder / "out.xml").string();
    int status = 0;
    if (!Build(source, entries, files)) {
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::printf("library: %d entries, %d files each, %.1f MB\n", entries, files,
                std::filesystem::file_size(source) / 1048576.0);

    auto importOnce = [&] {
        CLibraryFile library;
        if (library.CreateLibrary(target) || library.Save())
            return false;
        LibraryTransferJob job;
        job.kind = TransferKind::Import;
        job.libraryPath = source;
        return ImportLibraryFile(job, library) && job.status() == TransferStatus::Succeeded;
    };
    auto cpOnce = [&] { return std::system(("cp " + source + " " + copy).c_str()) == 0; };
    auto exportOnce = [&] {
        CLibraryFile library;
        bool readOnly = false, created = false;
        if (library.OpenLibrary(source, &readOnly, &created))
            return false;
        XmlExportOptions options;
        options.outputPath = xml;
        CLibraryXmlExport exporter(library.GetCatalogDoc(), library.GetStorage(), options);
        return !exporter.Run();
    };
    auto xmllintOnce = [&] { return std::system(("xmllint --huge --format " + xml + " > /dev/null").c_str()) == 0; };

    // Ours and the peer in turn each run, so that drift in the machine's
    // load falls on both.
    std::vector<double> imports, cps, exports, xmllints;
    for (int run = 0; run < runs && status == 0; ++run) {
        const double times[] = {doImport ? TimeOnce(importOnce) : 1, doImport ? TimeOnce(cpOnce) : 1,
                                doExport ? TimeOnce(exportOnce) : 1, doExport ? TimeOnce(xmllintOnce) : 1};
        if (*std::min_element(std::begin(times), std::end(times)) < 0) {
            std::fprintf(stderr, "bench_transfer: a run failed\n");
            status = 1;
            break;
        }
        imports.push_back(times[0]);
        cps.push_back(times[1]);
        exports.push_back(times[2]);
        xmllints.push_back(times[3]);
    }
    // A missed goal still lets the other goal print its line.
    bool missed = false;
    if (status == 0 && doImport) {
        PrintStats("import", imports);
        PrintStats("cp", cps);
        if (!bench::Goal("library import vs cp", Median(imports) / Median(cps), IMPORT_GOAL))
            missed = true;
    }
    if (status == 0 && doExport) {
        PrintStats("xml export", exports);
        PrintStats("xmllint --format", xmllints);
        if (!bench::Goal("xml export vs xmllint --format", Median(exports) / Median(xmllints), EXPORT_GOAL))
            missed = true;
    }
    if (status == 0 && missed)
        status = 3;
    std::filesystem::remove_all(folder);
    return status;
}
