// Opens a library of many entries and loads its tree, the path from choosing
// a library to seeing it, and times pugixml parsing the same "categories"
// bytes alone as the peer.
//
//   bench_library_open [--entries N] [--categories M] [--runs K] [--keep PATH]
//
// The library is built through the catalogue's own operations in a
// temporary folder (or at PATH, which is then kept).
#include "catalogue/CatalogShortNames.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CLibraryTreeSAXHandler.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/MemoryLibraryTree.h"
#include "catalogue/library/NodeLookup.h"

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace orbica;
using namespace orbica::library;

namespace {

constexpr double GOAL_MS = 100.0;

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Best of runs: the least disturbed measurement.
template <typename Work> double BestOf(int runs, Work work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, Milliseconds(std::chrono::steady_clock::now() - start));
    }
    return best;
}

bool BuildLibrary(const std::string& path, int entries, int categories)
{
    CLibraryFile library;
    Error error = library.CreateLibrary(path);
    if (error) {
        std::fprintf(stderr, "%s\n", error.describe().c_str());
        return false;
    }
    CCatalogXmlDoc& doc = library.GetCatalogDoc();
    // Categories in two levels: a tenth of them at the top, the rest inside.
    int top = std::max(1, categories / 10);
    std::vector<CategoryPath> paths;
    for (int i = 0; i < top; ++i) {
        CategoryPath path;
        AddCategory(doc, "Shelf " + std::to_string(i + 1), "", &path);
        paths.push_back(path);
    }
    for (int i = top; i < categories; ++i) {
        CategoryPath path = paths[static_cast<size_t>(i % top)];
        AddCategory(doc, "Box " + std::to_string(i + 1), i % 3 ? "" : "with a comment", &path);
        paths.push_back(path);
    }
    for (int i = 0; i < entries; ++i) {
        const CategoryPath& path = paths[static_cast<size_t>(i) % paths.size()];
        uint16_t n = AddDisc(doc, path, "Disc number " + std::to_string(i + 1) + " & friends", &error);
        if (n == 0) {
            std::fprintf(stderr, "%s\n", error.describe().c_str());
            return false;
        }
        pugi::xml_node entry = FindDisc(doc, path, n);
        doc.SetChildText(entry, INDEX_LOCATION, "/media/cdrom" + std::to_string(i % 4), nullptr);
        doc.SetChildText(entry, 10, "VOLUME_" + std::to_string(i), nullptr);
        doc.SetChildText(entry, 12, std::to_string(650 + i % 4000), nullptr);
        doc.SetChildText(entry, INDEX_TRACKS, std::to_string(1 + i % 20), nullptr);
        doc.SetChildText(entry, INDEX_MEDIA_TYPE, std::to_string(1 + i % 18), nullptr);
        doc.SetChildText(entry, 16, "Artist " + std::to_string(i % 700), nullptr);
        doc.SetChildText(entry, INDEX_PRICE, std::to_string(i % 30) + ".99", nullptr);
        doc.SetChildText(entry, 24, std::to_string(i % 90), nullptr);
        doc.SetChildText(entry, 25, std::to_string(i % 9000), nullptr);
    }
    error = library.Save();
    if (error) {
        std::fprintf(stderr, "%s\n", error.describe().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int entries = 10000;
    int categories = 500;
    int runs = 10;
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--entries"))
            entries = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--categories"))
            categories = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--keep"))
            keep = argv[i + 1];
    }
    if (entries < 1 || categories < 1 || entries / categories > MAX_CHILD_NUMBER) {
        std::fprintf(stderr, "bench_library_open: bad sizes\n");
        return 2;
    }

    std::string folder;
    std::string path = keep;
    if (path.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbica-bench-library-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return 1;
        folder = pattern;
        path = folder + "/bench.cds";
    }
    if (!BuildLibrary(path, entries, categories))
        return 1;

    // The peer's input: the "categories" bytes as they are in the file.
    std::string bytes;
    {
        CLibraryFile library;
        bool readOnly = false, created = false;
        if (library.OpenLibrary(path, &readOnly, &created))
            return 1;
        std::unique_ptr<storage::StorageStream> stream =
            library.GetStorage().openStream(std::string(CATEGORIES_STREAM), storage::OpenMode::ReadOnly);
        if (!stream || stream->readToEnd(bytes, 1ull << 30))
            return 1;
    }

    size_t items = 0;
    double ours = BestOf(runs, [&] {
        CLibraryFile library;
        bool readOnly = false, created = false;
        if (Error error = library.OpenLibrary(path, &readOnly, &created)) {
            std::fprintf(stderr, "%s\n", error.describe().c_str());
            std::exit(1);
        }
        MemoryLibraryTree tree("library");
        if (Error error = LoadLibraryTree(library.GetCatalogDoc(), tree)) {
            std::fprintf(stderr, "%s\n", error.describe().c_str());
            std::exit(1);
        }
        items = tree.size() - 1;
    });
    double peer = BestOf(runs, [&] {
        pugi::xml_document document;
        if (!document.load_buffer(bytes.data(), bytes.size()))
            std::exit(1);
    });

    std::printf("library: %d entries in %d categories, catalogue %zu bytes, %zu tree items\n", entries, categories,
                bytes.size(), items);
    std::printf("open library + load tree: %.2f ms (goal: under %.0f ms) %s\n", ours, GOAL_MS,
                ours < GOAL_MS ? "met" : "NOT MET");
    std::printf("pugixml parse of the same bytes: %.2f ms\n", peer);
    std::printf("ratio open+tree / pugixml parse: %.2f\n", peer > 0 ? ours / peer : 0.0);
    if (!folder.empty())
        std::filesystem::remove_all(folder);
    return 0;
}
