// The content handler on documents and events made for each rule: the
// filters with pending hits, the text limit over several chunks, items
// without a name, and listing records that must not share pending hits.
#include "platform/xml/SaxReader.h"
#include "reports/search/CSearchContentHandler.h"
#include "reports/search/SearchCriteria.h"
#include "reports/search/SearchMatcher.h"
#include "tests/search/ContentHandlerRig.h"
#include "tests/search/SearchFixture.h"

#include <gtest/gtest.h>

namespace {

using search_test::ContentDocumentXml;
using search_test::ContentItem;

// Runs one XML text through a fresh content handler and returns the texts of its hits. A test
// fills in the criteria first, because Parse derives the matcher, the field map and the element
// names from them, and only then feeds the document to the handler. The full hits and the parser's
// error stay in the struct for closer checks. Parse does not empty the hit list itself, so the
// tests use a new HandlerRun for each document. Tests that need exact chunks, or one handler for
// two records, drive the handler directly.
struct HandlerRun {
    SearchCriteria criteria;
    ElementFieldMap map;
    std::atomic<int> stop{0};
    std::vector<SearchHit> hits;
    orbica::Error lastError; // of the last Parse

    std::vector<std::string> Parse(const std::string& xml, bool archive = false)
    {
        SearchMatcher matcher(criteria.text, criteria.caseSensitive, criteria.exact);
        if (archive)
            BuildArchiveFieldMap(&map);
        else
            BuildContentFieldMap(criteria.searchIn, &map);
        // The name set is built from the map, so the map has to be filled first.
        ElementNameSet names = archive ? ArchiveNameSet(&map) : ContentNameSet(&map);
        CSearchContentHandler handler(&criteria, &matcher, &stop);
        handler.SetNames(&names, archive);
        handler.SetHitList(&hits);
        lastError = orbica::xml::ParseSax(xml, handler);
        std::vector<std::string> texts;
        for (const SearchHit& hit : hits)
            texts.push_back(hit.text);
        // The texts are returned even when the parse failed; a test that cares about the outcome
        // looks at lastError.
        return texts;
    }
};

// Builds an item that has a name, even if an empty one; a test that wants an item without the name
// element clears hasName afterwards.
ContentItem Item(bool folder, std::string name, std::vector<std::pair<std::string, std::string>> fields,
                 std::vector<ContentItem> children = {})
{
    ContentItem item;
    item.folder = folder;
    item.name = std::move(name);
    item.fields = std::move(fields);
    item.children = std::move(children);
    return item;
}

TEST(SearchContentHandler, DateFilterDropsAnItemButNotItsUndatedFolder)
{
    HandlerRun run;
    run.criteria.text = "*x";
    run.criteria.dateFilter = true;
    run.criteria.dateFrom = 0x100;
    run.criteria.dateTo = 0x200;
    // Dates are stored as hexadecimal text: "FF" is 255, one below the lower bound of 0x100. Both
    // bounds belong to the range, so "100" and "200" pass, and "zz", which is no number, is
    // dropped like a date outside it.
    std::string xml = ContentDocumentXml({Item(true, "x-folder", {}, // no date: never dropped
                                               {Item(false, "x-old", {{"e", "1"}, {"d", "FF"}}),
                                                Item(false, "x-first", {{"e", "1"}, {"d", "100"}}),
                                                Item(false, "x-last", {{"e", "1"}, {"d", "200"}}),
                                                Item(false, "x-bad", {{"e", "1"}, {"d", "zz"}})})});
    EXPECT_EQ(run.Parse(xml), (std::vector<std::string>{"x-folder", "x-folder/x-first", "x-folder/x-last"}));
}

TEST(SearchContentHandler, SizeLimitsAreSixtyFourBitAndReadTheStoredLowBits)
{
    // Limits are in KiB and include their own value, and 0 means no limit. "small" holds 1024
    // bytes, exactly 1 KiB, so it passes a minimum of 1 and a maximum of 1. The 4 GiB file reads
    // as 0 bytes: it fails every minimum but passes a maximum. The last minimum times 1024 does
    // not fit in 64 bits, and still no file may pass.
    struct Case {
        uint64_t minimumKb, maximumKb;
        std::vector<std::string> expected;
    };
    // 3 GiB is stored as the signed low 32 bits (-1073741824); 4 GiB as 0.
    const Case cases[] = {
        {0, 0, {"small", "three-gib", "four-gib"}},   // both limits 0: nothing filtered
        {1, 0, {"small", "three-gib"}},
        {3 * 1024 * 1024, 0, {"three-gib"}},
        {0, 1, {"small", "four-gib"}},
        {2, 3 * 1024 * 1024, {"three-gib"}},
        {UINT64_MAX / 2, 0, {}},                      // no overflow of the limit
    };
    for (const Case& c : cases) {
        HandlerRun run;
        // The star matches every name, so the size filter alone decides what is found.
        run.criteria.text = "*";
        run.criteria.sizeFilter = true;
        run.criteria.minimumKb = c.minimumKb;
        run.criteria.maximumKb = c.maximumKb;
        // Adding 2^32 to -1073741824 gives 3221225472, which is 3 * 1024 * 1024 KiB, the very
        // limit used in two of the cases.
        std::string xml = ContentDocumentXml({Item(false, "small", {{"e", "1024"}}),
                                              Item(false, "three-gib", {{"e", "-1073741824"}}),
                                              Item(false, "four-gib", {{"e", "0"}})});
        EXPECT_EQ(run.Parse(xml), c.expected) << c.minimumKb << ".." << c.maximumKb;
    }
}

// Folders have no size: a size limit lets files through only, and a folder
// still hands its files their paths.
TEST(SearchContentHandler, SizeLimitsPassFilesOnly)
{
    // One round has only a minimum, the other only a maximum. The inner file of 2 KiB passes both.
    // The empty folder matters in the second round: counted as 0 bytes, it would slip under the
    // maximum of 4.
    for (const auto& [minimumKb, maximumKb] : {std::pair<uint64_t, uint64_t>{1, 0}, {0, 4}}) {
        HandlerRun run;
        run.criteria.text = "*";
        run.criteria.sizeFilter = true;
        run.criteria.minimumKb = minimumKb;
        run.criteria.maximumKb = maximumKb;
        std::string xml = ContentDocumentXml(
            {Item(true, "folder", {}, {Item(false, "inner", {{"e", "2048"}}), Item(true, "empty", {})})});
        EXPECT_EQ(run.Parse(xml), (std::vector<std::string>{"folder/inner"})) << minimumKb << ".." << maximumKb;
    }
}

// A name with blanks at its ends is found whole and by its start (the typed
// text is trimmed); the hit keeps the name as it is stored.
TEST(SearchContentHandler, BlanksAtTheEndsOfANameDoNotKeepItFromMatching)
{
    const std::string xml = ContentDocumentXml({Item(false, "  notes  ", {}), Item(false, "notes", {})});
    struct Case {
        const char* text;
        bool exact;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"notes", true, {"  notes  ", "notes"}},
        {"NOTES", true, {"  notes  ", "notes"}},
        {"note", false, {"  notes  ", "notes"}}, // at the start
        {"*tes", false, {"  notes  ", "notes"}},
        {"note", true, {}},
    };
    for (const Case& c : cases) {
        HandlerRun run;
        // The text takes the same form as one typed by a user. An exact search compares the whole
        // name without its outer blanks, so "notes" finds "  notes  " but "note" finds nothing.
        run.criteria.text = FormCriteriaText(c.text, c.exact);
        run.criteria.exact = c.exact;
        EXPECT_EQ(run.Parse(xml), c.expected) << c.text;
    }
}

