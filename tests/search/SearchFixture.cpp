/*
 * Builds a small catalogue library on disk and runs searches over it, so that tests can compare
 * hits with known contents. Item trees made by File and Folder are turned into XML by
 * ContentDocumentXml or ListingRecord, and BuildFixtureLibrary stores the results as streams
 * beside the catalogue entries they belong to. RunSearch opens such a library again by its path,
 * starts a search and blocks on WaitingNotifier until the end is reported; DescribeHits flattens
 * the hits into text. The library has to be built and saved before a search can open it.
 */
#include "tests/search/SearchFixture.h"

#include "catalogue/CatalogShortNames.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/xml/XmlWriter.h"
#include "reports/search/OpenLibraryForSearch.h"

#include <cstdio>
#include <memory>

namespace search_test {

namespace {

using orbica::xml::XmlWriter;

// Keeps the low 32 bits and prints them as uppercase hex without padding or prefix: 1551441600
// becomes "5C791EC0".
std::string Hex(int64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value & 0xFFFFFFFF));
    return text;
}

// Recursive, writing the name, then the fields, then the children. The element names are
// parameters because content documents use "a", "b", "c" and listings "d", "e", "f" for the same
// tree.
void WriteItem(XmlWriter& writer, const ContentItem& item, const char* folder, const char* file, const char* name)
{
    writer.startElement(item.folder ? folder : file);
    // Without hasName the element is left out altogether, which is not the same as writing an
    // empty name.
    if (item.hasName)
        writer.typedElement(name, item.name);
    for (const auto& [element, text] : item.fields)
        writer.typedElement(element, text);
    for (const ContentItem& child : item.children)
        WriteItem(writer, child, folder, file, name);
    writer.endElement(item.folder ? folder : file);
}

ContentItem File(std::string name, std::vector<std::pair<std::string, std::string>> fields)
{
    ContentItem item;
    item.name = std::move(name);
    item.fields = std::move(fields);
    return item;
}

ContentItem Folder(std::string name, std::vector<std::pair<std::string, std::string>> fields,
                   std::vector<ContentItem> children)
{
    ContentItem item = File(std::move(name), std::move(fields));
    item.folder = true;
    item.children = std::move(children);
    return item;
}

// write() gives a value that tests true on failure, hence the negation.
bool PutStream(orbica::library::CLibraryFile& library, const std::string& name, const std::string& bytes)
{
    orbica::storage::Storage root = library.GetStorage();
    auto stream = root.createStream(name);
    return stream && !stream->write(bytes.data(), bytes.size());
}

// Finds the child's index by its short name; a name that is not in the table changes nothing and
// reports nothing.
void SetChild(CCatalogXmlDoc& doc, const std::vector<uint16_t>& path, uint16_t n, const char* name,
              const std::string& text)
{
    for (int i = 0; i < CatalogShortNamesCount; ++i)
        if (CatalogShortName(i) == name)
            doc.SetChildText(orbica::library::FindDisc(doc, path, n), i, text, nullptr);
}

} // namespace

std::string ContentDocumentXml(const std::vector<ContentItem>& items, const std::string& partPath,
                               const std::vector<std::pair<std::string, int>>& parts)
{
    std::string out;
    orbica::xml::StringXmlSink sink(out);
    XmlWriter writer(sink);
    writer.startDocument();
    writer.startElement("a1");
    writer.attribute("xmlns", "urn:CDs");
    writer.attribute("i", partPath.empty() ? "13" : "-1");
    if (!partPath.empty())
        writer.typedElement("e2", partPath);
    for (const ContentItem& item : items)
        WriteItem(writer, item, "a", "b", "c");
    // Each "d8" ties a folder path to a part number. Disc 1 gets "music" with 1, which must agree
    // with the number in the part's stream name and with the "e2" path inside that part.
    if (!parts.empty()) {
        writer.startElement("e1");
        for (const auto& [path, number] : parts) {
            writer.startElement("d8");
            writer.typedElement("d9", path);
            writer.typedElement("e0", std::to_string(number));
            writer.endElement("d8");
        }
        writer.endElement("e1");
    }
    writer.endElement("a1");
    writer.endDocument();
    return out;
}

