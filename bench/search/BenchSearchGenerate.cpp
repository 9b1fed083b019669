// Writes a library for the search benchmark, and the same items for its
// peers:
//   OUT/library.cds   ENTRIES entries in 20 categories, each with a content
//                     document of FILES files in folders of 100
//   OUT/dump/N.txt    one line per item of entry N: path, size, date
//   OUT/names.txt     one file name per line
// Every 10th file name holds "common"; exactly one file in the whole library
// is named "zq_rare_target.txt".
//
//   bench_search_generate OUT ENTRIES FILES
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "platform/xml/XmlWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int CATEGORY_COUNT = 20;
constexpr int FILES_PER_FOLDER = 100;
constexpr const char* RARE_NAME = "zq_rare_target.txt";

std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_search_generate OUT ENTRIES FILES\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const int entries = std::atoi(argv[2]);
    const int files = std::atoi(argv[3]);
    std::filesystem::create_directories(out / "dump");
    orbica::library::CLibraryFile library;
    if (orbica::Error error = library.CreateLibrary((out / "library.cds").string())) {
        std::fprintf(stderr, "%s\n", error.describe().c_str());
        return 1;
    }
    CCatalogXmlDoc& doc = library.GetCatalogDoc();
    std::vector<std::vector<uint16_t>> categories;
    for (int c = 0; c < CATEGORY_COUNT; ++c) {
        std::vector<uint16_t> path;
        orbica::library::AddCategory(doc, "Category " + std::to_string(c), "", &path);
        categories.push_back(path);
    }
    std::ofstream names(out / "names.txt");
    const int rareEntry = entries / 2;
    for (int e = 0; e < entries; ++e) {
        const std::vector<uint16_t>& path = categories[e % CATEGORY_COUNT];
        const uint16_t number = orbica::library::AddDisc(doc, path, "Entry " + std::to_string(e));
        std::string xml;
        orbica::xml::StringXmlSink sink(xml);
        orbica::xml::XmlWriter writer(sink);
        std::ofstream dump(out / "dump" / (std::to_string(e) + ".txt"));
        writer.startDocument();
        writer.startElement("a1");
        writer.attribute("xmlns", "urn:CDs");
        writer.attribute("i", "13");
        for (int f = 0; f < files; ++f) {
            const int folder = f / FILES_PER_FOLDER;
            if (f % FILES_PER_FOLDER == 0) {
                if (f)
                    writer.endElement("a");
                writer.startElement("a");
                writer.typedElement("c", "folder_" + std::to_string(folder));
                writer.typedElement("d", Hex(1500000000u + static_cast<unsigned>(folder)));
            }
            std::string name = "file_" + std::to_string(e) + "_" + std::to_string(f) + (f % 10 == 0 ? "_common" : "") + ".dat";
            if (e == rareEntry && f == files / 2)
                name = RARE_NAME;
            const std::string size = std::to_string(1000 + f * 37);
            const std::string date = Hex(1500000000u + static_cast<unsigned>(f));
            writer.startElement("b");
            writer.typedElement("c", name);
            writer.typedElement("e", size);
            writer.typedElement("d", date);
            writer.endElement("b");
            dump << "folder_" << folder << "\\" << name << '\t' << size << '\t' << date << '\n';
            names << name << '\n';
        }
        if (files)
            writer.endElement("a");
        writer.endElement("a1");
        writer.endDocument();
        auto stream = library.GetStorage().createStream(orbica::library::ContentStreamName(path, number));
        if (!stream || stream->write(xml.data(), xml.size())) {
            std::fprintf(stderr, "cannot write the content of entry %d\n", e);
            return 1;
        }
    }
    if (orbica::Error error = library.Save()) {
        std::fprintf(stderr, "%s\n", error.describe().c_str());
        return 1;
    }
    return 0;
}
