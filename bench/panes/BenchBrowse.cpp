// Browsing benchmarks of the files pane:
//  1. selecting a folder of N files that lies in a continuation part, until
//     its rows are ready (the part read and parsed, rows built, sorted by
//     name), against pugixml parsing the same part's bytes alone;
//  2. the memory held while browsing an entry of F folders of M files, each
//     folder in a part of its own, against holding every part at once.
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace orbica;
using Clock = std::chrono::steady_clock;

namespace {

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int64_t ResidentBytes()
{
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

std::string PartXml(const std::string& folderPath, int files, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<int> order(files);
    for (int i = 0; i < files; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random); // file systems list in no particular order
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a1 xmlns=\"urn:CDs\" i=\"-1\"><e2>" + folderPath + "</e2>";
    char line[160];
    for (int i : order) {
        std::snprintf(line, sizeof line, "<b><c>File %07d.dat</c><e>%u</e><d>%X</d></b>", i,
                      static_cast<unsigned>(random() % 5000000), static_cast<unsigned>(0x40000000u + random() % 100000000u));
        xml += line;
    }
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
    stream->read(bytes.data(), bytes.size(), &read);
    bytes.resize(read);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    int files = 100000, folders = 1000, perFolder = 1000, runs = 5, browse = 50;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--files")) files = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--folders")) folders = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--per-folder")) perFolder = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--browse")) browse = std::atoi(argv[i + 1]);
    }
    const auto dir = std::filesystem::temp_directory_path() / ("bench-panes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    // 1. One folder of `files` files in a part.
    {
        library::CLibraryFile file;
        int64_t bytes = 0;
        if (!MakeLibrary(file, (dir / "one.cds").string(), 1, files, &bytes)) {
            std::fprintf(stderr, "cannot make the library\n");
            return 1;
        }
        const std::string partName = library::GetContentPartStreamName({1}, 1, 1);
        const std::string partBytes = ReadStream(file, partName);
        CCatalogXmlDoc main;
        panes::MakeContentLoader(&file)(library::ContentStreamName({1}, 1), main);
        double parse = 1e9, listing = 1e9;
        for (int run = 0; run < runs; ++run) {
            auto start = Clock::now();
            pugi::xml_document doc;
            doc.load_buffer(partBytes.data(), partBytes.size());
            parse = std::min(parse, Milliseconds(Clock::now() - start));

            panes::FilesPaneLogic logic;
            logic.SetStreamAccess(panes::MakeContentLoader(&file), {});
            panes::EntryContext entry;
            entry.categoryPath = {1};
            entry.entryNumber = 1;
            logic.ShowContent(&main, library::ContentStreamName({1}, 1), entry);
            start = Clock::now();
            logic.LoadFolder("/F0");
            listing = std::min(listing, Milliseconds(Clock::now() - start));
            if (logic.RowCount() != files + 1) {
                std::fprintf(stderr, "listed %d rows, expected %d\n", logic.RowCount(), files + 1);
                return 1;
            }
        }
        std::printf("select a folder of %d files: %.1f ms (goal under 200 ms: %s); parsing its part alone %.1f ms; ratio %.2f\n",
                    files, listing, listing < 200 ? "met" : "missed", parse, listing / parse);
    }

    // 2. Browsing folders * perFolder files.
    {
        library::CLibraryFile file;
        int64_t bytes = 0;
        if (!MakeLibrary(file, (dir / "many.cds").string(), folders, perFolder, &bytes)) {
            std::fprintf(stderr, "cannot make the library\n");
            return 1;
        }
        CCatalogXmlDoc main;
        panes::MakeContentLoader(&file)(library::ContentStreamName({1}, 1), main);
        const int64_t before = ResidentBytes();
        int64_t peak = 0;
        {
            panes::FilesPaneLogic logic;
            logic.SetStreamAccess(panes::MakeContentLoader(&file), {});
            panes::EntryContext entry;
            entry.categoryPath = {1};
            entry.entryNumber = 1;
            logic.ShowContent(&main, library::ContentStreamName({1}, 1), entry);
            for (int k = 0; k < browse && k < folders; ++k) {
                logic.LoadFolder("/F" + std::to_string(k * (folders / std::max(1, std::min(browse, folders)))));
                peak = std::max(peak, ResidentBytes() - before); // the part and its rows are held here
                logic.LoadFolder("");
            }
        }
        // The peer: every part held at once.
        const int64_t beforeAll = ResidentBytes();
        std::vector<std::unique_ptr<CCatalogXmlDoc>> all;
        for (int k = 0; k < folders; ++k) {
            all.push_back(std::make_unique<CCatalogXmlDoc>());
            panes::MakeContentLoader(&file)(library::GetContentPartStreamName({1}, 1, static_cast<uint32_t>(k + 1)), *all.back());
        }
        const int64_t allHeld = ResidentBytes() - beforeAll;
        std::printf("browse %d of %d folders (%lld files, %.1f MB of content XML): %.1f MB held at most; "
                    "every part held: %.1f MB; ratio %.4f (goal: only the shown part)\n",
                    std::min(browse, folders), folders, static_cast<long long>(folders) * perFolder, bytes / 1048576.0,
                    peak / 1048576.0, allHeld / 1048576.0, allHeld > 0 ? double(peak) / double(allHeld) : 0.0);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