// The prefix counts the XML bytes only, not its own four, so records can be joined end to end and
// still be told apart.
std::string ListingRecord(const std::string& archivePath, const std::vector<ContentItem>& items)
{
    std::string xml;
    orbica::xml::StringXmlSink sink(xml);
    XmlWriter writer(sink);
    writer.startDocument();
    writer.startElement("a");
    for (const ContentItem& item : items)
        WriteItem(writer, item, "d", "e", "f");
    writer.typedElement("b", archivePath);
    writer.endElement("a");
    writer.endDocument();
    const uint32_t length = static_cast<uint32_t>(xml.size());
    // Lowest byte first: a length of 300 (0x12C) is stored as 2C 01 00 00.
    std::string record(4, '\0');
    for (int i = 0; i < 4; ++i)
        record[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return record + xml;
}

// Entries are added first, because the stream names are formed from the category path and the disc
// number that AddDisc returns.
bool BuildFixtureLibrary(const std::string& path)
{
    orbica::library::CLibraryFile library;
    if (library.CreateLibrary(path))
        return false;
    CCatalogXmlDoc& doc = library.GetCatalogDoc();
    std::vector<uint16_t> music;
    orbica::library::AddCategory(doc, "Music", "Rock and pop", &music);
    // AddCategory reads the path as the parent and extends it to the new category. Starting from a
    // copy of music puts Rock beneath it, while the empty films path makes a top-level category.
    std::vector<uint16_t> rock = music;
    orbica::library::AddCategory(doc, "Rock", "", &rock);
    std::vector<uint16_t> films;
    orbica::library::AddCategory(doc, "Films", "", &films);

    const uint16_t disc1 = orbica::library::AddDisc(doc, rock, "Disc 1");
    SetChild(doc, rock, disc1, "q", "Alpha Band");
    SetChild(doc, rock, disc1, "x", "1");
    const std::string t2019 = Hex(TIME_2019_03_01);
    const std::string t2020 = Hex(TIME_2020_06_15);
    const std::string t2021 = Hex(TIME_2021_01_10);
    std::vector<ContentItem> disc1Items = {
        File("readme.txt", {{"e", "1200"}, {"d", t2020}}),
        Folder("docs", {{"d", t2019}},
               {File("report.pdf", {{"e", "3000000"}, {"d", t2019}, {"c2", "1"}, {"r", "Annual"},
                                    {"c4", "Jane Author"}}),
                File("archive.zip", {{"e", "5000"}, {"d", t2019}, {"a9", "0"}}),
                File("photo.jpg", {{"e", "900"}, {"d", t2019}, {"a3", "Canon"}})}),
        Folder("music", {{"d", t2020}, {"d7", "1"}}, {}),
    };
    std::vector<ContentItem> disc1Part = {
        File("song.mp3", {{"e", "4000000"}, {"d", t2020}, {"r", "Night Song"}, {"s", "The Band"},
                          {"t", "Best Album"}}),
    };
    // Record order matters: "archive.zip" carries "a9" 0 and so means the first record. No item of
    // the disc refers to the second.
    std::string listings =
        ListingRecord("docs/archive.zip", {Folder("inner", {{"g", t2019}}, {File("notes.txt", {{"h", "10"}, {"g", t2019}})}),
                                            File("readme.txt", {{"h", "20"}, {"g", t2019}})}) +
        ListingRecord("other.tar", {File("readme.txt", {{"h", "30"}, {"g", t2021}})});

    const uint16_t disc2 = orbica::library::AddDisc(doc, films, "Disc 2");
    SetChild(doc, films, disc2, "i", "/media/films");
    ContentItem nameless = Folder("", {{"d", t2021}}, {File("orphan.txt", {{"e", "1"}, {"d", t2021}})});
    // Folder() leaves hasName true, so an empty name alone would still be written as an element.
    nameless.hasName = false;
    // 3221225472 does not fit a signed 32-bit number and is written as -1073741824. "after.txt"
    // follows the nameless folder, so a test can see whether items behind it are still reached.
    std::vector<ContentItem> disc2Items = {
        File("big_rare_name.mkv", {{"e", std::to_string(static_cast<int32_t>(3221225472u))}, {"d", t2021}}),
        nameless,
        File("after.txt", {{"e", "2"}, {"d", t2021}}),
    };
    orbica::library::AddDisc(doc, films, "Disc 3"); // no streams at all

    using namespace orbica::library;
    // Stops at the first stream that fails, and the library is then not saved.
    bool ok = PutStream(library, ContentStreamName(rock, disc1), ContentDocumentXml(disc1Items, {}, {{"music", 1}})) &&
              PutStream(library, GetContentPartStreamName(rock, disc1, 1), ContentDocumentXml(disc1Part, "music")) &&
              PutStream(library, GetArchiveStreamName(rock, disc1), listings) &&
              PutStream(library, ContentStreamName(films, disc2), ContentDocumentXml(disc2Items));
    return ok && !library.Save();
}

// m_maxWorker starts at -1, so that value means no worker has reported.
void WaitingNotifier::WorkerProgress(int worker, const std::string&)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (worker > m_maxWorker)
        m_maxWorker = worker;
}

void WaitingNotifier::SearchEnded(size_t, bool)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_ended;
    m_condition.notify_all();
}

void WaitingNotifier::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers a search that ended before the wait began, as well as spurious
    // wake-ups. m_ended is never reset, so a notifier serves one search; a second Wait() would
    // return at once.
    m_condition.wait(lock, [this] { return m_ended > 0; });
}

// A library that cannot be opened gives an empty list, just like a search without hits, and leaves
// limitReached untouched.
std::vector<SearchHit> RunSearch(const std::string& path, const SearchCriteria& criteria, size_t limit,
                                 bool* limitReached, bool prechecked)
{
    orbica::library::CLibraryFile library;
    std::unique_ptr<StreamPrecheck> precheck;
    bool readOnly = false;
    bool created = false;
    if (prechecked ? bool(OpenLibraryForSearch(path, criteria, &library, &precheck))
                   : bool(library.OpenLibrary(path, &readOnly, &created)))
        return {};
    // Declared before the search, as are the library, precheck and notifier, so that all of them
    // outlive the object holding pointers to them.
    orbica::LibraryLock lock;
    WaitingNotifier notifier;
    CCatalogSearch search(criteria, &notifier, SearchLibrary{&library, &lock});
    // Null unless the prechecked way of opening supplied one.
    search.SetPrecheck(precheck.get());
    if (limit)
        search.SetHitLimit(limit);
    search.Start();
    notifier.Wait();
    search.DetachControllerThread();
    if (limitReached)
        *limitReached = search.HitLimitReached();
    return search.GetHits();
}

// The category numbers come last, each closed by a dot, so path 1, 1 gives "1.1." and cannot be
// confused with 11, which gives "11.".
std::vector<std::string> DescribeHits(const std::vector<SearchHit>& hits)
{
    std::vector<std::string> lines;
    for (const SearchHit& hit : hits) {
        std::string line = hit.text + "|" + hit.archivePath + "|" + std::to_string(hit.entryNumber) + "|" +
                           std::to_string(hit.field) + "|" + (hit.inArchive ? "archive" : "-") + "|";
        for (uint16_t number : hit.categoryPath.Get())
            line += std::to_string(number) + ".";
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace search_test
