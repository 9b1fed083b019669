// Whole searches over the fixture library (SearchFixture.h): catalogue and
// content hits in library order, the search-in bits, archives, filters,
// scope, the hit limit and stopping.
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CatalogueDepth.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "tests/search/SearchFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

// A search as the find command runs it, checked against the same search of
// a library opened for it alone with its streams prechecked.
std::vector<SearchHit> RunSearch(const std::string& path, const SearchCriteria& criteria, size_t limit = 0,
                                 bool* limitReached = nullptr)
{
    const std::vector<SearchHit> hits = search_test::RunSearch(path, criteria, limit, limitReached);
    bool precheckedLimitReached = false;
    // The second run has to give the same hits in the same order, so each test that searches
    // through this helper covers both ways of reading the streams. Its limit flag goes into a
    // variable of its own and is compared only when the caller asked for the flag.
    const std::vector<SearchHit> prechecked =
        search_test::RunSearch(path, criteria, limit, &precheckedLimitReached, true);
    EXPECT_EQ(search_test::DescribeHits(prechecked), search_test::DescribeHits(hits)) << criteria.text;
    if (limitReached) {
        EXPECT_EQ(precheckedLimitReached, *limitReached) << criteria.text;
    }
    return hits;
}

// Paths hold the position at each level, counted from 1: {1, 1} is the first category inside the
// first top-level one.
const std::vector<uint16_t> MUSIC = {1};
const std::vector<uint16_t> ROCK = {1, 1};
const std::vector<uint16_t> FILMS = {2};

// The fixture library is built once for the whole suite and shared, so tests must only read it. A
// test that needs other contents writes a library of its own into s_folder, which is deleted with
// everything in it after the last test.
class SearchEngineTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::filesystem::temp_directory_path() / ("orbica-search-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_folder);
        s_library = (s_folder / "fixture.cds").string();
        ASSERT_TRUE(search_test::BuildFixtureLibrary(s_library));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_folder); }

    static SearchCriteria Criteria(const std::string& typed, uint16_t searchIn = SEARCH_IN_ALL)
    {
        SearchCriteria criteria;
        criteria.text = FormCriteriaText(typed, false);
        criteria.searchIn = searchIn;
        return criteria;
    }
    // "text" for a content hit, "text <archive>" for an archive hit,
    // "=text" for a catalogue hit.
    static std::vector<std::string> Texts(const std::vector<SearchHit>& hits)
    {
        std::vector<std::string> out;
        for (const SearchHit& hit : hits)
            out.push_back(!hit.IsContentField() ? "=" + hit.text
                          : hit.inArchive       ? hit.text + " <" + hit.archivePath + ">"
                                                : hit.text);
        return out;
    }

    static inline std::filesystem::path s_folder;
    static inline std::string s_library;
};

TEST_F(SearchEngineTest, NamesInContentPartsAndArchivesInLibraryOrder)
{
    std::vector<SearchHit> hits = RunSearch(s_library, Criteria("readme"));
    // The entry's own file comes first, then the members of its archives. An archive member's text
    // is its path inside the archive; the archive's path is kept apart in archivePath.
    EXPECT_EQ(Texts(hits), (std::vector<std::string>{"readme.txt", "readme.txt <docs/archive.zip>",
                                                     "readme.txt <other.tar>"}));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].categoryPath, ROCK);
    EXPECT_EQ(hits[0].entryNumber, 1);
    EXPECT_EQ(hits[0].field, 2 | FIELD_KIND_CONTENT);
    // The same file name has field 2 in a content document and field 5 in an archive listing, so a
    // field number means something only together with inArchive.
    EXPECT_EQ(hits[1].field, 5 | FIELD_KIND_CONTENT);

    EXPECT_EQ(Texts(RunSearch(s_library, Criteria("notes"))),
              (std::vector<std::string>{"inner/notes.txt <docs/archive.zip>"}));
    SearchCriteria noArchives = Criteria("readme");
    noArchives.searchArchives = false;
    EXPECT_EQ(Texts(RunSearch(s_library, noArchives)), (std::vector<std::string>{"readme.txt"}));
}

