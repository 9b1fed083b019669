// The library tree's rules on a real library file: order, positions, moves
// with their streams, renames, deletes.
#include "panes/library/LibraryTreeLogic.h"

#include "tests/panes/BrowseFixture.h"

#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orbica;
using namespace orbica::panes;

namespace {

class LibraryTreeLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("panes-tree-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        // The fixture returns an error text, and an empty one means the library was made.
        ASSERT_EQ(browsefixture::MakeBrowseLibrary((m_dir / "lib.cds").string(), &m_library), "");
        ASSERT_TRUE(m_logic.Rebuild("lib", &doc()));
        m_storage = m_library.GetStorage();
    }
    void TearDown() override
    {
        m_library.Close();
        std::filesystem::remove_all(m_dir);
    }
    CCatalogXmlDoc& doc() { return m_library.GetCatalogDoc(); }
    // Finds the item afresh by its path and gives null when there is none, so a test that reads
    // through the result must name an existing path. Tests call it again after a rebuild instead
    // of keeping the old pointer.
    LibraryTreeLogic::Node* Item(const library::CategoryPath& path) { return m_logic.FindByItemPath(path); }
    // Asks the storage and not the document, since an entry's element and its streams are kept
    // apart and could get out of step.
    bool HasStream(const std::string& name) { return m_storage.hasElement(name); }

    std::filesystem::path m_dir;
    library::CLibraryFile m_library;
    storage::Storage m_storage;
    LibraryTreeLogic m_logic;
};

TEST_F(LibraryTreeLogicTest, ShowsTheLibraryInItsOrderWithNamesAsStored)
{
    // The root shows the name handed to Rebuild in capitals: "lib" becomes "LIB".
    EXPECT_EQ(m_logic.root()->text, "LIB");
    EXPECT_TRUE(m_logic.root()->bold);
    // Entries and categories below one parent share a single numbering: in category 2 the entry
    // has number 1 and Sub has number 2.
    const std::vector<std::string> expected = {
        "1\tcategory\tMusic",
        "1:1\tentry\tBest of \"Live\"",
        std::string("2\tcategory\t") + browsefixture::FILMS_NAME,
        std::string("2:1\tentry\t") + browsefixture::FOLDER_ENTRY_LABEL,
        "2:2\tcategory\tSub",
        "3\tcategory\tEmpty",
    };
    EXPECT_EQ(m_logic.DescribeItems(), expected);
    EXPECT_EQ(Item({1, 1})->image, 3); // audio CD
    EXPECT_EQ(Item({2, 1})->image, 6); // folder on a fixed disk
    // Without a document the rebuild reports false and drops the items, but a root without
    // children remains, so callers can still use root().
    EXPECT_FALSE(m_logic.Rebuild("lib", nullptr));
    EXPECT_TRUE(m_logic.noLibrary());
    ASSERT_NE(m_logic.root(), nullptr);
    EXPECT_TRUE(m_logic.root()->children.empty());
}

