#include "LibraryFixture.h"

#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryTotals.h"
#include "catalogue/library/NodeLookup.h"

#include <functional>
#include <set>

namespace orbica::library::test {
namespace {

class CategoryOperationsTest : public LibraryFixture {
protected:
    CCatalogXmlDoc& Doc() { return m_library.GetCatalogDoc(); }

    // Every entry of the catalogue has exactly its streams, and no stream is
    // left over that belongs to no entry.
    void ExpectStreamsMatchEntries()
    {
        std::vector<pugi::xml_node> entries;
        SelectDiscs(Doc().GetRoot(), &entries, false);
        std::set<std::string> expected;
        for (const pugi::xml_node& entry : entries) {
            CategoryPath path;
            GetNodePath(Doc(), entry.parent(), &path);
            uint16_t n = 0;
            CCatalogXmlDoc::GetAttributeU16(entry, "g", &n);
            expected.insert({ContentStreamName(path, n), GetImageStreamName(path, n), GetThumbnailStreamName(path, n),
                             GetArchiveStreamName(path, n)});
            for (int k = 1; k <= GetDiscPartCount(entry); ++k)
                expected.insert(GetContentPartStreamName(path, n, static_cast<uint32_t>(k)));
        }
        std::set<std::string> actual;
        for (const auto& [name, bytes] : EntryStreams())
            actual.insert(name);
        EXPECT_EQ(actual, expected);
    }

    std::string StreamBytes(const std::string& name)
    {
        auto streams = EntryStreams();
        auto found = streams.find(name);
        return found == streams.end() ? std::string("<missing>") : found->second;
    }