TEST_F(SearchEngineTest, CategoriesAndEntriesAreMatchedBeforeTheirContents)
{
    std::vector<SearchHit> hits = RunSearch(s_library, Criteria("rock"));
    // The first hit is the comment of the Music category, the second the name of its subcategory:
    // a category's own fields come before whatever lies inside it.
    EXPECT_EQ(Texts(hits), (std::vector<std::string>{"=Rock and pop", "=Rock"}));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].categoryPath, MUSIC);
    EXPECT_EQ(hits[0].field, 5);
    // A hit in a category belongs to no entry, which this value marks; entry numbers themselves
    // start at 1.
    EXPECT_EQ(hits[0].entryNumber, NO_ENTRY_NUMBER);
    EXPECT_EQ(hits[1].categoryPath, ROCK);
    EXPECT_EQ(hits[1].field, 2);

    // An entry's artist, then the entry's files with "band" in a tag.
    hits = RunSearch(s_library, Criteria("band"));
    // The song is reported by its path although "band" stands in one of its tags; the entry's
    // artist, a catalogue field, gives its own text.
    EXPECT_EQ(Texts(hits), (std::vector<std::string>{"=Alpha Band", "music/song.mp3"}));
    EXPECT_EQ(hits[0].field, 16);
    EXPECT_EQ(hits[0].entryNumber, 1);
}

TEST_F(SearchEngineTest, SearchInBitsChooseTheFields)
{
    struct Case {
        const char* typed;
        uint16_t bits;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"best album", SEARCH_IN_AUDIO_TAGS, {"music/song.mp3"}},
        {"best album", SEARCH_IN_NAMES | SEARCH_IN_PROPERTIES, {}},
        {"night song", SEARCH_IN_TRACKS, {"music/song.mp3"}},       // the title tag
        {"night song", SEARCH_IN_AUDIO_TAGS, {"music/song.mp3"}},   // the title without the track bit
        {"jane", SEARCH_IN_PROPERTIES, {"docs/report.pdf"}},
        {"jane", SEARCH_IN_AUDIO_TAGS, {}},
        {"canon", SEARCH_IN_PICTURES, {"docs/photo.jpg"}},
        {"canon", SEARCH_IN_NAMES, {}},
        {"photo", 0, {"docs/photo.jpg"}},                           // names always
    };
    // Most phrases are tried with bits that cover their field and with bits that do not, so an
    // empty result shows that the field was left out of the search.
    for (const Case& c : cases)
        EXPECT_EQ(Texts(RunSearch(s_library, Criteria(c.typed, c.bits))), c.expected) << c.typed << " " << c.bits;
}

TEST_F(SearchEngineTest, DateFilterCoversWholeDaysAndLeavesNoCatalogueHits)
{
    SearchCriteria criteria = Criteria("readme");
    criteria.dateFilter = true;
    criteria.dateFrom = StartOfLocalDay(search_test::TIME_2020_06_15);
    criteria.dateTo = EndOfLocalDay(search_test::TIME_2020_06_15);
    // Of the three "readme" files only the one on the disc is dated that day. The member of
    // other.tar falls into the second range below, and the member of archive.zip into neither.
    EXPECT_EQ(Texts(RunSearch(s_library, criteria)), (std::vector<std::string>{"readme.txt"}));

    criteria.dateFrom = StartOfLocalDay(search_test::TIME_2021_01_10);
    criteria.dateTo = EndOfLocalDay(search_test::TIME_2021_01_10);
    EXPECT_EQ(Texts(RunSearch(s_library, criteria)), (std::vector<std::string>{"readme.txt <other.tar>"}));

    SearchCriteria catalogue = Criteria("rock");
    catalogue.dateFilter = true;
    catalogue.dateFrom = 0;
    // The range excludes no date from 0 on, so it is the filter being on, not its bounds, that
    // removes the two catalogue hits "rock" gives otherwise.
    catalogue.dateTo = INT64_MAX;
    EXPECT_TRUE(RunSearch(s_library, catalogue).empty());
}

