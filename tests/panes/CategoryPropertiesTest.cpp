// A category's name and description are written as one, on a real library.
#include "panes/library/CategoryProperties.h"

#include "tests/panes/BrowseFixture.h"

#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orbica;
using namespace orbica::panes;

namespace {

// Writes category names and descriptions into a library made by the shared browse fixture and
// checks what the catalogue holds afterwards. Accepted edits are read back through
// ReadCategoryProperties, while refused or empty edits are checked by comparing the whole
// catalogue as text. The paths in the tests, such as {3} and {2, 2}, rely on the categories the
// fixture creates.
class CategoryPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("category-properties-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        ASSERT_EQ(browsefixture::MakeBrowseLibrary((m_dir / "lib.cds").string(), &m_library), "");
    }
    void TearDown() override
    {
        // Closing comes first, so the library file is not open when its folder is deleted.
        m_library.Close();
        std::filesystem::remove_all(m_dir);
    }
    CCatalogXmlDoc& doc() { return m_library.GetCatalogDoc(); }
    CategoryProperties Read(const library::CategoryPath& path)
    {
        CategoryProperties out;
        // EXPECT is needed here because the ASSERT macros work only in functions returning void.
        EXPECT_TRUE(ReadCategoryProperties(doc(), path, &out));
        return out;
    }
    std::string Catalogue()
    {
        // Serialising everything makes a stray change show up even outside the category being
        // edited.
        std::string text;
        EXPECT_FALSE(doc().SaveXml(text));
        return text;
    }

    std::filesystem::path m_dir;
    library::CLibraryFile m_library;
};

TEST_F(CategoryPropertiesTest, NameAndDescriptionChangeTogether)
{
    bool changed = false;
    // The angle brackets and ampersand are markup in XML, so this also checks that they come back
    // as plain text.
    ASSERT_FALSE(WriteCategoryProperties(doc(), {3}, {"Archive <old>", "Boxes & crates"}, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(Read({3}), (CategoryProperties{"Archive <old>", "Boxes & crates"}));
    // Only the description, then none: "f" goes away again.
    ASSERT_FALSE(WriteCategoryProperties(doc(), {3}, {"Archive <old>", "Shelf 2"}, &changed));
    EXPECT_EQ(Read({3}).description, "Shelf 2");
    ASSERT_FALSE(WriteCategoryProperties(doc(), {3}, {"Archive <old>", ""}, &changed));
    EXPECT_TRUE(changed);
    // Looks for the element itself, as one left behind without text could read back just like a
    // missing one.
    EXPECT_FALSE(CCatalogXmlDoc::GetChild(library::FindCategory(doc(), {3}), library::INDEX_COMMENT, nullptr));
    // A nested category, and the entries of the category keep their place.
    ASSERT_FALSE(WriteCategoryProperties(doc(), {2, 2}, {"Deeper", "x"}, &changed));
    EXPECT_EQ(Read({2, 2}).name, "Deeper");
    // Entry 1 of category 2 must still be found after the category nested beside it was rewritten.
    EXPECT_TRUE(library::FindDisc(doc(), {2}, 1));
}

TEST_F(CategoryPropertiesTest, RefusedOrUnchangedEditsLeaveTheCatalogueAsItWas)
{
    const CategoryProperties before = Read({1});
    // Taken once before the loop, so a change let through by one case also fails the cases after
    // it.
    const std::string catalogue = Catalogue();
    struct Case {
        library::CategoryPath path;
        CategoryProperties properties;
        ErrorCode code;
    };
    const Case cases[] = {
        {{1}, {"", "a description"}, ErrorCode::InvalidArgument}, // a category needs a name
        {{9}, {"Nine", ""}, ErrorCode::NotFound},
        {{1, 1}, {"An entry", ""}, ErrorCode::NotFound},           // an entry is no category
        {{}, {"The root", ""}, ErrorCode::NotFound},
        {{1}, before, ErrorCode::Ok},                              // nothing to change
    };
    for (const Case& c : cases) {
        // Starts as true, so the call has to set it to false itself, on errors as well as when
        // there is nothing to change.
        bool changed = true;
        Error error = WriteCategoryProperties(doc(), c.path, c.properties, &changed);
        EXPECT_EQ(error.code, c.code) << c.properties.name;
        EXPECT_FALSE(changed) << c.properties.name;
        EXPECT_EQ(Catalogue(), catalogue) << c.properties.name;
    }
}

} // namespace
