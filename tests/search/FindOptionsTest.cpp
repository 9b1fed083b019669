// The find dialog's stored options and what a confirmed dialog puts into the
// criteria block; the texts and targets of result rows.
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/settings/CSettingsStore.h"
#include "reports/search/FindOptions.h"
#include "reports/search/SearchResultText.h"
#include "tests/search/SearchFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

// Gives a test a folder of its own under the system's temporary directory. The process id at the
// end of its name keeps test processes that run at the same time apart. The folder may already
// exist; the test that asks for it deletes it in its last step.
std::filesystem::path TempFolder(const char* name)
{
    auto folder = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(FindOptions, FirstUseDefaults)
{
    // Zero stands for "nothing stored yet" and gives the defaults, not every option off. The value
    // therefore does not survive a round trip: 0 goes in and 0x0FA0 comes out.
    FindOptions options = FindOptions::FromBits(0);
    EXPECT_TRUE(options.searchArchives);
    EXPECT_EQ(options.SearchInBits(), SEARCH_IN_ALL);
    EXPECT_FALSE(options.dateFilter || options.sizeFilter || options.minimumOn || options.maximumOn ||
                 options.caseSensitive || options.exact);
    EXPECT_EQ(options.scope, 0);
    EXPECT_EQ(options.ToBits(), 0x0FA0);
}

TEST(FindOptions, EveryBitRoundTripsThroughTheSettingsFile)
{
    auto folder = TempFolder("orbica-find-options-");
    const std::string file = (folder / "orbica.cfg").string();
    // Each of the thirteen bits alone, then all of them together, then a mixture (0x1000 + 0x40 +
    // 0x10 + 0x4 + 0x1). Zero is left out because it loads as the defaults.
    const int samples[] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080,
                           0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x1FFF, 0x1055};
    for (int bits : samples) {
        {
            // This store is closed and gone before a second one opens the same file, so the bits
            // compared below come from the file and not from memory.
            orbica::CSettingsStore store(file, "tester");
            ASSERT_TRUE(store.Open());
            SaveFindOptions(store, FindOptions::FromBits(bits));
            store.Close();
        }
        orbica::CSettingsStore store(file, "tester");
        ASSERT_TRUE(store.Open());
        EXPECT_EQ(LoadFindOptions(store).ToBits(), bits) << std::hex << bits;
    }
    {
        orbica::CSettingsStore store(file, "tester");
        ASSERT_TRUE(store.Open());
        std::vector<std::string> history;
        // Twelve different texts, text0 to text11, are added, and then text5 again. The repeated
        // text has to move to the front, which leaves text11 second, and the list has to stop at
        // FIND_HISTORY_SIZE.
        for (int i = 0; i < 12; ++i)
            history = AddToFindHistory(history, "text" + std::to_string(i));
        history = AddToFindHistory(history, "text5");
        SaveFindHistory(store, history);
        store.Close();
    }
    orbica::CSettingsStore store(file, "tester");
    ASSERT_TRUE(store.Open());
    std::vector<std::string> history = LoadFindHistory(store);
    ASSERT_EQ(history.size(), FIND_HISTORY_SIZE);
    EXPECT_EQ(history[0], "text5");
    EXPECT_EQ(history[1], "text11");
    std::filesystem::remove_all(folder);
}

