// The library tree fills a branch only when it is needed: what a rebuild
// makes, what opening a branch or looking below it fills, and the tree's
// rules reaching into branches never opened.
#include "panes/library/LibraryTreeLogic.h"

#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryTotals.h"
#include "catalogue/library/MemoryLibraryTree.h"
#include "catalogue/library/NodeLookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace orbica;
using namespace orbica::panes;

namespace {

// Reads the children vector as it stands and asks the tree for nothing, so looking at a branch
// here cannot fill it; a pending branch gives an empty list.
std::vector<std::string> Texts(const LibraryTreeLogic::Node* node)
{
    std::vector<std::string> texts;
    for (const auto& child : node->children)
        texts.push_back(child->text);
    return texts;
}

// The lines DescribeItems gives, from a tree loaded whole.
std::vector<std::string> WholeLoadLines(const CCatalogXmlDoc& doc)
{
    // The text given to this root never reaches the lines, because the walk starts with the root's
    // children.
    library::MemoryLibraryTree tree("root");
    EXPECT_FALSE(library::LoadLibraryTree(doc, tree));
    std::vector<std::string> lines;
    // Held in a std::function because the lambda calls itself by name, which a variable declared
    // with auto could not do.
    std::function<void(library::LibraryTreeSink::Item, const std::string&)> walk =
        [&](library::LibraryTreeSink::Item item, const std::string& path) {
            for (library::LibraryTreeSink::Item child : tree.node(item).children) {
                const auto& node = tree.node(child);
                // A child's path is its parent's path, a colon and its own number: below "1",
                // number 2 gives "1:2". At the top the path is empty, so no colon leads.
                const std::string own = (path.empty() ? "" : path + ":") + std::to_string(node.data);
                lines.push_back(own + "\t" + (node.image == LibraryTreeLogic::CATEGORY_IMAGE ? "category" : "entry") +
                                "\t" + node.text);
                // The item's own line is already stored when its children are walked, so parents
                // precede their children. The order counts, since the test compares the two
                // vectors element by element.
                walk(child, own);
            }
        };
    walk(tree.GetRootItem(), "");
    return lines;
}

class LibraryTreeFillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name go into the directory name, so tests running at the
        // same time in separate processes do not share a library file.
        m_dir = std::filesystem::temp_directory_path() /
                ("panes-tree-fill-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        ASSERT_FALSE(m_library.CreateLibrary((m_dir / "lib.cds").string()));
        // Shelf > Boxes > Inner holds the deep entries; Other > Far another
        // branch; an entry and an empty category at the top.
        m_shelf = Category({}, "Shelf");
        // Shelf's items are added as Zed, Boxes, Alpha, Abc, which is neither alphabetical nor
        // branches first. Library order and sorted order therefore give different lists, and the
        // tests can tell them apart.
        Entry(m_shelf, "Zed");
        m_boxes = Category(m_shelf, "Boxes");
        m_inner = Category(m_boxes, "Inner");
        m_deep = Entry(m_inner, "Deep entry");
        m_deeper = Entry(m_inner, "Deeper");
        Entry(m_boxes, "Box entry");
        Category(m_shelf, "Alpha");
        Entry(m_shelf, "Abc");
        m_other = Category({}, "Other");
        m_far = Category(m_other, "Far");
        Entry(m_far, "Far entry");
        Entry({}, "Loose");
        m_empty = Category({}, "Empty");
        m_storage = m_library.GetStorage();
        // The tree is built after the last item is added, so its top level and its counts cover
        // the whole library.
        ASSERT_TRUE(m_logic.Rebuild("lib", &doc()));
    }
    // Closes the library before its directory is removed, so the file is no longer open when it is
    // deleted.
    void TearDown() override
    {
        m_library.Close();
        std::filesystem::remove_all(m_dir);
    }
    CCatalogXmlDoc& doc() { return m_library.GetCatalogDoc(); }
    // The parent comes in by value because AddCategory turns the path it is pointed at into the
    // path of the new category. The caller's own path stays as it was, and the copy is returned as
    // the new category's path.
    library::CategoryPath Category(library::CategoryPath parent, const std::string& name)
    {
        EXPECT_NE(library::AddCategory(doc(), name, "", &parent), 0);
        return parent;
    }
    // Zero stands for a failed add. The check is an EXPECT because the ASSERT macros return
    // without a value and cannot be used in a function that returns one.
    uint16_t Entry(const library::CategoryPath& category, const std::string& label)
    {
        const uint16_t n = library::AddDisc(doc(), category, label);
        EXPECT_NE(n, 0);
        return n;
    }
    // Reads the label from the document rather than from a tree item, so a rename that changed
    // just the item would show up here.
    std::string StoredLabel(const library::CategoryPath& path, uint16_t n)
    {
        std::string label;
        CCatalogXmlDoc::GetChildText(library::FindDisc(doc(), path, n), &label, library::INDEX_LABEL, nullptr);
        return label;
    }
    // Looks through the root's existing children by number and fills nothing, so the pending state
    // can be checked afterwards. The path must not be empty, and the numbers after its first are
    // ignored.
    LibraryTreeLogic::Node* Top(const library::CategoryPath& path)
    {
        for (const auto& child : m_logic.root()->children)
            if (child->data == path.front())
                return child.get();
        return nullptr;
    }

