#include "LibraryFixture.h"

#include "catalogue/library/CatalogueDepth.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/MemoryFileIo.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace orbica::library::test {
namespace {

using LibraryFileTest = LibraryFixture;

// A compound file whose "categories" holds exactly bytes (or no such stream),
// beside one other stream unless bare.
void MakeRawLibrary(const std::string& path, const std::string* categories, bool bare = false)
{
    Error error;
    std::unique_ptr<storage::CompoundFile> file = storage::CompoundFile::Create(path, &error);
    ASSERT_TRUE(file) << error.describe();
    storage::Storage root = file->root();
    if (categories) {
        std::unique_ptr<storage::StorageStream> stream = root.createStream("categories", &error);
        ASSERT_TRUE(stream) << error.describe();
        ASSERT_FALSE(stream->write(*categories));
    }
    if (!bare) {
        std::unique_ptr<storage::StorageStream> other = root.createStream("col1-1.xml", &error);
        ASSERT_TRUE(other);
        ASSERT_FALSE(other->write(std::string("<a1 xmlns=\"urn:CDs\"/>")));
    }
    ASSERT_FALSE(file->commit());
}

TEST_F(LibraryFileTest, EmptyCatalogueOrEmptyFileOpensAsEmptyLibrary)
{
    const std::string empty;
    for (bool bare : {false, true}) {
        std::string path = TempPath(bare ? "bare.cds" : "empty.cds");
        MakeRawLibrary(path, bare ? nullptr : &empty, bare);
        bool readOnly = true;
        bool created = false;
        ASSERT_FALSE(m_library.OpenLibrary(path, &readOnly, &created));
        EXPECT_TRUE(created);
        EXPECT_FALSE(readOnly);
        pugi::xml_node root = m_library.GetCatalogDoc().GetRoot();
        EXPECT_STREQ(root.name(), "a");
        EXPECT_FALSE(root.first_child());

        // Saved, the catalogue is there and the file is an ordinary library.
        ASSERT_FALSE(m_library.Save());
        m_library.Close();
        ASSERT_FALSE(m_library.OpenLibrary(path, &readOnly, &created));
        EXPECT_FALSE(created);
        m_library.Close();
    }
}

TEST_F(LibraryFileTest, CompoundFileOfAnotherProgramIsRefusedAndLeftAlone)
{
    // A Word or Excel file: streams, but no "categories".
    BuildFixture(TempPath("current.cds"));
    std::string path = TempPath("report.doc");
    MakeRawLibrary(path, nullptr);
    std::string bytesBefore = ReadFileBytes(path);
    bool readOnly = false;
    bool created = false;
    Error error = m_library.OpenLibrary(path, &readOnly, &created);
    EXPECT_EQ(error.code, ErrorCode::NotThisFormat);
    EXPECT_NE(error.message.find("not a library"), std::string::npos) << error.message;
    EXPECT_EQ(ReadFileBytes(path), bytesBefore);
    EXPECT_EQ(m_library.GetPath(), TempPath("current.cds"));
    EXPECT_FALSE(m_library.Save());
}

TEST_F(LibraryFileTest, NewLibraryKeepsItsCategoriesAcrossReopen)
{
    BuildFixture(TempPath("fixture.cds"));
    std::string before = CatalogueXml();
    SaveAndReopen();
    EXPECT_EQ(CatalogueXml(), before);
    std::string name;
    CCatalogXmlDoc::GetChildText(FindCategory(m_library.GetCatalogDoc(), {1, 2}), &name, 2, nullptr);
    EXPECT_EQ(name, "Jazz");
}

// A catalogue of categories nested depth deep ("b" in "b"), each with a name;
// inner, when given, is put inside the deepest one.
std::string NestedCatalogue(int depth, const std::string& inner = {})
{
    std::string xml = "<a>";
    for (int level = 0; level < depth; ++level)
        xml += "<b g=\"1\"><c>L</c>";
    xml += inner;
    for (int level = 0; level < depth; ++level)
        xml += "</b>";
    return xml + "</a>";
}

TEST_F(LibraryFileTest, DamagedCatalogueIsRefusedAndTheFileIsLeftAlone)
{
    // The open library stays open and savable through every refused open.
    BuildFixture(TempPath("current.cds"));
    CategoryPath extra;
    std::string nestedEntry = "<e g=\"1\"><h>x</h>";
    for (int level = 0; level < 100000; ++level)
        nestedEntry += "<a1>";
    for (int level = 0; level < 100000; ++level)
        nestedEntry += "</a1>";
    nestedEntry += "</e>";
    const struct {
        const char* name;
        std::string categories;
    } cases[] = {
        {"cut short", "<?xml version=\"1.0\"?><a><b g=\"1\"><c>Music</c>"},
        {"not XML", std::string("\x01\x02garbage\xff", 11)},
        {"tags crossed", "<a><b g=\"1\"><c>Music</b></c></a>"},
        // Nesting that would overflow the stack of every walk of the catalogue.
        {"100000 categories", NestedCatalogue(100000)},
        {"one level too many", NestedCatalogue(MAX_CATEGORY_DEPTH + 1)},
        {"elements nested in an entry", NestedCatalogue(1, nestedEntry)},
        {"not a catalogue", "<Settings><x/></Settings>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = TempPath("damaged.cds");
        MakeRawLibrary(path, &c.categories);
        std::string bytesBefore = ReadFileBytes(path);

        bool readOnly = false;
        bool created = false;
        Error error = m_library.OpenLibrary(path, &readOnly, &created);
        EXPECT_EQ(error.code, ErrorCode::Corrupt);
        EXPECT_NE(error.message.find("categories"), std::string::npos) << error.message;
        EXPECT_EQ(ReadFileBytes(path), bytesBefore);

        EXPECT_EQ(m_library.GetPath(), TempPath("current.cds"));
        extra.clear();
        ASSERT_EQ(AddCategory(m_library.GetCatalogDoc(), std::string("After ") + c.name, "", &extra), 1);
        ASSERT_FALSE(m_library.Save());
    }
    SaveAndReopen();
    pugi::xml_node found;
    EXPECT_TRUE(FindChildByName(m_library.GetCatalogDoc().GetRoot(), "After not a catalogue", true, &found));
}

TEST_F(LibraryFileTest, NoChangeNestsCategoriesPastTheLimit)
{
    // The deepest catalogue that opens cannot be made deeper, by adding or
    // by moving, so every library saved can be opened again.
    m_path = TempPath("deepest.cds");
    const std::string deepest = NestedCatalogue(MAX_CATEGORY_DEPTH);
    MakeRawLibrary(m_path, &deepest);
    bool readOnly = false;
    bool created = false;
    ASSERT_FALSE(m_library.OpenLibrary(m_path, &readOnly, &created));
    CCatalogXmlDoc& doc = m_library.GetCatalogDoc();
    CategoryPath bottom(MAX_CATEGORY_DEPTH, 1);
    CategoryPath added = bottom;
    Error error;
    EXPECT_EQ(AddCategory(doc, "Deeper", "", &added, &error), 0);
    EXPECT_EQ(error.code, ErrorCode::InvalidArgument);
    EXPECT_EQ(added, bottom);

    CategoryPath top;
    ASSERT_EQ(AddCategory(doc, "Two", "", &top), 1);
    CategoryPath inner = top;
    ASSERT_EQ(AddCategory(doc, "Levels", "", &inner), 1);
    storage::Storage root = m_library.GetStorage();
    CategoryPath nearBottom(MAX_CATEGORY_DEPTH - 1, 1);
    EXPECT_FALSE(MoveCategory(doc, top, nearBottom, root, &error));
    EXPECT_EQ(error.code, ErrorCode::InvalidArgument);
    CategoryPath fits(MAX_CATEGORY_DEPTH - 2, 1);
    EXPECT_TRUE(MoveCategory(doc, top, fits, root, &error)) << error.describe();
    EXPECT_EQ(MeasureCatalogueDepth(doc.GetRoot()).categories, MAX_CATEGORY_DEPTH);
    SaveAndReopen();
}

TEST_F(LibraryFileTest, FileThatCannotBeOpenedKeepsTheCurrentLibrary)
{
    BuildFixture(TempPath("current.cds"));
    std::string xml = CatalogueXml();
    bool readOnly = false;
    bool created = false;
    EXPECT_TRUE(m_library.OpenLibrary(TempPath("does-not-exist.cds"), &readOnly, &created));
    std::string plain = TempPath("plain.cds");
    FILE* file = std::fopen(plain.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a compound file, just text that is long enough to have a header's size ...", file);
    std::fclose(file);
    EXPECT_TRUE(m_library.OpenLibrary(plain, &readOnly, &created));
    EXPECT_EQ(CatalogueXml(), xml);
    EXPECT_FALSE(m_library.Save());
}

// The catalogue as the bytes of a library file hold it after a crash; "" when
// the file or its catalogue cannot be read at all.
std::string CatalogueAfterCrash(const std::string& bytes)
{
    auto io = std::make_unique<storage::MemoryFileIo>(std::make_shared<std::string>(bytes), false);
    std::unique_ptr<storage::CompoundFile> file = storage::CompoundFile::OpenOn(std::move(io), storage::OpenMode::ReadOnly);
    if (!file)
        return {};
    CLibraryFile library;
    bool created = false;
    if (library.OpenLibraryFile(std::move(file), "crashed.cds", &created) || created)
        return {};
    std::string xml;
    if (library.GetCatalogDoc().SaveXml(xml))
        return {};
    return xml;
}

TEST_F(LibraryFileTest, SaveInterruptedAtAnyWriteLeavesOldOrNewCatalogue)
{
    for (bool tear : {false, true}) {
        for (int64_t writes = 0;; ++writes) {
            SCOPED_TRACE("failing write " + std::to_string(writes) + (tear ? ", torn" : ""));
            auto bytes = std::make_shared<std::string>();
            auto io = std::make_unique<storage::MemoryFileIo>(bytes);
            storage::MemoryFileIo* injector = io.get();
            CLibraryFile library;
            ASSERT_FALSE(library.OpenLibraryFile(storage::CompoundFile::CreateOn(std::move(io)), "memory.cds", nullptr));
            CategoryPath path;
            AddCategory(library.GetCatalogDoc(), "Old", "", &path);
            ASSERT_FALSE(library.Save());
            std::string oldXml;
            ASSERT_FALSE(library.GetCatalogDoc().SaveXml(oldXml));

            // A larger catalogue, so that the save spans many sectors.
            for (int i = 0; i < 300; ++i) {
                path.clear();
                AddCategory(library.GetCatalogDoc(), "New category " + std::to_string(i), "", &path);
            }
            std::string newXml;
            ASSERT_FALSE(library.GetCatalogDoc().SaveXml(newXml));
            injector->failAfterWrites(writes, tear);
            bool saved = !library.Save();

            std::string after = CatalogueAfterCrash(*bytes);
            if (saved) {
                EXPECT_EQ(after, newXml);
                break;
            }
            EXPECT_TRUE(after == oldXml || after == newXml) << "catalogue after the crash: " << after.substr(0, 200);
            ASSERT_LT(writes, 10000);
        }
    }
}

TEST_F(LibraryFileTest, ReadOnlyFileOpensReadOnlyAndRefusesSaving)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    BuildFixture(TempPath("locked.cds"));
    m_library.Close();
    ASSERT_EQ(::chmod(m_path.c_str(), 0444), 0);
    bool readOnly = false;
    bool created = true;
    ASSERT_FALSE(m_library.OpenLibrary(m_path, &readOnly, &created));
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(m_library.Save().code, ErrorCode::AccessDenied);
}

} // namespace
} // namespace orbica::library::test