TEST(FindOptions, ConfirmedDialogFillsTheCriteria)
{
    FindOptions options;
    options.sizeFilter = true;
    options.maximumOn = true;
    options.dateFilter = true;
    options.scope = 1;
    options.searchIn[1] = false;
    SearchCriteria criteria;
    // A value left from an earlier search: with the minimum's box off it has to become 0, neither
    // staying 77 nor taking the 10 passed below.
    criteria.minimumKb = 77;
    criteria.scope = {4, 4}; // left from before: replaced
    const int64_t day = search_test::TIME_2020_06_15;
    // The typed text loses its blanks and, as the search is not exact, gains a leading star: "
    // song " becomes "*song".
    ApplyFindOptions(options, "  song ", day, day, 10, 20, {1, 2}, &criteria);
    EXPECT_EQ(criteria.text, "*song");
    EXPECT_EQ(criteria.minimumKb, 0u); // its box is off
    EXPECT_EQ(criteria.maximumKb, 20u);
    // The same moment is passed for both dates, so the range must widen to the whole local day;
    // otherwise only a file of exactly that second could match.
    EXPECT_EQ(criteria.dateFrom, StartOfLocalDay(day));
    EXPECT_EQ(criteria.dateTo, EndOfLocalDay(day));
    EXPECT_EQ(criteria.scope, (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(criteria.searchIn, SEARCH_IN_ALL & ~SEARCH_IN_TRACKS);

    options.scope = 0;
    options.sizeFilter = false;
    // Normalise clears the maximum's box because the size filter it belongs to is off.
    options.Normalise();
    EXPECT_FALSE(options.maximumOn);
    // The same criteria block is filled again: scope 0 has to empty the {1, 2} of the first call,
    // while the limits 1 and 2 are ignored and the earlier maximum of 20 stays.
    ApplyFindOptions(options, "x", day, day, 1, 2, {1, 2}, &criteria);
    EXPECT_TRUE(criteria.scope.empty());
    EXPECT_EQ(criteria.maximumKb, 20u); // limits are kept while the filter is off
}

TEST(SearchResultText, RowsAndTargetsOfFixtureHits)
{
    auto folder = TempFolder("orbica-result-rows-");
    const std::string path = (folder / "fixture.cds").string();
    ASSERT_TRUE(search_test::BuildFixtureLibrary(path));
    SearchCriteria criteria;
    criteria.text = "*notes";
    std::vector<SearchHit> hits = search_test::RunSearch(path, criteria);
    criteria.text = "*rock";
    for (const SearchHit& hit : search_test::RunSearch(path, criteria))
        hits.push_back(hit);
    criteria.text = "*readme";
    // The rows below are addressed by position: 0 is the archive member, 1 and 2 are the two
    // "rock" hits, 3 is the plain file. With no hit, at() throws instead of reading past the end.
    hits.push_back(search_test::RunSearch(path, criteria).at(0));
    ASSERT_EQ(hits.size(), 4u);

    orbica::library::CLibraryFile library;
    bool readOnly = false, created = false;
    ASSERT_FALSE(library.OpenLibrary(path, &readOnly, &created));
    std::vector<SearchResultRow> rows = BuildSearchResultRows(library.GetCatalogDoc(), hits, "Library");
    EXPECT_EQ(rows[0].place, "Music->Rock/Disc 1 <docs/archive.zip>");
    EXPECT_EQ(rows[0].field, "Name");
    EXPECT_EQ(rows[0].text, "inner/notes.txt");
    EXPECT_EQ(rows[1].place, "Music");          // a category hit shows its path alone
    EXPECT_EQ(rows[1].field, "Comment");
    EXPECT_EQ(rows[3].place, "Music->Rock/Disc 1");
    // The field names come from the interface language's tables where they
    // name the field; a short table keeps the built-in name.
    const std::vector<std::string> general = {"Bibliothèque", "Catégorie", "Nom", "Créé", "Entrée", "Commentaire"};
    // The expected names fit tables indexed by field number: the archive hit has field 5, "Nom"
    // here, the category comment has field 5 of the general table, and the file name has field 2,
    // which the one-element table does not reach.
    const std::vector<std::string> archiveNames = {"Archive", "Chemin", "Commentaire d'archive", "Dossier",
                                                   "Fichier", "Nom"};
    const std::vector<std::string> shortTable = {"Dossier"};
    rows = BuildSearchResultRows(library.GetCatalogDoc(), hits, "Bibliothèque",
                                 SearchFieldNames{&general, &shortTable, &archiveNames});
    EXPECT_EQ(rows[0].field, "Nom");
    EXPECT_EQ(rows[1].field, "Commentaire");
    EXPECT_EQ(rows[3].field, "Name");

    HitTarget archive = GetHitTarget(hits[0], true);
    EXPECT_EQ(archive.listPair, (std::pair<std::string, std::string>{"/docs", "archive.zip"}));
    EXPECT_EQ(archive.archivePair, (std::pair<std::string, std::string>{"/inner", "notes.txt"}));
    HitTarget file = GetHitTarget(hits[3], true);
    // A file at the top of the disc has an empty folder, not "/", whereas deeper folders start
    // with a slash, as "/docs" does above.
    EXPECT_EQ(file.listPair, (std::pair<std::string, std::string>{"", "readme.txt"}));
    EXPECT_EQ(file.archivePair, (std::pair<std::string, std::string>{"", ""}));

    SearchHit onDisc;
    onDisc.categoryPath = {2};
    onDisc.entryNumber = 1;
    onDisc.text = "/sub/file.txt";
    std::string location;
    // The entry's location and the hit's path are joined with a single slash, although the path
    // brings its own; the location alone comes back through the last argument.
    EXPECT_EQ(GetHitDiskPath(library.GetCatalogDoc(), onDisc, &location), "/media/films/sub/file.txt");
    EXPECT_EQ(location, "/media/films");
    std::filesystem::remove_all(folder);
}

} // namespace