TEST(SearchContentHandler, TextLimitHoldsOverSeveralChunks)
{
    search_test::ContentHandlerRig rig("*");
    CSearchContentHandler& handler = rig.handler;
    const std::vector<SearchHit>& hits = rig.hits;
    orbica::xml::SaxAttributeList none;
    // The events are sent by hand because a parser chooses its own chunk borders, and this test
    // needs a border at a known place.
    handler.startDocument();
    handler.startElement("urn:CDs", "b", "b", none);
    handler.startElement("urn:CDs", "c", "c", none);
    const std::string chunk = "\xC3\xA9" + std::string(199, 'x'); // 200 characters, one of two bytes
    for (int i = 0; i < 3; ++i)
        handler.characters(chunk);
    handler.endElement("urn:CDs", "c", "c");
    handler.endElement("urn:CDs", "b", "b");
    // Three chunks of one element make one text and so one hit, not three.
    ASSERT_EQ(hits.size(), 1u);
    // 259 characters: the first chunk whole, then the second's first 59.
    EXPECT_EQ(hits[0].text.size(), CSearchContentHandler::MAX_TEXT_CHARACTERS + 2); // two of two bytes
    EXPECT_EQ(hits[0].text.substr(201, 3), "\xC3\xA9x");
    // The text has 261 bytes: 201 of the first chunk, 2 for the accented letter and 58 of the x's.
    // Index 260 is thus the last byte, and a single "x" from there proves that nothing follows.
    EXPECT_EQ(hits[0].text.substr(201 + 2 + 57), "x");
}