TEST_F(LibraryTreeLogicTest, PositionsFindTheDeepestExistingNode)
{
    // An entry number of 0 asks for the category itself. The text is that of the node where the
    // search must end.
    struct Case { library::CategoryPath path; uint16_t entry; std::string text; };
    const Case cases[] = {
        {{2}, 1, browsefixture::FOLDER_ENTRY_LABEL},
        {{2, 2}, 0, "Sub"},
        {{2, 9}, 0, browsefixture::FILMS_NAME},
        {{2}, 0xFFFF, browsefixture::FILMS_NAME},
        {{7, 1}, 1, "LIB"},
        {{}, 1, "LIB"},
        {{2, 1}, 0, browsefixture::FILMS_NAME}, // an entry is no category on the way
    };
    // For {2, 9} the search reaches category 2, finds no 9 there and stays at 2. For {7, 1} the
    // first step already fails, which leaves the root.
    for (const Case& c : cases)
        EXPECT_EQ(m_logic.FindByPosition(c.path, c.entry)->text, c.text) << c.text;

    CTreePosition entry = LibraryTreeLogic::PositionOf(Item({2, 1}));
    EXPECT_EQ(entry.kind, CTreePosition::KIND_ENTRY);
    EXPECT_EQ(entry.categoryPath(), (library::CategoryPath{2}));
    EXPECT_EQ(entry.entryNumber, 1);
    EXPECT_EQ(LibraryTreeLogic::PositionOf(Item({2, 2})).kind, CTreePosition::KIND_CATEGORY);
    EXPECT_EQ(LibraryTreeLogic::PositionOf(m_logic.root()).kind, CTreePosition::KIND_LIBRARY);
    // For an entry the text names its category and leaves out the entry itself; for a category, as
    // in the next check, it ends with the category's own name.
    EXPECT_EQ(LibraryTreeLogic::SelectionPathText(Item({2, 1}), " -> ", "Library"), browsefixture::FILMS_NAME);
    EXPECT_EQ(LibraryTreeLogic::SelectionPathText(Item({2, 2}), " -> ", "Library"),
              std::string(browsefixture::FILMS_NAME) + " -> Sub");
}

TEST_F(LibraryTreeLogicTest, MovingAnEntryMovesItsStreamsAndClearsTheMarks)
{
    // A stream's name is made from the category path and the entry number, so moving the entry
    // means its streams have to be found under other names afterwards.
    const std::string oldContent = library::ContentStreamName({2}, 1);
    ASSERT_TRUE(HasStream(oldContent));
    ASSERT_TRUE(m_logic.MarkItemForMove(Item({2, 1})));
    // Dropped on an entry of another category: that entry's category takes it.
    auto result = m_logic.MoveMarkedItem(Item({1, 1}), doc(), m_storage, "lib");
    ASSERT_EQ(result.outcome, LibraryTreeLogic::MoveResult::Moved) << result.error.describe();
    EXPECT_EQ(result.targetPath, (library::CategoryPath{1}));
    EXPECT_FALSE(m_logic.HasMarkedItem());
    EXPECT_FALSE(HasStream(oldContent));
    // Category 1 already holds entry 1, so the moved entry becomes number 2 there. Its content,
    // both content parts and its thumbnail must all be found under {1} and 2.
    for (const std::string& name : {library::ContentStreamName({1}, 2), library::GetContentPartStreamName({1}, 2, 1),
                                    library::GetContentPartStreamName({1}, 2, 2), library::GetThumbnailStreamName({1}, 2)})
        EXPECT_TRUE(HasStream(name)) << name;
    // The item is found at its new path without the test calling Rebuild, so the move itself
    // brought the tree up to date.
    ASSERT_NE(Item({1, 2}), nullptr);
    EXPECT_EQ(Item({1, 2})->text, browsefixture::FOLDER_ENTRY_LABEL);
}

TEST_F(LibraryTreeLogicTest, MovesThatChangeNothingKeepTheMarkAndTheLibrary)
{
    // The whole document is kept as text and compared later, so a change anywhere in it is
    // noticed, not just one at the items tried here.
    std::string before;
    doc().SaveXml(before);
    auto unchanged = [&] {
        std::string now;
        doc().SaveXml(now);
        return now == before;
    };
    // The root cannot be cut.
    EXPECT_FALSE(m_logic.MarkItemForMove(m_logic.root()));
    EXPECT_FALSE(m_logic.HasMarkedItem());

    // Onto itself and onto its own parent: nothing, the mark stays.
    ASSERT_TRUE(m_logic.MarkItemForMove(Item({2, 2})));
    EXPECT_EQ(m_logic.MoveMarkedItem(Item({2, 2}), doc(), m_storage, "lib").outcome,
              LibraryTreeLogic::MoveResult::Nothing);
    // The second try starts with no drop target set, whatever the first one left.
    m_logic.SetDropTarget(nullptr);
    EXPECT_EQ(m_logic.MoveMarkedItem(Item({2}), doc(), m_storage, "lib").outcome, LibraryTreeLogic::MoveResult::Nothing);
    EXPECT_TRUE(m_logic.HasMarkedItem());
    EXPECT_TRUE(unchanged());

    // A category into its own sub-category is refused by the library.
    ASSERT_TRUE(m_logic.MarkItemForMove(Item({2})));
    EXPECT_EQ(m_logic.MoveMarkedItem(Item({2, 2}), doc(), m_storage, "lib").outcome,
              LibraryTreeLogic::MoveResult::Failed);
    // A refused move drops the mark, whereas a move that had nothing to do kept it above.
    EXPECT_FALSE(m_logic.HasMarkedItem());
    EXPECT_TRUE(unchanged());
    EXPECT_TRUE(HasStream(library::ContentStreamName({2}, 1)));
}

