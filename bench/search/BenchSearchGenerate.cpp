// Writes a library for the search benchmark, and the same content documents
// for its peer:
//   OUT/library.cds   ENTRIES entries in 20 categories, each with a content
//                     document of ITEMS items (files and folders, nested up
//                     to four deep, names of varied words and extensions,
//                     one in twenty with accented letters, title and artist
//                     tags on the audio files)
//   OUT/docs/N.xml    entry N's content document as stored, with a line
//                     break after each item, so that a line-counting peer
//                     counts the items that hold the text
// One item in ten is a file whose name holds COMMON_WORD ("holiday"); exactly
// one file in the whole library holds RARE_WORD ("marmalade").
//
//   bench_search_generate OUT ENTRIES ITEMS
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "platform/xml/XmlWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int CATEGORY_COUNT = 20;
constexpr const char* COMMON_WORD = "holiday";
constexpr const char* RARE_WORD = "marmalade";
constexpr int COMMON_EVERY = 10;   // one item in this many holds COMMON_WORD
constexpr int ACCENTED_EVERY = 20; // one name in this many has accented letters
constexpr int MAX_DEPTH = 4;

// Words of the names; none holds COMMON_WORD or RARE_WORD, nor do two joined.
const char* const WORDS[] = {
    "photo", "scan", "report", "invoice", "letter", "backup", "music", "track", "album", "live",
    "draft", "final", "notes", "budget", "project", "summer", "winter", "family", "trip", "beach",
    "concert", "meeting", "presentation", "setup", "driver", "manual", "readme", "license", "data", "archive",
    "img", "dsc", "video", "clip", "scene", "chapter", "part", "disc", "volume", "copy",
    "garden", "house", "kitchen", "office", "school", "birthday", "wedding", "party", "game", "level",
};
const char* const ACCENTED[] = {"café", "müller", "łódź", "señor", "crème", "straße", "øresund", "ångström"};
const char* const EXTENSIONS[] = {".jpg", ".mp3", ".txt", ".pdf", ".doc", ".exe", ".dll", ".zip",
                                  ".png", ".avi", ".xls", ".htm", ".wav", ".ini", ".cab", ".gif"};
const char* const ARTISTS[] = {"The Beatles", "Miles Davis", "Björk", "Radiohead", "Nina Simone",
                               "Kraftwerk", "Queen", "Fela Kuti"};

// A small, fixed generator: the same library every run.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed * 2654435761u + 1) {}
    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<uint32_t>(m_state >> 11);
    }
    size_t Below(size_t count) { return Next() % count; }

private:
    uint64_t m_state;
};

template <typename T, size_t N>
constexpr size_t CountOf(const T (&)[N])
{
    return N;
}

std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

std::string MakeName(Random& random, bool common)
{
    std::string name = WORDS[random.Below(CountOf(WORDS))];
    if (random.Below(ACCENTED_EVERY) == 0) {
        name += ' ';
        name += ACCENTED[random.Below(CountOf(ACCENTED))];
    }
    name += random.Below(2) ? "_" : " ";
    name += common ? COMMON_WORD : WORDS[random.Below(CountOf(WORDS))];
    name += ' ';
    name += std::to_string(random.Below(10000));
    return name;
}

// Writes one entry's items; every item's end is recorded in lineEnds.
class EntryWriter {
public:
    EntryWriter(orbica::xml::XmlWriter& writer, std::string& xml, std::vector<size_t>& lineEnds, Random& random,
                bool rare)
        : m_writer(writer), m_xml(xml), m_lineEnds(lineEnds), m_random(random), m_rare(rare)
    {
    }

    void Write(int items)
    {
        m_left = items;
        while (m_left > 0)
            Folder(1);
    }

private:
    void Mark()
    {
        m_writer.flush();
        m_lineEnds.push_back(m_xml.size());
    }

    void Folder(int depth)
    {
        ++m_item;
        --m_left;
        m_writer.startElement("a");
        m_writer.typedElement("c", MakeName(m_random, false));
        m_writer.typedElement("d", Hex(1300000000u + m_random.Below(400000000)));
        Mark();
        const int files = 3 + static_cast<int>(m_random.Below(25));
        for (int f = 0; f < files && m_left > 0; ++f) {
            if (depth < MAX_DEPTH && m_random.Below(8) == 0)
                Folder(depth + 1);
            else if (m_left > 0)
                File();
        }
        m_writer.endElement("a");
        Mark();
    }

    void File()
    {
        const int item = m_item++;
        --m_left;
        // Files are most of the items: as many common names as one in
        // COMMON_EVERY of the items so far.
        const bool common = m_commonNames < (item + 1 + COMMON_EVERY / 2) / COMMON_EVERY;
        m_commonNames += common ? 1 : 0;
        const char* extension = EXTENSIONS[m_random.Below(CountOf(EXTENSIONS))];
        std::string name = MakeName(m_random, common);
        if (m_rare && !common && item >= 500) {
            name = std::string("grandma ") + RARE_WORD + " recipe";
            m_rare = false;
        }
        m_writer.startElement("b");
        m_writer.typedElement("c", name + extension);
        m_writer.typedElement("e", std::to_string(m_random.Below(50000000)));
        m_writer.typedElement("d", Hex(1300000000u + m_random.Below(400000000)));
        if (std::string_view(extension) == ".mp3") {
            m_writer.typedElement("r", std::string(WORDS[m_random.Below(CountOf(WORDS))]) + " song");
            m_writer.typedElement("s", ARTISTS[m_random.Below(CountOf(ARTISTS))]);
        }
        m_writer.endElement("b");
        Mark();
    }

    orbica::xml::XmlWriter& m_writer;
    std::string& m_xml;
    std::vector<size_t>& m_lineEnds;
    Random& m_random;
    bool m_rare;
    int m_left = 0;
    int m_item = 0;
    int m_commonNames = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_search_generate OUT ENTRIES ITEMS\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const int entries = std::atoi(argv[2]);
    const int items = std::atoi(argv[3]);
    std::filesystem::create_directories(out / "docs");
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
    Random random(42);
    const int rareEntry = entries / 2;
    for (int e = 0; e < entries; ++e) {
        const std::vector<uint16_t>& path = categories[e % CATEGORY_COUNT];
        const uint16_t number = orbica::library::AddDisc(doc, path, "Disc " + std::to_string(e));
        std::string xml;
        std::vector<size_t> lineEnds;
        {
            orbica::xml::StringXmlSink sink(xml);
            orbica::xml::XmlWriter writer(sink);
            writer.startDocument();
            writer.startElement("a1");
            writer.attribute("xmlns", "urn:CDs");
            writer.attribute("i", "13");
            EntryWriter(writer, xml, lineEnds, random, e == rareEntry).Write(items);
            writer.endElement("a1");
            writer.endDocument();
        }
        auto stream = library.GetStorage().createStream(orbica::library::ContentStreamName(path, number));
        if (!stream || stream->write(xml.data(), xml.size())) {
            std::fprintf(stderr, "cannot write the content of entry %d\n", e);
            return 1;
        }
        std::ofstream file(out / "docs" / (std::to_string(e) + ".xml"), std::ios::binary);
        size_t from = 0;
        for (size_t end : lineEnds) {
            file.write(xml.data() + from, static_cast<std::streamsize>(end - from));
            file.put('\n');
            from = end;
        }
        file.write(xml.data() + from, static_cast<std::streamsize>(xml.size() - from));
    }
    if (orbica::Error error = library.Save()) {
        std::fprintf(stderr, "%s\n", error.describe().c_str());
        return 1;
    }
    return 0;
}