TEST(SearchContentHandler, ItemWithoutNameKeepsThePathsOfItsNeighbours)
{
    HandlerRun run;
    run.criteria.text = "*.txt";
    ContentItem nameless = Item(true, "", {{"d", "1"}}, {Item(false, "inner.txt", {{"e", "1"}})});
    // The folder still takes a level in the path, with an empty name: its file becomes
    // "top//inner.txt". If that level were not added and removed again, after.txt would end up
    // under the wrong folder.
    nameless.hasName = false;
    std::string xml = ContentDocumentXml({Item(true, "top", {}, {nameless, Item(false, "after.txt", {{"e", "1"}})}),
                                          Item(false, "root.txt", {{"e", "1"}})});
    EXPECT_EQ(run.Parse(xml), (std::vector<std::string>{"top//inner.txt", "top/after.txt", "root.txt"}));
}

TEST(SearchContentHandler, ContinuationPartPathsStartAtThePartFolder)
{
    HandlerRun run;
    run.criteria.text = "*album";
    run.criteria.searchIn = SEARCH_IN_AUDIO_TAGS;
    std::string xml = ContentDocumentXml({Item(false, "a.mp3", {{"e", "1"}, {"t", "Album"}})}, "music\\rock");
    // The match is in the tag, yet the hit's text is the file's path. The part's folder comes
    // before it, its backslash turned into a slash.
    EXPECT_EQ(run.Parse(xml), (std::vector<std::string>{"music/rock/a.mp3"}));
    EXPECT_EQ(run.hits[0].field, 19 | FIELD_KIND_CONTENT);
}

// A listing record cut short leaves a hit pending; the next record must
// neither receive it nor lose its own.
TEST(SearchContentHandler, ListingRecordsDoNotShareHits)
{
    // HandlerRun makes a new handler for each parse; here one handler has to live through two
    // records, so the set-up is spelled out.
    SearchCriteria criteria;
    criteria.text = "*readme";
    SearchMatcher matcher(criteria.text, false, false);
    ElementFieldMap map;
    BuildArchiveFieldMap(&map);
    ElementNameSet names = ArchiveNameSet(&map);
    std::atomic<int> stop{0};
    std::vector<SearchHit> hits;
    CSearchContentHandler handler(&criteria, &matcher, &stop);
    handler.SetNames(&names, true);
    handler.SetHitList(&hits);
    EXPECT_TRUE(orbica::xml::ParseSax("<a><e><f>readme.txt</f><h>1", handler)); // truncated record
    std::vector<SearchHit> second;
    // The list is switched between the records, so a hit carried over from the first would show up
    // in second.
    handler.SetHitList(&second);
    EXPECT_FALSE(orbica::xml::ParseSax("<a><e><f>other.txt</f></e><e><f>readme.md</f></e><b>x.zip</b></a>", handler));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].text, "readme.md");
    EXPECT_TRUE(second[0].inArchive);
    EXPECT_EQ(second[0].field, 5 | FIELD_KIND_CONTENT);
    // The archive's own path stands after its members in this record, so it is asked of the
    // handler once the record has been read.
    EXPECT_EQ(handler.GetArchivePath(), "x.zip");
}

TEST(SearchContentHandler, DeepPathsAreCut)
{
    HandlerRun run;
    run.criteria.text = "*needle";
    ContentItem item = Item(false, "needle", {{"e", "1"}});
    // Each turn wraps the item in one more folder. A folder name takes 202 bytes and its slash
    // one, so the uncut path would be 100 * 203 + 6 = 20306 bytes long.
    for (int depth = 0; depth < 100; ++depth)
        item = Item(true, std::string(200, 'x') + "\xC3\xA9", {}, {item});
    std::vector<std::string> texts = run.Parse(ContentDocumentXml({item}));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_LE(texts[0].size(), CSearchContentHandler::MAX_HIT_TEXT_BYTES);
    EXPECT_EQ(texts[0].substr(0, 203), std::string(200, 'x') + "\xC3\xA9/");
    // 0xC3 is the first of the accented letter's two bytes; a text ending in it would have been
    // cut inside the letter and would not be valid UTF-8.
    EXPECT_NE(static_cast<unsigned char>(texts[0].back()), 0xC3); // never half a character
}

TEST(SearchContentHandler, StopFlagEndsTheParse)
{
    HandlerRun run;
    run.criteria.text = "*";
    // The flag is set before the parse begins. The result has to be the Cancelled error and not a
    // plain success, so that a caller can tell a stopped search from one that found nothing.
    run.stop = 1;
    EXPECT_TRUE(run.Parse(ContentDocumentXml({Item(false, "a", {{"e", "1"}})})).empty());
    EXPECT_EQ(run.lastError.code, orbica::ErrorCode::Cancelled) << run.lastError.describe();
}

} // namespace