    std::string NameOf(const CategoryPath& path, uint16_t n = 0)
    {
        std::string name;
        pugi::xml_node node = n ? FindDisc(Doc(), path, n) : FindCategory(Doc(), path);
        CCatalogXmlDoc::GetChildText(node, &name, n ? INDEX_LABEL : INDEX_NAME, nullptr);
        return name;
    }
};

TEST_F(CategoryOperationsTest, MovesAndDeletesKeepStreamsWithTheirEntriesAcrossReopen)
{
    BuildFixture(TempPath("library.cds"));
    storage::Storage root = m_library.GetStorage();
    ExpectStreamsMatchEntries();

    // Jazz (1/2) into Films (2): it becomes 2/1 and its entry's streams,
    // content parts included, are renamed from 1-2-1 to 2-1-1.
    CategoryPath moved;
    Error error;
    ASSERT_TRUE(MoveCategory(Doc(), {1, 2}, {2}, root, &error, &moved)) << error.describe();
    EXPECT_EQ(moved, CategoryPath({2, 1}));
    EXPECT_EQ(NameOf({2, 1}, 1), "Kind of Blue");
    for (const char* kind : {"col2-1-1.xml", "col2-1-1-1", "col2-1-1-2", "img2-1-1", "thu2-1-1", "arc2-1-1"}) {
        std::string old = std::string(kind).replace(3, 3, "1-2");
        EXPECT_EQ(StreamBytes(kind), "made as " + old);
    }

    // The loose root entry into Music, whose largest number is now 1.
    uint16_t number = 0;
    ASSERT_TRUE(MoveDisc(Doc(), 3, {}, {1}, root, &error, &number)) << error.describe();
    EXPECT_EQ(number, 2);
    EXPECT_EQ(StreamBytes("col1-2.xml"), "made as col-3.xml");
    EXPECT_EQ(StreamBytes("img1-2"), "made as img-3");

    SaveAndReopen();
    ExpectStreamsMatchEntries();
    EXPECT_EQ(NameOf({1}, 2), "Loose disc");
    EXPECT_EQ(StreamBytes("col2-1-1-2"), "made as col1-2-1-2");

    root = m_library.GetStorage();
    ASSERT_TRUE(DeleteCategory(Doc(), {2}, root, &error)) << error.describe();
    ASSERT_TRUE(DeleteDisc(Doc(), {1}, 1, root, &error)) << error.describe();
    SaveAndReopen();
    ExpectStreamsMatchEntries();
    EXPECT_EQ(EntryStreams().size(), 4u); // only the entry now at 1:2
    EXPECT_FALSE(FindCategory(Doc(), {2}));
}

TEST_F(CategoryOperationsTest, EntryMovedIntoCategoryWithGapsTakesTheNextNumber)
{
    ASSERT_FALSE(m_library.CreateLibrary(m_path = TempPath("gaps.cds")));
    storage::Storage root = m_library.GetStorage();
    CategoryPath path;
    for (const char* name : {"One", "Two", "Three", "Four"}) {
        path.clear();
        ASSERT_NE(AddCategory(Doc(), name, "", &path), 0);
    }
    ASSERT_EQ(path, CategoryPath({4}));
    ASSERT_TRUE(DeleteCategory(Doc(), {2}, root));
    ASSERT_TRUE(DeleteCategory(Doc(), {3}, root));
    for (int i = 0; i < 3; ++i)
        AddEntryWithStreams({4}, "filler", "2", 0);
    ASSERT_TRUE(DeleteDisc(Doc(), {4}, 2, root));
    AddEntryWithStreams({1}, "first", "2", 0);
    ASSERT_EQ(AddEntryWithStreams({1}, "second", "1", 2), 2);

    uint16_t number = 0;
    ASSERT_TRUE(MoveDisc(Doc(), 2, {1}, {4}, root, nullptr, &number));
    EXPECT_EQ(number, 4);
    for (const char* name : {"col4-4.xml", "col4-4-1", "col4-4-2", "img4-4", "thu4-4", "arc4-4"})
        EXPECT_EQ(StreamBytes(name), "made as " + std::string(name).replace(3, 3, "1-2")) << name;
    ExpectStreamsMatchEntries();

    // Within its own category an entry takes a new, higher number and goes last.
    ASSERT_TRUE(MoveDisc(Doc(), 1, {4}, {4}, root, nullptr, &number));
    EXPECT_EQ(number, 5);
    EXPECT_EQ(Doc().GetRoot().child("b").next_sibling("b").last_child().attribute("g").as_int(), 5);
    ExpectStreamsMatchEntries();
}

TEST_F(CategoryOperationsTest, NumberingAndNamesOfNewCategories)
{
    ASSERT_FALSE(m_library.CreateLibrary(m_path = TempPath("numbers.cds")));
    storage::Storage root = m_library.GetStorage();
    CategoryPath path;
    ASSERT_EQ(AddCategory(Doc(), "Music", "", &path), 1);
    AddDisc(Doc(), {}, "entry 2");

    // Same name in other letters: the existing category, nothing new.
    path.clear();
    EXPECT_EQ(AddCategory(Doc(), "MUSIC", "ignored", &path), 1);
    EXPECT_EQ(path, CategoryPath({1}));
    std::vector<pugi::xml_node> categories;
    EXPECT_EQ(SelectCategories(Doc(), &categories, true), 1);

    // Entries and categories share one range; a deleted last number comes back.
    path.clear();
    EXPECT_EQ(AddCategory(Doc(), "Films", "", &path), 1);
    EXPECT_EQ(path, CategoryPath({3}));
    ASSERT_TRUE(DeleteCategory(Doc(), {3}, root));
    path.clear();
    AddCategory(Doc(), "Books", "", &path);
    EXPECT_EQ(path, CategoryPath({3}));

    // Children 1 and 2 (entries) and 5 (a category): the next is 6.
    CCatalogXmlDoc::SetAttribute(FindCategory(Doc(), {3}), "g", int64_t(5));
    AddDisc(Doc(), {}, "entry 6 would be next");
    EXPECT_TRUE(FindDisc(Doc(), {}, 6));

    // A name with markup and quotes is kept as it is.
    path = {1};
    ASSERT_EQ(AddCategory(Doc(), "Rock & \"Roll\" <live>", "", &path), 1);
    SaveAndReopen();
    EXPECT_EQ(NameOf(path), "Rock & \"Roll\" <live>");
}

TEST_F(CategoryOperationsTest, RefusedChangesLeaveCatalogueAndStreamsAsTheyWere)
{
    BuildFixture(TempPath("library.cds"));
    storage::Storage root = m_library.GetStorage();

    // A category whose last child carries the largest number there is.
    CategoryPath full;
    ASSERT_EQ(AddCategory(Doc(), "Full", "", &full), 1);
    uint16_t last = AddDisc(Doc(), full, "number 65535");
    CCatalogXmlDoc::SetAttribute(FindDisc(Doc(), full, last), "g", int64_t(65535));
    // Categories nested with large numbers: the stream names of an entry
    // there would not fit into 31 characters ("col65001-65002-65003-65004-1.xml").
    CategoryPath deep;
    for (int level = 0; level < 4; ++level) {
        ASSERT_EQ(AddCategory(Doc(), "Deep", "", &deep), 1);
        CCatalogXmlDoc::SetAttribute(FindCategory(Doc(), deep), "g", int64_t(65001 + level));
        deep.back() = static_cast<uint16_t>(65001 + level);
    }

    const std::string xml = CatalogueXml();
    const auto streams = EntryStreams();
    const struct {
        const char* name;
        ErrorCode code;
        std::function<bool(Error*)> change;
    } cases[] = {
        {"category into itself", ErrorCode::InvalidArgument, [&](Error* e) { return MoveCategory(Doc(), {1}, {1}, root, e); }},
        {"category into its sub-category", ErrorCode::InvalidArgument,
         [&](Error* e) { return MoveCategory(Doc(), {1}, {1, 2}, root, e); }},
        {"category to a missing target", ErrorCode::NotFound, [&](Error* e) { return MoveCategory(Doc(), {2}, {9}, root, e); }},
        {"missing category", ErrorCode::NotFound, [&](Error* e) { return MoveCategory(Doc(), {7}, {}, root, e); }},
        {"the root as a category", ErrorCode::InvalidArgument, [&](Error* e) { return MoveCategory(Doc(), {}, {2}, root, e); }},
        {"missing entry", ErrorCode::NotFound, [&](Error* e) { return MoveDisc(Doc(), 9, {1}, {2}, root, e); }},
        {"entry to a missing target", ErrorCode::NotFound, [&](Error* e) { return MoveDisc(Doc(), 1, {1}, {5, 5}, root, e); }},
        {"delete the whole library", ErrorCode::InvalidArgument, [&](Error* e) { return DeleteCategory(Doc(), {}, root, e); }},
        {"delete a missing category", ErrorCode::NotFound, [&](Error* e) { return DeleteCategory(Doc(), {8}, root, e); }},
        {"delete a missing entry", ErrorCode::NotFound, [&](Error* e) { return DeleteDisc(Doc(), {1}, 5, root, e); }},
        {"category into a full category", ErrorCode::InvalidArgument,
         [&](Error* e) { return MoveCategory(Doc(), {1, 2}, full, root, e); }},
        {"entry into a full category", ErrorCode::InvalidArgument, [&](Error* e) { return MoveDisc(Doc(), 1, {1}, full, root, e); }},
        {"new entry in a full category", ErrorCode::InvalidArgument, [&](Error* e) { return AddDisc(Doc(), full, "x", e) != 0; }},
        {"new category in a full category", ErrorCode::InvalidArgument,
         [&](Error* e) {
             CategoryPath path = full;
             bool added = AddCategory(Doc(), "x", "", &path, e) != 0;
             EXPECT_EQ(path, full);
             return added;
         }},
        {"entry where its names are too long", ErrorCode::InvalidArgument,
         [&](Error* e) { return MoveDisc(Doc(), 1, {1}, deep, root, e); }},
        {"category where its entries' names are too long", ErrorCode::InvalidArgument,
         [&](Error* e) { return MoveCategory(Doc(), {1, 2}, deep, root, e); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        EXPECT_FALSE(c.change(&error));
        EXPECT_EQ(error.code, c.code) << error.describe();
        EXPECT_FALSE(error.message.empty());
        EXPECT_EQ(CatalogueXml(), xml);
        EXPECT_EQ(EntryStreams(), streams);
    }
}

TEST_F(CategoryOperationsTest, AnEntryWithoutANumberMakesItsCategoriesDamagedAndNothingChanges)
{
    // Without its number, an entry of category 1-2 would name "thu1-2" and
    // the like: the streams of entry 2 of category 1. Deleting or moving
    // any category that holds it must act on nobody's streams.
    BuildFixture(TempPath("library.cds"));
    storage::Storage root = m_library.GetStorage();
    const struct {
        const char* name;
        const char* number; // the damaged entry's "g", or null to remove it
    } damages[] = {{"missing", nullptr}, {"zero", "0"}, {"not a number", "x1"}};
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        pugi::xml_node entry = FindDisc(Doc(), {1, 2}, 1);
        if (!entry)
            entry = Doc().GetRoot().child("b").child("b").child("e");
        ASSERT_TRUE(entry);
        if (damage.number)
            CCatalogXmlDoc::SetAttribute(entry, "g", std::string_view(damage.number));
        else
            entry.remove_attribute("g");
        const std::string xml = CatalogueXml();
        const auto streams = EntryStreams();
        const std::function<bool(Error*)> changes[] = {
            [&](Error* e) { return DeleteCategory(Doc(), {1}, root, e); },
            [&](Error* e) { return DeleteCategory(Doc(), {1, 2}, root, e); },
            [&](Error* e) { return MoveCategory(Doc(), {1}, {2}, root, e); },
            [&](Error* e) { return MoveCategory(Doc(), {1, 2}, {}, root, e); },
        };
        for (const auto& change : changes) {
            Error error;
            EXPECT_FALSE(change(&error));
            EXPECT_EQ(error.code, ErrorCode::Corrupt) << error.describe();
            EXPECT_NE(error.message.find("damaged"), std::string::npos) << error.message;
            EXPECT_EQ(CatalogueXml(), xml);
            EXPECT_EQ(EntryStreams(), streams);
        }
    }
    // A category without the damaged entry still moves.
    EXPECT_TRUE(MoveCategory(Doc(), {2}, {1}, root, nullptr));
}

TEST_F(CategoryOperationsTest, RenameReplacesTakenNamesAndSkipsMissingStreams)
{
    BuildFixture(TempPath("library.cds"));
    storage::Storage root = m_library.GetStorage();
    WriteStream("img2-7", "stale picture");
    ASSERT_FALSE(root.destroyElement("thu1-1"));

    ASSERT_TRUE(RenameDiscStreams(Doc(), {1}, 1, {2}, 7, root, false));
    auto streams = EntryStreams();
    EXPECT_EQ(streams["img2-7"], "made as img1-1");
    EXPECT_EQ(streams["col2-7.xml"], "made as col1-1.xml");
    EXPECT_EQ(streams.count("thu2-7"), 0u);
    EXPECT_EQ(streams.count("col1-1.xml"), 0u);

    // keepImage leaves the cover under its old name.
    ASSERT_TRUE(RenameDiscStreams(Doc(), {}, 3, {2}, 8, root, true));
    streams = EntryStreams();
    EXPECT_EQ(streams["img-3"], "made as img-3");
    EXPECT_EQ(streams["col2-8.xml"], "made as col-3.xml");
}

TEST_F(CategoryOperationsTest, CopyToAnotherLibraryTakesThePartsThatExist)
{
    BuildFixture(TempPath("source.cds"));
    storage::Storage source = m_library.GetStorage();
    ASSERT_FALSE(source.destroyElement("col1-2-1-2"));

    CLibraryFile target;
    ASSERT_FALSE(target.CreateLibrary(TempPath("target.cds")));
    storage::Storage targetRoot = target.GetStorage();
    uint16_t sourceNumber = 1;
    uint16_t targetNumber = 0;
    Error error;
    ASSERT_TRUE(CopyDiscStreams(target.GetCatalogDoc(), &sourceNumber, {1, 2}, &targetNumber, {}, 2, source,
                                targetRoot, &error))
        << error.describe();
    EXPECT_EQ(targetNumber, 1);
    std::vector<storage::ElementInfo> elements;
    ASSERT_FALSE(targetRoot.list(elements));
    std::set<std::string> names;
    for (const auto& element : elements)
        names.insert(element.name);
    EXPECT_EQ(names, (std::set<std::string>{"categories", "col-1.xml", "col-1-1", "img-1", "thu-1", "arc-1"}));
}

} // namespace
} // namespace orbica::library::test