    std::filesystem::path m_dir;
    library::CLibraryFile m_library;
    storage::Storage m_storage;
    LibraryTreeLogic m_logic;
    library::CategoryPath m_shelf, m_boxes, m_inner, m_other, m_far, m_empty;
    uint16_t m_deep = 0, m_deeper = 0;
};

TEST_F(LibraryTreeFillTest, ARebuildMakesTheTopLevelAndShowsWhichItemsHaveChildren)
{
    EXPECT_EQ(Texts(m_logic.root()), (std::vector<std::string>{"Shelf", "Other", "Loose", "Empty"}));
    LibraryTreeLogic::Node* shelf = Top(m_shelf);
    ASSERT_NE(shelf, nullptr);
    EXPECT_TRUE(shelf->children.empty()); // no items below it yet,
    EXPECT_TRUE(shelf->hasChildren());    // and it shows as having some
    EXPECT_TRUE(shelf->childrenPending);
    LibraryTreeLogic::Node* empty = Top(m_empty);
    EXPECT_FALSE(empty->hasChildren());
    EXPECT_FALSE(m_logic.root()->children[2]->hasChildren()); // the loose entry

    // The counts are of the whole library all the same.
    int64_t categories = 0, entries = 0;
    library::CountCategoriesAndDiscs(doc(), &categories, &entries);
    EXPECT_EQ(m_logic.countsOfLastRebuild().categories, categories);
    EXPECT_EQ(m_logic.countsOfLastRebuild().entries, entries);
    // Shelf, Boxes, Inner, Alpha, Other, Far and Empty make seven categories; Zed, Deep entry,
    // Deeper, Box entry, Abc, Far entry and Loose make seven entries. The fixed numbers catch two
    // counts that agree but are both wrong.
    EXPECT_EQ(categories, 7);
    EXPECT_EQ(entries, 7);

    // Described, every branch is filled: the items a whole load makes.
    EXPECT_EQ(m_logic.DescribeItems(), WholeLoadLines(doc()));
    // Describing filled the branch in place: this is the same node that was pending above.
    EXPECT_FALSE(shelf->childrenPending);
}

TEST_F(LibraryTreeFillTest, OpeningFillsInLibraryOrderAndTheOpenersSortPutsBranchesFirst)
{
    LibraryTreeLogic::Node* shelf = Top(m_shelf);
    m_logic.tree().FillChildren(shelf);
    EXPECT_EQ(Texts(shelf), (std::vector<std::string>{"Zed", "Boxes", "Alpha", "Abc"}));
    // Taken as a plain pointer because the sort below moves Boxes from index 1 to index 0. The
    // sort reorders the owning pointers, while the node itself stays where it is.
    LibraryTreeLogic::Node* boxes = shelf->children[1].get();
    EXPECT_TRUE(boxes->children.empty());
    EXPECT_TRUE(boxes->hasChildren());
    EXPECT_FALSE(shelf->children[2]->hasChildren()); // Alpha is empty

    // A branch not filled yet counts as one with children.
    m_logic.SortChildren(shelf);
    // Boxes leads because it has children, though none are made yet. Alpha is a category too, but
    // an empty one, so it is sorted by text among the entries, between Abc and Zed.
    EXPECT_EQ(Texts(shelf), (std::vector<std::string>{"Boxes", "Abc", "Alpha", "Zed"}));
    // Sorted, it still finds its own children in the library.
    m_logic.tree().FillChildren(boxes);
    EXPECT_EQ(Texts(boxes), (std::vector<std::string>{"Inner", "Box entry"}));
    EXPECT_TRUE(boxes->children[0]->childrenPending);
    m_logic.tree().FillChildren(boxes); // once only
    // A second fill that added the items again would leave four here.
    EXPECT_EQ(boxes->children.size(), 2u);
}

TEST_F(LibraryTreeFillTest, OpeningForAViewFillsTheBranchAndItsChildrenALevelAhead)
{
    LibraryTreeLogic::Node* shelf = Top(m_shelf);
    m_logic.FillWithChildren(shelf);
    EXPECT_EQ(Texts(shelf), (std::vector<std::string>{"Zed", "Boxes", "Alpha", "Abc"}));
    const LibraryTreeLogic::Node* boxes = shelf->children[1].get();
    EXPECT_FALSE(boxes->childrenPending);
    EXPECT_EQ(Texts(boxes), (std::vector<std::string>{"Inner", "Box entry"}));
    // Inner lies two levels below Shelf, the branch being opened, so it is made as an item but its
    // own children are not.
    EXPECT_TRUE(boxes->children[0]->childrenPending); // no further
    EXPECT_TRUE(boxes->children[0]->children.empty());
    EXPECT_TRUE(Top(m_other)->childrenPending);

    m_logic.FillWithChildren(m_logic.root()); // the root's own children are there already
    // With the root as the opened branch, the level ahead is the children of its items: Far is
    // made below Other, and Far itself stays pending.
    EXPECT_EQ(Texts(Top(m_other)), (std::vector<std::string>{"Far"}));
    EXPECT_TRUE(Top(m_other)->children[0]->childrenPending);
}