TEST_F(SearchEngineTest, SizeFilterReadsLargeFiles)
{
    SearchCriteria criteria = Criteria("big_rare");
    criteria.sizeFilter = true;
    // The product counts KiB: 3145728 KiB are 3 GiB. The same file must then fail a maximum of 1
    // GiB, which shows that its size is not taken for a small or negative number.
    criteria.minimumKb = 3 * 1024 * 1024; // 3 GiB
    EXPECT_EQ(Texts(RunSearch(s_library, criteria)), (std::vector<std::string>{"big_rare_name.mkv"}));
    criteria.minimumKb = 0;
    criteria.maximumKb = 1024 * 1024;
    EXPECT_TRUE(RunSearch(s_library, criteria).empty());

    SearchCriteria small = Criteria("readme");
    small.sizeFilter = true;
    small.minimumKb = 1; // the archive members hold 20 and 30 bytes
    // Both archive members are smaller than 1024 bytes, so the minimum of 1 KiB drops them: the
    // size filter applies inside archives too.
    EXPECT_EQ(Texts(RunSearch(s_library, small)), (std::vector<std::string>{"readme.txt"}));
}

TEST_F(SearchEngineTest, ScopeLimitsTheSearchAndMatchesTheScopeCategory)
{
    SearchCriteria criteria = Criteria("readme");
    criteria.scope = FILMS;
    EXPECT_TRUE(RunSearch(s_library, criteria).empty());

    // A single letter gives hits at each level of the category: its name, the entries' labels, the
    // disc's location and a file. Disc 2 appears with both its label and its location, followed by
    // its file, before Disc 3 begins.
    criteria = Criteria("i");
    criteria.scope = FILMS;
    std::vector<SearchHit> hits = RunSearch(s_library, criteria);
    EXPECT_EQ(Texts(hits), (std::vector<std::string>{"=Films", "=Disc 2", "=/media/films", "big_rare_name.mkv",
                                                     "=Disc 3"}));
    for (const SearchHit& hit : hits)
        EXPECT_EQ(hit.categoryPath, FILMS);

    // A scope that leads nowhere finds nothing. It must not fall back to the whole library, which
    // is what an empty scope stands for.
    criteria.scope = {9}; // no such category
    EXPECT_TRUE(RunSearch(s_library, criteria).empty());
}

TEST_F(SearchEngineTest, HitLimitKeepsTheFirstHitsInLibraryOrder)
{
    std::vector<SearchHit> all = RunSearch(s_library, Criteria("*"));
    // Makes sure that the limit of 7 really cuts something off; with fewer hits the checks below
    // would prove nothing.
    ASSERT_GT(all.size(), 10u);
    bool limitReached = false;
    std::vector<SearchHit> first = RunSearch(s_library, Criteria("*"), 7, &limitReached);
    EXPECT_TRUE(limitReached);
    ASSERT_EQ(first.size(), 7u);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].text, all[i].text) << i;
    // A limit equal to the number of hits does not count as reached: the flag says that hits were
    // left out, not that the list is full. It is still true from the search before, so the search
    // has to reset it.
    RunSearch(s_library, Criteria("*"), all.size(), &limitReached);
    EXPECT_FALSE(limitReached);
}

TEST_F(SearchEngineTest, EmptyScopeEndsAtOnceWithoutWorkers)
{
    orbica::library::CLibraryFile library;
    bool readOnly = false, created = false;
    ASSERT_FALSE(library.OpenLibrary(s_library, &readOnly, &created));
    orbica::LibraryLock lock;
    search_test::WaitingNotifier notifier;
    SearchCriteria criteria = Criteria("x");
    criteria.scope = {9};
    CCatalogSearch search(criteria, &notifier, SearchLibrary{&library, &lock});
    // With no job to do, Start returns false but still sends the one end notice, and does so
    // before it returns; that is why the test does not wait for the notifier.
    EXPECT_FALSE(search.Start());
    EXPECT_EQ(notifier.endedCount(), 1);
    EXPECT_EQ(search.GetQuery(), "[\"*x\"]");
    EXPECT_FALSE(search.IsRunning());
}

