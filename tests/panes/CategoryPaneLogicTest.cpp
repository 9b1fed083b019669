// The category pane's rows, sort orders and deletion, over a small library.
#include "panes/category/CategoryPaneLogic.h"

#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "platform/storage/StorageStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace orbica::panes {
namespace {

// Builds a library in a temporary folder, with one category of seven entries, and runs the pane's
// row logic on it. SetUp writes the entries and gives each a thumbnail stream; the tests then load
// the category at path {1} and check sorting, cell texts, deletion and failed loads. Expected
// results are mostly lists of labels in row order, so they depend on the order and values of the
// table in SetUp. Each test has its own library, so edits to the catalogue do not reach another
// test.
struct EntryData {
    const char* label;
    const char* capacity;
    const char* tracks;
    const char* artist;
    const char* type;
};

class CategoryPaneLogicTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep parallel runs and other tests out of this folder.
        m_folder = std::filesystem::temp_directory_path() /
                   ("orbica-category-pane-" + std::to_string(getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same process id would otherwise still hold its
        // library.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        ASSERT_FALSE(m_library.CreateLibrary((m_folder / "library.cds").string()));
        library::CategoryPath path;
        // The tests name the category as {1}, so the new category must get exactly that number.
        ASSERT_EQ(library::AddCategory(Doc(), "Discs", "", &path), 1);
        const EntryData entries[] = {
            {"10 Live", "700", "12", "beta", "1"},  {"9 Studio", "1024", "3", "Alpha", "2"},
            {"abc", "1023", "3", "alpha", "13"},    {"ABD", "700", "", "", ""},
            {"(bonus)", "5000000", "99", "Zed", "8"}, {"x10", "0", "12", "beta", "1"},
            {"x9", "", "7", "Beta", "2"},
        };
        for (const EntryData& data : entries) {
            const uint16_t n = library::AddDisc(Doc(), path, data.label);
            ASSERT_NE(n, 0);
            pugi::xml_node entry = library::FindDisc(Doc(), path, n);
            // Type goes to child 15 and artist to child 16, the other way round from the order of
            // these calls.
            Doc().SetChildText(entry, 12, data.capacity, nullptr);
            Doc().SetChildText(entry, 13, data.tracks, nullptr);
            Doc().SetChildText(entry, 16, data.artist, nullptr);
            Doc().SetChildText(entry, 15, data.type, nullptr);
            // Every entry has a stream of its own, to see which ones go.
            auto stream = m_library.GetStorage().createStream(library::GetThumbnailStreamName(path, n));
            ASSERT_TRUE(stream);
        }
        ASSERT_FALSE(m_library.Save());
    }
    void TearDown() override
    {
        // The library file is closed before the folder that holds it is deleted.
        m_library.Close();
        std::filesystem::remove_all(m_folder);
    }
    CCatalogXmlDoc& Doc() { return m_library.GetCatalogDoc(); }
    std::vector<std::string> Labels(const CategoryPaneLogic& logic) const
    {
        std::vector<std::string> labels;
        for (const CategoryRow& row : logic.rows())
            labels.push_back(row.label);
        return labels;
    }

    std::filesystem::path m_folder;
    library::CLibraryFile m_library;
};

TEST_F(CategoryPaneLogicTest, EveryColumnSortsStablyBothWays)
{
    CategoryPaneLogic logic;
    ASSERT_FALSE(logic.Load(Doc(), {1}));
    EXPECT_EQ(logic.categoryName(), "Discs");
    using Labels_ = std::vector<std::string>;
    const Labels_ catalogue = {"10 Live", "9 Studio", "abc", "ABD", "(bonus)", "x10", "x9"};
    EXPECT_EQ(Labels(logic), catalogue);
    const struct {
        int column;
        bool ascending;
        Labels_ expected;
    } cases[] = {
        // Numbers by value (9 before 10), others by lower-cased text; a
        // label starting below "0" goes first; "x10" before "x9" as text.
        {CategoryPaneLogic::COLUMN_LABEL, true, {"(bonus)", "9 Studio", "10 Live", "abc", "ABD", "x10", "x9"}},
        {CategoryPaneLogic::COLUMN_LABEL, false, {"x9", "x10", "ABD", "abc", "10 Live", "9 Studio", "(bonus)"}},
        // Media types by code; equal types keep catalogue order both ways.
        {CategoryPaneLogic::COLUMN_MEDIA_TYPE, true, {"10 Live", "x10", "9 Studio", "ABD", "x9", "(bonus)", "abc"}},
        {CategoryPaneLogic::COLUMN_MEDIA_TYPE, false, {"abc", "(bonus)", "9 Studio", "ABD", "x9", "10 Live", "x10"}},
        // Capacity ties go by case-sensitive label ("10 Live" < "ABD").
        {CategoryPaneLogic::COLUMN_CAPACITY, true, {"x10", "x9", "10 Live", "ABD", "abc", "9 Studio", "(bonus)"}},
        {CategoryPaneLogic::COLUMN_TRACKS, true, {"ABD", "9 Studio", "abc", "x9", "10 Live", "x10", "(bonus)"}},
        // Equal artists keep catalogue order, in both directions.
        {CategoryPaneLogic::COLUMN_ARTIST, true, {"ABD", "9 Studio", "abc", "10 Live", "x10", "x9", "(bonus)"}},
        {CategoryPaneLogic::COLUMN_ARTIST, false, {"(bonus)", "10 Live", "x10", "x9", "9 Studio", "abc", "ABD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + (c.ascending ? " up" : " down"));
        // The cases run on one object without a reload, so ties must not inherit the previous
        // order. The tracks case leaves "x9" ahead of "10 Live" and "x10"; the artist case after
        // it must put these three back as "10 Live", "x10", "x9".
        logic.Sort(c.column, c.ascending);
        EXPECT_EQ(Labels(logic), c.expected);
    }
    // A reload keeps the chosen order.
    ASSERT_FALSE(logic.Load(Doc(), {1}));
    // Index 7 is the last case, artist descending, which is the order still in force here. A case
    // added to the end of the table needs a new index.
    EXPECT_EQ(Labels(logic), cases[7].expected);
}

TEST_F(CategoryPaneLogicTest, CellTexts)
{
    EXPECT_EQ(CategoryPaneLogic::CapacityText(1023), "1023 MB");
    EXPECT_EQ(CategoryPaneLogic::CapacityText(1024), "1.00 GB");
    // 5000000 / 1024 is 4882.8125, shown with two decimals; gigabytes are the largest unit, even
    // for thousands of them.
    EXPECT_EQ(CategoryPaneLogic::CapacityText(5000000), "4882.81 GB");
    CategoryPaneLogic logic;
    ASSERT_FALSE(logic.Load(Doc(), {1}));
    // The media type code is the index into this list: code 1 gives "Audio CD", while 13 lies
    // beyond its three names.
    const std::vector<std::string> names = {"Unknown", "Audio CD", "Data CD"};
    EXPECT_EQ(logic.CellText(0, CategoryPaneLogic::COLUMN_MEDIA_TYPE, names), "Audio CD");
    EXPECT_EQ(logic.CellText(2, CategoryPaneLogic::COLUMN_MEDIA_TYPE, names), ""); // code 13 has no name here
    EXPECT_EQ(logic.CellText(3, CategoryPaneLogic::COLUMN_MEDIA_TYPE, names), "Data CD"); // empty "p" is 2
    EXPECT_EQ(logic.CellText(3, CategoryPaneLogic::COLUMN_TRACKS, names), "0");
    // Only seven rows are loaded, so row 99 has to be answered without reading the row list.
    EXPECT_EQ(logic.CellText(99, CategoryPaneLogic::COLUMN_LABEL, names), "");
}

TEST_F(CategoryPaneLogicTest, DeletingFromADescendingListRemovesExactlyTheChosenEntries)
{
    CategoryPaneLogic logic;
    ASSERT_FALSE(logic.Load(Doc(), {1}));
    logic.Sort(CategoryPaneLogic::COLUMN_LABEL, false);
    // The user picks the first and third rows as shown: "x9" and "ABD".
    const std::vector<uint16_t> chosen = {logic.rows()[0].number, logic.rows()[2].number};
    storage::Storage root = m_library.GetStorage();
    // Deletion goes by entry number, not by row position. Positions 0 and 2 taken in catalogue
    // order would remove "10 Live" and "abc" instead.
    ASSERT_FALSE(logic.DeleteEntries(Doc(), root, chosen));
    // The remaining rows are still in descending label order, with no new call to Sort.
    EXPECT_EQ(Labels(logic), (std::vector<std::string>{"x10", "abc", "10 Live", "9 Studio", "(bonus)"}));
    // A deleted entry must lose both its catalogue element and its thumbnail stream.
    for (uint16_t n : chosen) {
        EXPECT_FALSE(library::FindDisc(Doc(), {1}, n));
        EXPECT_FALSE(m_library.GetStorage().hasElement(library::GetThumbnailStreamName({1}, n)));
    }
    // The surviving rows still carry numbers that lead to their own streams.
    for (const CategoryRow& row : logic.rows())
        EXPECT_TRUE(m_library.GetStorage().hasElement(library::GetThumbnailStreamName({1}, row.number)));

    // A number that is gone deletes nothing at all.
    const std::vector<uint16_t> stale = {logic.rows()[0].number, chosen[0]};
    // The list starts with a number that still exists. Deleting one by one would drop that row
    // before meeting the missing number, and the count below would be four.
    EXPECT_EQ(logic.DeleteEntries(Doc(), root, stale).code, ErrorCode::NotFound);
    EXPECT_EQ(logic.rows().size(), 5u);
}

TEST_F(CategoryPaneLogicTest, AFailedLoadLeavesNoRows)
{
    CategoryPaneLogic logic;
    ASSERT_FALSE(logic.Load(Doc(), {1}));
    // Rows from the successful load above must not survive this failure.
    EXPECT_EQ(logic.Load(Doc(), {7}).code, ErrorCode::NotFound);
    EXPECT_TRUE(logic.rows().empty());
    // Loads the rows again, so that the next failure also has something to clear.
    ASSERT_FALSE(logic.Load(Doc(), {1}));
    // One entry without its "g" attribute makes the whole load fail; it is not skipped to show the
    // others.
    library::FindDisc(Doc(), {1}, 2).remove_attribute("g");
    EXPECT_EQ(logic.Load(Doc(), {1}).code, ErrorCode::Corrupt);
    EXPECT_TRUE(logic.rows().empty());
}

} // namespace
} // namespace orbica::panes
