// Opening a library and building its tree, the path from choosing a library
// to seeing it: the catalogue read and parsed, checked, and the library
// tree built (LibraryTreeLogic, what the tree control shows: its top level,
// the rest as branches open; the whole library is counted),
// alternated in one process with pugixml parsing the same "categories"
// bytes alone, the peer. Then the memory the open library and its tree
// take at their peak, against the catalogue's size.
//
//   bench_library_open [--entries N] [--categories M] [--runs K] [--keep PATH]
//
// The library is built through the catalogue's own operations in a
// temporary folder (or at PATH, which is then kept): categories three deep
// with names as people give them, entries with labels of varied length,
// some with comments, each with the fields enrolment records.
#include "bench/lib/InProcessAlternate.h"

#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"
#include "panes/library/LibraryTreeLogic.h"

#include <pugixml.hpp>

#ifdef ORBICA_BENCH_WIDGETS
#include "panes/library/CTreeLogicalVols.h"
#include "ui/CLibraryController.h"

#include <QApplication>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace orbica;
using namespace orbica::library;

namespace {

constexpr double RATIO_GOAL = 3.0;          // open + tree against the parse alone
constexpr double SECONDS_GOAL = 0.300;      // at 100,000 entries
constexpr int SECONDS_GOAL_ENTRIES = 100000;
constexpr double MEMORY_GOAL = 5.0;         // peak against the catalogue's bytes

void Fail(const Error& error)
{
    std::fprintf(stderr, "bench_library_open: %s\n", error.describe().c_str());
    std::exit(1);
}

const char* const SHELVES[] = {"Music", "Films", "Backups", "Photos", "Software", "Games", "Documents", "Audio books"};
const char* const BOXES[] = {"Jazz", "Classical", "Rock & Pop", "Blu-ray", "Home videos", "2019", "2020", "Work",
                             "Family", "Holidays", "Linux ISOs", "Drivers", "Old PC", "Archive", "Children's"};
const char* const WORDS[] = {"Summer", "Holiday", "Backup", "Disc", "Live in Berlin", "Collected Works", "Photos",
                             "Weekend", "Project", "Säntis", "Crête", "Tōkyō", "Volume", "Mix", "Session", "Season"};

std::string Label(std::mt19937& random, int i)
{
    std::string label = WORDS[random() % 16];
    const int words = 1 + static_cast<int>(random() % 4);
    for (int w = 0; w < words; ++w)
        label += std::string(" ") + WORDS[random() % 16];
    if (random() % 3 == 0)
        label += " (" + std::to_string(1990 + random() % 35) + ")";
    return label + " #" + std::to_string(i + 1);
}

void BuildLibrary(const std::string& path, int entries, int categories)
{
    CLibraryFile library;
    if (Error error = library.CreateLibrary(path))
        Fail(error);
    CCatalogXmlDoc& doc = library.GetCatalogDoc();
    std::mt19937 random(4);
    // Three levels: shelves at the top, boxes in them, and boxes in those.
    std::vector<CategoryPath> paths;
    const int shelves = std::max(1, categories / 20);
    for (int i = 0; i < shelves; ++i) {
        CategoryPath path;
        AddCategory(doc, std::string(SHELVES[i % 8]) + (i >= 8 ? " " + std::to_string(i / 8 + 1) : ""), "", &path);
        paths.push_back(path);
    }
    for (int i = shelves; i < categories; ++i) {
        CategoryPath path = paths[static_cast<size_t>(random() % paths.size())];
        if (path.size() >= 3)
            path.pop_back();
        AddCategory(doc, std::string(BOXES[random() % 15]) + " " + std::to_string(i), i % 4 ? "" : "kept in the cellar",
                    &path);
        paths.push_back(path);
    }
    for (int i = 0; i < entries; ++i) {
        const CategoryPath& path = paths[static_cast<size_t>(i) % paths.size()];
        Error error;
        const uint16_t n = AddDisc(doc, path, Label(random, i), &error);
        if (n == 0)
            Fail(error);
        pugi::xml_node entry = FindDisc(doc, path, n);
        doc.SetChildText(entry, INDEX_LOCATION, "/media/user/DISC_" + std::to_string(i % 97), nullptr);
        doc.SetChildText(entry, 10, "VOLUME_" + std::to_string(i), nullptr);
        doc.SetChildText(entry, 12, std::to_string(650 + random() % 4000), nullptr);
        doc.SetChildText(entry, INDEX_TRACKS, std::to_string(1 + random() % 20), nullptr);
        doc.SetChildText(entry, INDEX_MEDIA_TYPE, std::to_string(1 + random() % 18), nullptr);
        doc.SetChildText(entry, 16, "Artist " + std::to_string(random() % 700), nullptr);
        doc.SetChildText(entry, INDEX_PRICE, std::to_string(random() % 30) + ".99", nullptr);
        doc.SetChildText(entry, 24, std::to_string(random() % 90), nullptr);
        doc.SetChildText(entry, 25, std::to_string(random() % 9000), nullptr);
        if (random() % 5 == 0)
            doc.SetChildText(entry, INDEX_COMMENT, "Lent to a friend; scratched near the end of " + Label(random, i),
                             nullptr);
    }
    if (Error error = library.Save())
        Fail(error);
}

// The items the tree holds now (its branches are filled as they open).
size_t ItemsMade(const panes::LibraryTreeLogic& tree)
{
    size_t items = 0;
    std::vector<const panes::PaneTree::Node*> stack{tree.root()};
    while (!stack.empty()) {
        const panes::PaneTree::Node* node = stack.back();
        stack.pop_back();
        ++items;
        for (const auto& child : node->children)
            stack.push_back(child.get());
    }
    return items;
}

// What choosing the library does before the tree shows; the items of the
// library as the rebuild counted them, the root included.
size_t OpenAndBuildTree(const std::string& path, CLibraryFile& library, panes::LibraryTreeLogic& tree)
{
    bool readOnly = false, created = false;
    if (Error error = library.OpenLibrary(path, &readOnly, &created))
        Fail(error);
    if (!tree.Rebuild("bench", &library.GetCatalogDoc()))
        Fail(Error(ErrorCode::Corrupt, "the tree could not be built"));
    tree.FillWithChildren(tree.root()); // the tree control shows the root open, its items a level ahead
    const library::LibraryTreeCounts& counts = tree.countsOfLastRebuild();
    return static_cast<size_t>(counts.categories + counts.entries + 1);
}

} // namespace