TEST_F(SearchEngineTest, JobsForEveryEntryAndPart)
{
    orbica::library::CLibraryFile library;
    bool readOnly = false, created = false;
    ASSERT_FALSE(library.OpenLibrary(s_library, &readOnly, &created));
    orbica::LibraryLock lock;
    search_test::WaitingNotifier notifier;
    // The text matches nothing, because the test looks at the list of jobs, which does not depend
    // on hits.
    CCatalogSearch search(Criteria("zzz"), &notifier, SearchLibrary{&library, &lock});
    EXPECT_TRUE(search.Start());
    notifier.Wait();
    // The job list is read only after the end notice has come and this call has returned.
    search.DetachControllerThread();
    const std::vector<SearchJob>& jobs = search.GetJobs();
    ASSERT_EQ(jobs.size(), 4u); // Disc 1 and its part, Disc 2, Disc 3
    // The name holds the category path and then the entry number: 1-1-1 is entry 1 of category
    // 1/1, and col2-2.xml below is entry 2 of category 2. A continuation part adds its own number
    // and has no extension.
    EXPECT_EQ(jobs[0].streamName, "col1-1-1.xml");
    EXPECT_FALSE(jobs[0].continuationPart);
    EXPECT_EQ(jobs[1].streamName, "col1-1-1-1");
    EXPECT_TRUE(jobs[1].continuationPart);
    EXPECT_EQ(jobs[0].displayText, "Music->Rock/Disc 1");
    EXPECT_EQ(jobs[3].streamName, "col2-2.xml"); // no stream: skipped quietly
    // Workers are numbered from 0, so the highest number seen is at most one below their count.
    EXPECT_LE(notifier.maxWorker(), CCatalogSearch::WorkerCount() - 1);
}

TEST_F(SearchEngineTest, DeepestCatalogueGivesEveryLevelWithItsPath)
{
    // Categories as deep as a library may nest them, each named "deep", an
    // entry at the bottom and one "Flat" category after the chain.
    const std::string path = (s_folder / "deep.cds").string();
    {
        // The block ends the library's life before the search opens the same file.
        orbica::library::CLibraryFile library;
        ASSERT_FALSE(library.CreateLibrary(path));
        orbica::library::CategoryPath where;
        // AddCategory moves the path on to the category it has just added, so each turn nests one
        // level deeper. Its result of 1 is not the new category's number: "Flat deep" below gives
        // 1 as well and is found at {2}.
        for (int level = 0; level < orbica::library::MAX_CATEGORY_DEPTH; ++level)
            ASSERT_EQ(orbica::library::AddCategory(library.GetCatalogDoc(), "deep", "", &where), 1);
        ASSERT_NE(orbica::library::AddDisc(library.GetCatalogDoc(), where, "bottom deep disc"), 0);
        where.clear();
        ASSERT_EQ(orbica::library::AddCategory(library.GetCatalogDoc(), "Flat deep", "", &where), 1);
        ASSERT_FALSE(library.Save());
    }
    std::vector<SearchHit> hits = RunSearch(path, Criteria("deep"));
    // One hit for each level of the chain, one for the disc at its bottom and one for the category
    // after the chain.
    ASSERT_EQ(hits.size(), size_t(orbica::library::MAX_CATEGORY_DEPTH) + 2);
    for (int level = 0; level < orbica::library::MAX_CATEGORY_DEPTH; ++level) {
        EXPECT_EQ(hits[level].text, "deep");
        // The path grows by one with each level: level 0 is {1}, level 2 is {1, 1, 1}.
        EXPECT_EQ(hits[level].categoryPath, std::vector<uint16_t>(level + 1, 1));
    }
    EXPECT_EQ(hits[orbica::library::MAX_CATEGORY_DEPTH].text, "bottom deep disc");
    EXPECT_EQ(hits[orbica::library::MAX_CATEGORY_DEPTH].entryNumber, 1);
    EXPECT_EQ(hits.back().text, "Flat deep");
    EXPECT_EQ(hits.back().categoryPath, std::vector<uint16_t>{2});
}

// Stores xml as the content document of the top-level entry n.
void WriteContent(orbica::library::CLibraryFile& library, uint16_t n, const std::string& xml)
{
    // The empty path stands for the top level of the catalogue. A failed ASSERT leaves only this
    // function, not the test that called it, which goes on with its next step.
    auto stream = library.GetStorage().createStream(orbica::library::ContentStreamName({}, n));
    ASSERT_TRUE(stream);
    ASSERT_FALSE(stream->write(xml.data(), xml.size()));
}