TEST_F(LibraryTreeLogicTest, MarksSurviveARebuild)
{
    ASSERT_TRUE(m_logic.MarkItemForMove(Item({3})));
    ASSERT_TRUE(m_logic.Rebuild("lib", &doc()));
    // The mark was set before the rebuild, yet it still applies: Music can take the marked
    // category, while the marked category cannot be moved into itself.
    EXPECT_TRUE(m_logic.CanMoveMarkedItemTo(Item({1})));
    EXPECT_FALSE(m_logic.CanMoveMarkedItemTo(Item({3})));
    auto result = m_logic.MoveMarkedItem(Item({1}), doc(), m_storage, "lib");
    ASSERT_EQ(result.outcome, LibraryTreeLogic::MoveResult::Moved);
    // The root's children are sorted by text once the move is done.
    ASSERT_EQ(m_logic.root()->children.size(), 2u);
    // In the library Music, number 1, comes before the films category, number 2. Finding the films
    // first shows that the order is by text and no longer by number.
    EXPECT_EQ(m_logic.root()->children.front()->text, browsefixture::FILMS_NAME);
    // Music already has an entry with number 1, so Empty changes its path from {3} to {1, 2}.
    EXPECT_EQ(m_logic.FindByPosition({1, 2}, 0)->text, "Empty");
}

TEST_F(LibraryTreeLogicTest, RenameWritesFirstAndKeepsBlanks)
{
    LibraryTreeLogic::Node* entry = Item({2, 1});
    EXPECT_EQ(m_logic.Rename(entry, "", doc()), LibraryTreeLogic::RenameResult::Refused);
    EXPECT_EQ(m_logic.Rename(m_logic.root(), "x", doc()), LibraryTreeLogic::RenameResult::Refused);
    EXPECT_EQ(entry->text, browsefixture::FOLDER_ENTRY_LABEL);

    // Outer blanks would reveal trimming, and the quotes, ampersand and angle brackets would
    // reveal missing or doubled XML escaping. The label must come back from the document exactly
    // as given.
    const std::string label = "  \"new\" & <label>  ";
    ASSERT_EQ(m_logic.Rename(entry, label, doc()), LibraryTreeLogic::RenameResult::Renamed);
    EXPECT_EQ(entry->text, label);
    std::string stored;
    CCatalogXmlDoc::GetChildText(library::FindDisc(doc(), {2}, 1), &stored, library::INDEX_LABEL, nullptr);
    EXPECT_EQ(stored, label);

    ASSERT_EQ(m_logic.Rename(Item({2, 2}), "Sub ", doc()), LibraryTreeLogic::RenameResult::Renamed);
    CCatalogXmlDoc::GetChildText(library::FindCategory(doc(), {2, 2}), &stored, library::INDEX_NAME, nullptr);
    EXPECT_EQ(stored, "Sub ");

    // An item the library no longer holds keeps its text.
    library::FindCategory(doc(), {3}).parent().remove_child(library::FindCategory(doc(), {3}));
    EXPECT_EQ(m_logic.Rename(Item({3}), "Gone", doc()), LibraryTreeLogic::RenameResult::NotFound);
    EXPECT_EQ(Item({3})->text, "Empty");
}