int main(int argc, char** argv)
{
    int entries = 10000;
    int categories = 0;
    int runs = 11;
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
    if (categories <= 0)
        categories = std::max(20, entries / 50);
    if (entries < 1 || entries / categories > MAX_CHILD_NUMBER) {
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
    BuildLibrary(path, entries, categories);

    // The peer's input: the "categories" bytes as they are in the file.
    std::string bytes;
    {
        CLibraryFile library;
        bool readOnly = false, created = false;
        if (Error error = library.OpenLibrary(path, &readOnly, &created))
            Fail(error);
        std::unique_ptr<storage::StorageStream> stream =
            library.GetStorage().openStream(std::string(CATEGORIES_STREAM), storage::OpenMode::ReadOnly);
        if (!stream || stream->readToEnd(bytes, 1ull << 30))
            Fail(Error(ErrorCode::IoError, "the catalogue cannot be read"));
    }

    size_t items = 0;
    std::printf("library of %d entries in %d categories, catalogue %zu bytes\n", entries, categories, bytes.size());
    std::unique_ptr<CLibraryFile> openLibrary;
    std::unique_ptr<panes::LibraryTreeLogic> openTree;
    std::unique_ptr<pugi::xml_document> parsed;
    const bench::Alternation timing = bench::Alternate(
        runs, "open + tree",
        [&] {
            openLibrary = std::make_unique<CLibraryFile>();
            openTree = std::make_unique<panes::LibraryTreeLogic>();
            items = OpenAndBuildTree(path, *openLibrary, *openTree);
        },
        "pugixml parse",
        [&] {
            parsed = std::make_unique<pugi::xml_document>();
            if (!parsed->load_buffer(bytes.data(), bytes.size()))
                Fail(Error(ErrorCode::Corrupt, "pugixml cannot parse the catalogue"));
        },
        [&] {
            openTree.reset();
            openLibrary.reset();
            parsed.reset();
        });
    if (items != static_cast<size_t>(entries + categories + 1)) {
        std::fprintf(stderr, "bench_library_open: the tree holds %zu items, not %d\n", items, entries + categories + 1);
        return 1;
    }
#ifdef ORBICA_BENCH_WIDGETS
    {
        // The same as the main window does it: the controller opens, the
        // tree control rebuilds its items.
        int qtArgc = 1;
        char qtName[] = "bench_library_open";
        char* qtArgv[] = {qtName, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application(qtArgc, qtArgv);
        std::unique_ptr<shell::CLibraryController> controller;
        std::unique_ptr<panes::CTreeLogicalVols> control;
        const bench::Alternation shown = bench::Alternate(
            runs, "open + tree control",
            [&] {
                controller = std::make_unique<shell::CLibraryController>();
                if (Error error = controller->Open(path, true))
                    Fail(error);
                control = std::make_unique<panes::CTreeLogicalVols>(nullptr);
                control->SetLibrary(controller.get());
                if (!control->Rebuild(QStringLiteral("bench")))
                    Fail(Error(ErrorCode::Corrupt, "the tree control could not be built"));
            },
            "pugixml parse",
            [&] {
                parsed = std::make_unique<pugi::xml_document>();
                parsed->load_buffer(bytes.data(), bytes.size());
            },
            [&] {
                control.reset();
                controller.reset();
                parsed.reset();
            });
        bench::Goal("library open at " + std::to_string(entries) + " entries with the tree control (open + tree / parse)",
                    shown.ratio, RATIO_GOAL);
    }
#endif
    bool held = bench::Goal("library open at " + std::to_string(entries) + " entries (open + tree / parse)",
                            timing.ratio, RATIO_GOAL);
    if (entries == SECONDS_GOAL_ENTRIES)
        held &= bench::Goal("library open at " + std::to_string(entries) + " entries (median / 300 ms)",
                            timing.a.median / SECONDS_GOAL, 1.0);

    // Peak memory of the open library with its tree, as the program holds it.
    long long peak = 0, kept = 0;
    size_t made = 0;
    {
        bench::ResetPeak();
        const long long before = bench::ResidentBytes();
        CLibraryFile library;
        panes::LibraryTreeLogic tree;
        OpenAndBuildTree(path, library, tree);
        kept = bench::ResidentBytes() - before;
        peak = bench::PeakResidentBytes() - before;
        made = ItemsMade(tree);
    }
    long long parsePeak = 0;
    {
        bench::ResetPeak();
        const long long before = bench::ResidentBytes();
        pugi::xml_document document;
        document.load_buffer(bytes.data(), bytes.size());
        parsePeak = bench::PeakResidentBytes() - before;
    }
    std::printf("  memory: peak %.1f MiB, held %.1f MiB, catalogue %.1f MiB; the parse alone at its peak %.1f MiB;"
                " %zu of %zu items made at open\n",
                peak / 1048576.0, kept / 1048576.0, bytes.size() / 1048576.0, parsePeak / 1048576.0, made, items);
    held &= bench::Goal("library open at " + std::to_string(entries) + " entries (peak memory / catalogue)",
                        double(peak) / double(bytes.size()), MEMORY_GOAL);
    if (!folder.empty())
        std::filesystem::remove_all(folder);
    return held ? 0 : 3;
}