// A notifier that holds some workers back at the start of their jobs, so
// that later jobs end before earlier ones.
class DelayingNotifier final : public SearchNotifier {
public:
    void WorkerProgress(int worker, const std::string& displayText) override
    {
        // The pause is 0, 1 or 2 milliseconds, chosen from the job's text and the worker's number.
        // It differs between jobs but stays the same for the same pair within one run of the
        // program.
        const unsigned long delay = (std::hash<std::string>{}(displayText) + static_cast<size_t>(worker)) % 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
};

TEST_F(SearchEngineTest, HitsKeepLibraryOrderWhicheverWorkerEndsFirst)
{
    // Three entries per worker, large and small by turns, each with hits of
    // its own; every fifth entry's label is a catalogue hit among them.
    const std::string path = (s_folder / "order.cds").string();
    // The count follows the number of workers, so each of them has several jobs on any machine;
    // the extra seven keep it from being an even multiple.
    const int entries = 3 * CCatalogSearch::WorkerCount() + 7;
    std::vector<std::string> expected;
    {
        orbica::library::CLibraryFile library;
        ASSERT_FALSE(library.CreateLibrary(path));
        CCatalogXmlDoc& doc = library.GetCatalogDoc();
        for (int e = 0; e < entries; ++e) {
            // Entries 0, 5, 10 and so on have the searched word in their label; the others are
            // called "Entry", which does not contain it. The label is noted in expected before the
            // entry's files, as catalogue hits come first.
            const std::string label = e % 5 == 0 ? "order label " + std::to_string(e) : "Entry " + std::to_string(e);
            const uint16_t n = orbica::library::AddDisc(doc, {}, label);
            if (e % 5 == 0)
                expected.push_back("=" + label);
            std::vector<search_test::ContentItem> items;
            // Even entries have 3000 files, odd ones 3. Files 1, 1001 and 2001 match, so a large
            // entry gives three hits and a small one gives a single hit, while the large one takes
            // longer to read.
            for (int f = 0; f < (e % 2 ? 3 : 3000); ++f) {
                search_test::ContentItem item;
                item.name = f % 1000 == 1 ? "order_" + std::to_string(e) + "_" + std::to_string(f) : "other";
                if (f % 1000 == 1)
                    expected.push_back(item.name);
                items.push_back(item);
            }
            WriteContent(library, n, search_test::ContentDocumentXml(items));
        }
        ASSERT_FALSE(library.Save());
    }
    orbica::library::CLibraryFile library;
    bool readOnly = false, created = false;
    ASSERT_FALSE(library.OpenLibrary(path, &readOnly, &created));
    orbica::LibraryLock lock;
    // The order in which workers finish changes from run to run, so one good round would prove
    // little; each round starts a new search on the same open library.
    for (int round = 0; round < 4; ++round) {
        DelayingNotifier notifier;
        CCatalogSearch search(Criteria("order"), &notifier, SearchLibrary{&library, &lock});
        ASSERT_TRUE(search.Start());
        // There is no wait for an end notice here: this call has to return only when the search is
        // over, since the full list of hits is read right after it.
        search.DetachControllerThread();
        EXPECT_EQ(Texts(search.GetHits()), expected) << "round " << round;
    }
}

// A notifier that stops the search at the first progress line.
class StoppingNotifier final : public SearchNotifier {
public:
    // Set after the search is built, because the search takes the notifier in its constructor, and
    // before Start, because the first progress call already uses it.
    CCatalogSearch* search = nullptr;
    // Both counters are atomic, as they are raised on the search's threads and read by the test.
    std::atomic<int> progress{0};
    std::atomic<int> ended{0};
    void WorkerProgress(int, const std::string&) override
    {
        ++progress;
        search->SetStopFlag(1);
    }
    void SearchEnded(size_t, bool) override { ++ended; }
};

TEST_F(SearchEngineTest, StopFlagEndsTheWorkersAfterTheirCurrentJob)
{
    // Fifty entries with one matching file each.
    std::string path = (s_folder / "many.cds").string();
    {
        orbica::library::CLibraryFile library;
        ASSERT_FALSE(library.CreateLibrary(path));
        CCatalogXmlDoc& doc = library.GetCatalogDoc();
        search_test::ContentItem item;
        item.name = "match.txt";
        const std::string xml = search_test::ContentDocumentXml({item});
        for (int i = 0; i < 50; ++i) {
            // Each entry gets a stream of its own under the number AddDisc returns, all with the
            // same document. The label "Entry" does not contain "match", so each job can give
            // exactly one hit.
            WriteContent(library, orbica::library::AddDisc(doc, {}, "Entry"), xml);
        }
        ASSERT_FALSE(library.Save());
    }
    orbica::library::CLibraryFile library;
    bool readOnly = false, created = false;
    ASSERT_FALSE(library.OpenLibrary(path, &readOnly, &created));
    orbica::LibraryLock lock;
    // Library, lock and notifier are declared outside the block of the search, so they outlive it:
    // the search keeps using them until its destructor has finished.
    StoppingNotifier notifier;
    {
        CCatalogSearch search(Criteria("match"), &notifier, SearchLibrary{&library, &lock});
        notifier.search = &search;
        ASSERT_TRUE(search.Start());
        while (search.IsRunning())
            std::this_thread::yield();
        search.DetachControllerThread();
        // When the first progress call sets the flag, each other worker may already have taken a
        // job and may finish it. That allows one progress call and one hit per worker, but no
        // second job for any of them.
        EXPECT_LE(notifier.progress.load(), CCatalogSearch::WorkerCount());
        EXPECT_LE(search.GetHits().size(), static_cast<size_t>(CCatalogSearch::WorkerCount()));
    }
    // A stopped search still has to report its end, and exactly once, even counting whatever its
    // destructor did.
    EXPECT_EQ(notifier.ended.load(), 1);

    // Deleted while it runs: the destructor stops and joins; at most one end notice.
    StoppingNotifier quiet;
    {
        CCatalogSearch search(Criteria("match"), &quiet, SearchLibrary{&library, &lock});
        quiet.search = &search;
        // Nothing waits here: the block ends right after the start, so the destructor meets the
        // workers in the middle of their work.
        search.Start();
    }
    EXPECT_LE(quiet.ended.load(), 1);
}

} // namespace