TEST_F(LibraryTreeLogicTest, DeleteAsksAndRemovesElementAndStreamsTogether)
{
    std::vector<std::pair<bool, std::string>> asked;
    bool answer = false;
    // Notes each question and returns the current value of answer. Both are captured by reference,
    // so setting answer to true further down changes the reply of this same callback.
    auto confirm = [&](bool category, const std::string& text) {
        asked.emplace_back(category, text);
        return answer;
    };
    // The root cannot be deleted, and it is turned down before the user is asked.
    EXPECT_FALSE(m_logic.DeleteItem(m_logic.root(), doc(), m_storage, confirm).asked);

    auto no = m_logic.DeleteItem(Item({2, 1}), doc(), m_storage, confirm);
    EXPECT_TRUE(no.asked);
    EXPECT_FALSE(no.deleted);
    // After a no, both the element and its content stream must still be there.
    EXPECT_TRUE(library::FindDisc(doc(), {2}, 1));
    EXPECT_TRUE(HasStream(library::ContentStreamName({2}, 1)));

    answer = true;
    auto yes = m_logic.DeleteItem(Item({2, 1}), doc(), m_storage, confirm);
    ASSERT_TRUE(yes.deleted) << yes.error.describe();
    EXPECT_FALSE(library::FindDisc(doc(), {2}, 1));
    for (const std::string& name : {library::ContentStreamName({2}, 1), library::GetContentPartStreamName({2}, 1, 1),
                                    library::GetContentPartStreamName({2}, 1, 2), library::GetThumbnailStreamName({2}, 1)})
        EXPECT_FALSE(HasStream(name)) << name;

    auto category = m_logic.DeleteItem(Item({1}), doc(), m_storage, confirm);
    EXPECT_TRUE(category.deleted);
    EXPECT_FALSE(library::FindCategory(doc(), {1}));
    // The three questions are the refused deletion, the accepted one and the category; the try on
    // the root added none.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], std::make_pair(false, std::string(browsefixture::FOLDER_ENTRY_LABEL)));
    // The flag tells the callback whether a category or an entry is about to go: true for Music,
    // false for the folder entry.
    EXPECT_EQ(asked[2], std::make_pair(true, std::string("Music")));

    // A node the library does not hold is not asked about.
    auto missing = m_logic.DeleteItem(Item({1}), doc(), m_storage, confirm);
    EXPECT_FALSE(missing.asked);
}

TEST_F(LibraryTreeLogicTest, NewCategoryGoesBelowThePositionsCategory)
{
    // The position is that of an entry, which cannot hold a category, so the new one goes into the
    // entry's category, number 2.
    CTreePosition position = LibraryTreeLogic::PositionOf(Item({2, 1}));
    // Starts as the opposite of the expected result, so the check below fails if NewCategory does
    // not write it.
    bool existed = true;
    auto path = LibraryTreeLogic::NewCategory(doc(), position, "New \"one\"", "", nullptr, &existed);
    ASSERT_TRUE(path.has_value());
    // Numbers 1 and 2 in this category belong to the entry and to Sub, so the new category gets 3.
    EXPECT_EQ(*path, (library::CategoryPath{2, 3}));
    EXPECT_FALSE(existed);
    auto again = LibraryTreeLogic::NewCategory(doc(), position, "NEW \"ONE\"", "", nullptr, &existed);
    EXPECT_EQ(again, path); // reused, letter case aside
    EXPECT_TRUE(existed);   // and the library did not change
    // An empty name creates nothing, and the result holds no path.
    EXPECT_FALSE(LibraryTreeLogic::NewCategory(doc(), position, "", "", nullptr).has_value());
}

} // namespace