TEST_F(LibraryTreeFillTest, FindingAPositionInANeverOpenedCategoryFillsThePath)
{
    // The category path and the entry number are passed separately. The search has to fill Shelf,
    // Boxes and Inner on its way, since the rebuild made just the top level.
    const LibraryTreeLogic::Node* deep = m_logic.FindByPosition(m_inner, m_deep);
    ASSERT_NE(deep, nullptr);
    EXPECT_TRUE(LibraryTreeLogic::IsEntry(deep));
    EXPECT_EQ(deep->text, "Deep entry");
    EXPECT_EQ(LibraryTreeLogic::ItemPath(deep->parent), m_inner);
    EXPECT_EQ(Texts(deep->parent), (std::vector<std::string>{"Deep entry", "Deeper"}));
    EXPECT_TRUE(Top(m_other)->children.empty()); // the other branch stays unfilled
    EXPECT_TRUE(Top(m_other)->childrenPending);

    // In an item path the entry's number is simply the last element. Far entry is the first item
    // added to Far, so it has number 1.
    ASSERT_NE(m_logic.FindByItemPath({m_far[0], m_far[1], 1}), nullptr);
    EXPECT_EQ(m_logic.FindByItemPath({m_far[0], m_far[1], 1})->text, "Far entry");
    EXPECT_EQ(m_logic.FindByPosition({m_boxes[0], m_boxes[1], 99}, 1)->text, "Boxes"); // the deepest found
    // Unlike FindByPosition, which falls back to the deepest item it reached, an item path must
    // match to its end; with 99 unknown in Inner the result is null.
    EXPECT_EQ(m_logic.FindByItemPath({m_inner[0], m_inner[1], m_inner[2], 99}), nullptr);
}

TEST_F(LibraryTreeFillTest, RenameMoveAndDeleteReachEntriesOfNeverOpenedCategories)
{
    // Rename: the library first, then the item.
    LibraryTreeLogic::Node* deep = m_logic.FindByPosition(m_inner, m_deep);
    ASSERT_EQ(m_logic.Rename(deep, "Renamed", doc()), LibraryTreeLogic::RenameResult::Renamed);
    EXPECT_EQ(StoredLabel(m_inner, m_deep), "Renamed");
    EXPECT_EQ(deep->text, "Renamed");

    // Cut, a rebuild that forgets every branch, then paste into a category
    // never opened: the entry moves there, and the tree shows it there.
    library::CategoryPath deepPath = m_inner;
    deepPath.push_back(m_deep);
    ASSERT_TRUE(m_logic.MarkItemForMove(m_logic.FindByItemPath(deepPath)));
    ASSERT_TRUE(m_logic.Rebuild("lib", &doc()));
    // Shelf is pending again, so the marked item is gone from the tree and the mark has to hold
    // without it.
    EXPECT_TRUE(Top(m_shelf)->childrenPending);
    auto moved = m_logic.MoveMarkedItem(m_logic.FindByItemPath(m_far), doc(), m_storage, "lib");
    ASSERT_EQ(moved.outcome, LibraryTreeLogic::MoveResult::Moved) << moved.error.describe();
    EXPECT_EQ(moved.targetPath, m_far);
    EXPECT_FALSE(library::FindDisc(doc(), m_inner, m_deep));
    pugi::xml_node arrived;
    // Looked up by its label, because the entry is numbered anew in the category that takes it.
    ASSERT_TRUE(library::FindChildByName(library::FindCategory(doc(), m_far), "Renamed", false, &arrived));
    // Far is looked up again after the move instead of keeping a pointer from before it.
    LibraryTreeLogic::Node* far = m_logic.FindByItemPath(m_far);
    m_logic.tree().FillChildren(far); // as the view opens it
    EXPECT_EQ(Texts(far), (std::vector<std::string>{"Far entry", "Renamed"}));

    // Delete, asked with the entry's text.
    ASSERT_TRUE(m_logic.Rebuild("lib", &doc()));
    std::string asked;
    // The callback stands in for the question to the user: it notes the text it was given, and
    // returning true lets the deletion go ahead.
    auto deleted = m_logic.DeleteItem(m_logic.FindByPosition(m_inner, m_deeper), doc(), m_storage,
                                      [&](bool, const std::string& text) {
                                          asked = text;
                                          return true;
                                      });
    EXPECT_TRUE(deleted.deleted) << deleted.error.describe();
    EXPECT_EQ(asked, "Deeper");
    EXPECT_FALSE(library::FindDisc(doc(), m_inner, m_deeper));
    ASSERT_TRUE(m_logic.Rebuild("lib", &doc()));
    // Deep entry was moved out and Deeper deleted, so Inner is now empty and must show no expander
    // after the rebuild.
    EXPECT_FALSE(m_logic.FindByItemPath(m_inner)->hasChildren());
}

} // namespace
