// Browsing benchmarks of the files pane:
//  1. selecting a folder of N files that lies in a continuation part, until
//     its rows are ready (the part read and parsed, rows built, sorted by
//     name), alternated in one process with pugixml parsing the same part's
//     bytes alone, at several sizes: the ratio at each, the goal at 100,000
//     files and the growth from the smallest size to the largest. The
//     folder holds what people's folders hold: camera, scanner and download
//     names, varied extensions, sub-folders with files of their own;
//  2. the memory held while browsing an entry of F folders of M files, each
//     folder in a part of its own, against holding every part at once.
#include "bench/lib/InProcessAlternate.h"

#include "panes/files/FilesPaneLogic.h"
#include "panes/files/LibraryContentStreams.h"

#include "catalogue/StorageHelpers.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryStreamNames.h"

#include <pugixml.hpp>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace orbica;

namespace {

// A step a measurement builds on: its failure ends the run, since the
// figures would mean nothing.
void Require(const Error& error, const char* what)
{
    if (error) {
        std::fprintf(stderr, "%s: %s\n", what, error.describe().c_str());
        std::exit(1);
    }
}



constexpr double RATIO_GOAL = 5.0;   // a folder of 100,000 files against parsing its part
constexpr int RATIO_GOAL_FILES = 100000;
// Linear: the ratio to the parse at the largest size against the ratio at
// the smallest (the parse's own growth with the size, from caches and
// memory, cancels out).
constexpr double GROWTH_GOAL = 1.3;

// One file's element as the enrolment writes it.
void AppendFile(std::string& xml, const std::string& name, std::mt19937& random)
{
    char fields[96];
    std::snprintf(fields, sizeof fields, "</c><e>%u</e><d>%X</d></b>", static_cast<unsigned>(random() % 50000000),
                  static_cast<unsigned>(0x40000000u + random() % 500000000u));
    xml += "<b><c>";
    xml += name;
    xml += fields;
}

// A file name as people's folders hold them: camera and phone pictures,
// scans, music, downloads and documents, with varied extensions and case.
std::string RealisticName(int i, std::mt19937& random)
{
    static const char* const words[] = {"report", "Invoice", "holiday", "Scan", "budget 2021", "notes",
                                        "Präsentation", "draft (2)", "setup", "Screenshot", "family", "README"};
    static const char* const extensions[] = {".jpg", ".JPG", ".png", ".mp3", ".flac", ".pdf", ".docx",
                                             ".txt", ".zip", ".mkv", ".heic", ".xlsx", ".tar.gz", ""};
    char name[160];
    switch (random() % 6) {
    case 0:
        std::snprintf(name, sizeof name, "IMG_%04u%02u%02u_%06d.jpg", 2010 + static_cast<unsigned>(random() % 15),
                      1 + static_cast<unsigned>(random() % 12), 1 + static_cast<unsigned>(random() % 28), i);
        break;
    case 1: std::snprintf(name, sizeof name, "DSC%07d.JPG", i); break;
    case 2:
        std::snprintf(name, sizeof name, "%02u - Artist %u - Song number %d.mp3", 1 + static_cast<unsigned>(random() % 20),
                      static_cast<unsigned>(random() % 300), i);
        break;
    default:
        std::snprintf(name, sizeof name, "%s %d%s", words[random() % 12], i, extensions[random() % 14]);
        break;
    }
    return name;
}

// The part of folderPath: its files (in the order a file system lists them),
// and a few sub-folders with files of their own ahead of them.
std::string PartXml(const std::string& folderPath, int files, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<int> order(files);
    for (int i = 0; i < files; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random); // file systems list in no particular order
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a1 xmlns=\"urn:CDs\" i=\"-1\"><e2>" + folderPath + "</e2>";
    const int subFolders = std::max(1, files / 5000);
    for (int k = 0; k < subFolders; ++k) {
        xml += "<a><c>Album " + std::to_string(k) + "</c><d>5F000000</d>";
        for (int j = 0; j < 20; ++j)
            AppendFile(xml, RealisticName(j, random), random);
        xml += "</a>";
    }
    for (int i : order)
        AppendFile(xml, RealisticName(i, random), random);
    return xml + "</a1>";
}

bool Put(library::CLibraryFile& file, const std::string& name, const std::string& xml)
{
    CCatalogXmlDoc doc;
    return !doc.LoadXml(xml) && SaveXmlToStorageStream(*doc.GetDocument(), name, file.GetCompoundFile());
}

// An entry 1 of category 1 whose root holds folders "F0".."F<n-1>", each in
// part k + 1 with filesPerFolder files.
bool MakeLibrary(library::CLibraryFile& file, const std::string& path, int folders, int filesPerFolder,
                 int64_t* contentBytes)
{
    if (file.CreateLibrary(path))
        return false;
    library::CategoryPath category;
    library::AddCategory(file.GetCatalogDoc(), "Bench", "", &category);
    library::AddDisc(file.GetCatalogDoc(), category, "Big entry");
    std::string main = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a1 xmlns=\"urn:CDs\" i=\"13\">";
    std::string list = "<e1>";
    *contentBytes = 0;
    for (int k = 0; k < folders; ++k) {
        const std::string name = "F" + std::to_string(k);
        main += "<a><c>" + name + "</c><d>40000000</d><d7>" + std::to_string(k + 1) + "</d7></a>";
        list += "<d8><d9>" + name + "</d9><e0>" + std::to_string(k + 1) + "</e0></d8>";
        std::string part = PartXml(name, filesPerFolder, static_cast<uint32_t>(k));
        *contentBytes += static_cast<int64_t>(part.size());
        if (!Put(file, library::GetContentPartStreamName(category, 1, static_cast<uint32_t>(k + 1)), part))
            return false;
    }
    main += list + "</e1></a1>";
    *contentBytes += static_cast<int64_t>(main.size());
    return Put(file, library::ContentStreamName(category, 1), main) && !file.Save();
}

std::string ReadStream(library::CLibraryFile& file, const std::string& name)
{
    std::unique_ptr<storage::StorageStream> stream;
    storage::Storage root = file.GetStorage();
    OpenStorageStream(name, &root, &stream, true);
    std::string bytes(stream->size(), '\0');
    size_t read = 0;
    Require(stream->read(bytes.data(), bytes.size(), &read), "reading a stream");
    bytes.resize(read);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {25000, 100000, 200000, 400000};
    int folders = 1000, perFolder = 1000, runs = 7, browse = 50;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--files")) {
            sizes.clear();
            for (const char* p = argv[i + 1]; *p;) {
                sizes.push_back(std::atoi(p));
                while (*p && *p != ',')
                    ++p;
                if (*p == ',')
                    ++p;
            }
        } else if (!std::strcmp(argv[i], "--folders")) folders = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--per-folder")) perFolder = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--browse")) browse = std::atoi(argv[i + 1]);
    }
    const auto dir = std::filesystem::temp_directory_path() / ("bench-panes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    bool held = true;

    // 1. One folder of `files` files in a part, at each size.
    double firstRatio = 0, lastRatio = 0;
    int firstFiles = 0, lastFiles = 0;
    for (const int files : sizes) {
        library::CLibraryFile file;
        int64_t bytes = 0;
        if (!MakeLibrary(file, (dir / ("one-" + std::to_string(files) + ".cds")).string(), 1, files, &bytes)) {
            std::fprintf(stderr, "cannot make the library\n");
            return 1;
        }
        const std::string partName = library::GetContentPartStreamName({1}, 1, 1);
        const std::string partBytes = ReadStream(file, partName);
        CCatalogXmlDoc main;
        Require(panes::MakeContentLoader(&file)(library::ContentStreamName({1}, 1), main), "loading the main part");
        std::printf("select a folder of %d files (part of %zu bytes)\n", files, partBytes.size());
        std::unique_ptr<panes::FilesPaneLogic> shown;
        std::unique_ptr<pugi::xml_document> parsed;
        const bench::Alternation timing = bench::Alternate(
            runs, "select the folder",
            [&] {
                shown = std::make_unique<panes::FilesPaneLogic>();
                shown->SetStreamAccess(panes::MakeContentLoader(&file), {});
                panes::EntryContext entry;
                entry.categoryPath = {1};
                entry.entryNumber = 1;
                shown->ShowContent(&main, library::ContentStreamName({1}, 1), entry);
                shown->LoadFolder("/F0");
            },
            "pugixml parse of its part",
            [&] {
                parsed = std::make_unique<pugi::xml_document>();
                parsed->load_buffer(partBytes.data(), partBytes.size());
            },
            [&] {
                if (shown && shown->files().size() != static_cast<size_t>(files)) {
                    std::fprintf(stderr, "listed %zu files, expected %d\n", shown->files().size(), files);
                    std::exit(1);
                }
                shown.reset();
                parsed.reset();
            });
        if (files == RATIO_GOAL_FILES)
            held &= bench::Goal("select a folder of " + std::to_string(files) + " files (select / parse)", timing.ratio,
                                RATIO_GOAL);
        if (!firstFiles) {
            firstFiles = files;
            firstRatio = timing.ratio;
        }
        lastFiles = files;
        lastRatio = timing.ratio;
    }
    if (lastFiles > firstFiles)
        held &= bench::Goal("select grows as the parse does (ratio at " + std::to_string(lastFiles) + " / at " +
                                std::to_string(firstFiles) + " files)",
                            lastRatio / firstRatio, GROWTH_GOAL);

    // 2. Browsing folders * perFolder files.
    {
        library::CLibraryFile file;
        int64_t bytes = 0;
        if (!MakeLibrary(file, (dir / "many.cds").string(), folders, perFolder, &bytes)) {
            std::fprintf(stderr, "cannot make the library\n");
            return 1;
        }
        CCatalogXmlDoc main;
        Require(panes::MakeContentLoader(&file)(library::ContentStreamName({1}, 1), main), "loading the main part");
        const long long before = bench::TrimmedResidentBytes();
        long long peak = 0;
        {
            panes::FilesPaneLogic logic;
            logic.SetStreamAccess(panes::MakeContentLoader(&file), {});
            panes::EntryContext entry;
            entry.categoryPath = {1};
            entry.entryNumber = 1;
            logic.ShowContent(&main, library::ContentStreamName({1}, 1), entry);
            for (int k = 0; k < browse && k < folders; ++k) {
                logic.LoadFolder("/F" + std::to_string(k * (folders / std::max(1, std::min(browse, folders)))));
                peak = std::max(peak, bench::TrimmedResidentBytes() - before); // the part and its rows are held here
                logic.LoadFolder("");
            }
        }
        // The peer: every part held at once.
        const long long beforeAll = bench::TrimmedResidentBytes();
        std::vector<std::unique_ptr<CCatalogXmlDoc>> all;
        for (int k = 0; k < folders; ++k) {
            all.push_back(std::make_unique<CCatalogXmlDoc>());
            Require(panes::MakeContentLoader(&file)(library::GetContentPartStreamName({1}, 1, static_cast<uint32_t>(k + 1)),
                                                    *all.back()),
                    "loading a part");
        }
        const long long allHeld = bench::TrimmedResidentBytes() - beforeAll;
        std::printf("browse %d of %d folders (%lld files, %.1f MB of content XML): %.1f MB held at most; "
                    "every part held: %.1f MB; ratio %.4f (goal: only the shown part)\n",
                    std::min(browse, folders), folders, static_cast<long long>(folders) * perFolder, bytes / 1048576.0,
                    peak / 1048576.0, allHeld / 1048576.0, allHeld > 0 ? double(peak) / double(allHeld) : 0.0);
    }
    std::filesystem::remove_all(dir);
    return held ? 0 : 3;
}