namespace {

std::string RunTool(const std::string& arguments)
{
    // The variable names another folder for the tool; without it the folder from the build is
    // used. The arguments go to a shell as they are, so a caller has to quote paths itself. Only
    // standard output is collected, and the result is empty if the command cannot be started.
    const char* bin = std::getenv("ORBICA_BIN_DIR");
    std::string command = std::string(bin ? bin : ORBICA_BINARY_DIR "/bin") + "/orbica-tool search " + arguments;
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, read);
    pclose(pipe);
    return out;
}

TEST_F(SearchEngineTest, ToolPrintsOneLinePerHit)
{
    const std::string file = "'" + s_library + "'";
    // The columns are category path, entry, field, "archive" or "-", and text; the archive's path
    // is added only for archive hits. The first line thus reads: category 1/1, entry 1, field 2,
    // no archive, readme.txt.
    EXPECT_EQ(RunTool(file + " readme"), "1/1\t1\t2\t-\treadme.txt\n"
                                         "1/1\t1\t5\tarchive\treadme.txt\tdocs/archive.zip\n"
                                         "1/1\t1\t5\tarchive\treadme.txt\tother.tar\n");
    // The scope leaves out the comment of the Music category, the other "rock" hit. A hit in a
    // category has "-" in place of an entry number.
    EXPECT_EQ(RunTool(file + " rock --scope 1/1"), "1/1\t-\t2\t-\tRock\n");
    // 3145728 KiB are 3 GiB, the limit that the size filter's test also uses for this file.
    EXPECT_EQ(RunTool(file + " big --min-kb 3145728 --in 0x01"), "2\t1\t2\t-\tbig_rare_name.mkv\n");
    // The same day at both ends covers that whole day, as in the date filter's test, and leaves
    // only the file on the disc.
    EXPECT_EQ(RunTool(file + " readme --from 2020-06-15 --to 2020-06-15"), "1/1\t1\t2\t-\treadme.txt\n");
    EXPECT_EQ(RunTool(file + " readme.txt --exact --no-archives"), "1/1\t1\t2\t-\treadme.txt\n");
}

} // namespace