namespace orbica::library {
namespace {

TEST(CatalogueDepthTest, DepthsOfElementsAndCategoriesAcrossBranches)
{
    struct Case { const char* xml; int elements; int categories; };
    const Case cases[] = {
        {"<a><b><c>x</c><b><e><c>y</c></e></b></b><b/></a>", 4, 2},
        {"<a><x><y><z/></y></x><b><b/></b></a>", 3, 2},
        // A branch left behind does not count for its neighbours.
        {"<a><b><b><b/></b></b><e><b/></e></a>", 3, 3},
        {"<a><e><c>t</c></e><b><c>u</c></b></a>", 2, 1},
    };
    for (const Case& c : cases) {
        CCatalogXmlDoc doc;
        ASSERT_FALSE(doc.LoadXml(c.xml));
        const CatalogueDepth depth = MeasureCatalogueDepth(doc.GetRoot());
        EXPECT_EQ(depth.elements, c.elements) << c.xml;
        EXPECT_EQ(depth.categories, c.categories) << c.xml;
    }
    CCatalogXmlDoc doc;
    ASSERT_FALSE(doc.LoadXml("<a><b><b><c>x</c></b><b><b/></b></b></a>"));
    EXPECT_EQ(CategoryHeight(doc.GetRoot().first_child()), 3);
}

} // namespace
} // namespace orbica::library
