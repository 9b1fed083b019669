// The files pane and the folder tree on a library with continuation parts:
// rows, order, navigation, which part holds a folder, renames and saving.
#include "panes/files/FilesPaneLogic.h"
#include "panes/files/LibraryContentStreams.h"
#include "panes/library/FolderTreeLogic.h"

#include "tests/panes/BrowseFixture.h"

#include "catalogue/library/LibraryStreamNames.h"
#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/StorageStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace orbica;
using namespace orbica::panes;
using Kind = FilesPaneLogic::RowKind;

namespace {

// Gives each test its own library on disk and a files pane wired to it, with nothing listed yet: a
// test calls LoadFolder itself. The pane keeps the address of m_main and uses streams of
// m_library, so both are declared before m_logic and are destroyed after it.
class FilesPaneLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number and the test's name keep runs that go on side by side out of each
        // other's folders.
        m_dir = std::filesystem::temp_directory_path() /
                ("panes-files-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        // The fixture function returns a description of what failed, and an empty text on success.
        ASSERT_EQ(browsefixture::MakeBrowseLibrary((m_dir / "lib.cds").string(), &m_library), "");
        // Names the main stream of entry 1 in category {2}. The continuation parts of the same
        // entry are addressed with a third number, starting at 1.
        m_mainName = library::ContentStreamName({2}, 1);
        ASSERT_FALSE(MakeContentLoader(&m_library)(m_mainName, m_main));
        m_logic.SetStreamAccess(MakeContentLoader(&m_library), MakeContentSaver(&m_library));
        EntryContext entry;
        entry.categoryPath = {2};
        entry.entryNumber = 1;
        entry.label = browsefixture::FOLDER_ENTRY_LABEL;
        // The two trailing slashes are deliberate input: the pane must cut them, so that joining a
        // folder name gives "/media/films/Docs" and not a run of slashes.
        entry.location = "/media/films//";
        entry.mediaType = 13;
        // From here on the entry's parts are known, although no folder has been listed.
        m_logic.ShowContent(&m_main, m_mainName, entry);
    }
    void TearDown() override
    {
        // The library is closed before its folder is deleted, so that no open file is left in it.
        m_library.Close();
        std::filesystem::remove_all(m_dir);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        // Goes by rows as displayed, so the ".." row is included wherever the listing has one.
        for (int row = 0; row < m_logic.RowCount(); ++row)
            names.push_back(m_logic.CellText(row, FilesPaneLogic::COLUMN_NAME));
        return names;
    }

    std::filesystem::path m_dir;
    library::CLibraryFile m_library;
    CCatalogXmlDoc m_main;
    std::string m_mainName;
    FilesPaneLogic m_logic;
};

TEST_F(FilesPaneLogicTest, RootRowsFoldersFirstWithTheirTexts)
{
    EXPECT_EQ(m_logic.entry().location, "/media/films");
    ASSERT_EQ(m_logic.parts().size(), 2u);
    // Parts store their folder with backslashes, while LoadFolder takes paths with forward
    // slashes; the pane has to match the two.
    EXPECT_EQ(m_logic.parts()[1].folderPath, "\\Big\\Deep");
    ASSERT_TRUE(m_logic.LoadFolder(""));
    EXPECT_FALSE(m_logic.hasUpRow());
    // Folders come first, then files, and case does not count: by bytes "Zed.TXT" would stand
    // before "root & file.mp3", because capital letters have the lower codes.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Big", "BigSister", "Docs \"q\" [1]", "pad ", "root & file.mp3",
                                                 "Zed.TXT"}));
    EXPECT_EQ(m_logic.KindOfRow(2), Kind::Folder);
    EXPECT_EQ(m_logic.KindOfRow(3), Kind::File);
    // Six rows are numbered 0 to 5, so row 6 is just past the end and gives None instead of an
    // error.
    EXPECT_EQ(m_logic.KindOfRow(6), Kind::None);
    EXPECT_EQ(m_logic.CellText(5, FilesPaneLogic::COLUMN_TYPE), ".TXT File");
    EXPECT_EQ(m_logic.CellText(5, FilesPaneLogic::COLUMN_USER_NAME), "mine");
    EXPECT_EQ(m_logic.CellText(4, FilesPaneLogic::COLUMN_SIZE), "4 KB");
    EXPECT_EQ(m_logic.CellText(0, FilesPaneLogic::COLUMN_SIZE), "");
    EXPECT_EQ(m_logic.CellText(0, FilesPaneLogic::COLUMN_TYPE), "File folder");
    // A size stored as the low 32 bits of a signed number reads unsigned.
    EXPECT_EQ(m_logic.ItemAtRow(3)->size, 4294967294);
    EXPECT_EQ(m_logic.diskFolderPath(), "/media/films");
    // An empty path always lists again; the same folder is not reloaded.
    EXPECT_TRUE(m_logic.LoadFolder(""));
    ASSERT_TRUE(m_logic.LoadFolder("/Docs \"q\" [1]"));
    // False here means that nothing was listed anew, not that something failed. Callers that need
    // to tell the two apart have to look at the error argument.
    EXPECT_FALSE(m_logic.LoadFolder("/Docs \"q\" [1]"));
}

// A name that ends in a dot has no extension: its type is the plain word.
TEST(FilesPaneTypeText, ANameEndingInADotIsAPlainFile)
{
    CCatalogXmlDoc doc;
    ASSERT_FALSE(doc.LoadXml("<a1 xmlns=\"urn:CDs\" i=\"13\"><b><c>..dots..</c></b><b><c>a.b.txt</c></b></a1>"));
    FilesPaneLogic logic;
    EntryContext entry;
    entry.mediaType = 13;
    logic.ShowContent(&doc, "col1-1.xml", entry);
    // Loading sorts by name, and a dot comes before a letter, so "..dots.." is row 0. The
    // extension starts at the last dot: "a.b.txt" gives ".TXT", whereas nothing follows the last
    // dot of "..dots..".
    ASSERT_TRUE(logic.LoadFolder(""));
    EXPECT_EQ(logic.CellText(0, FilesPaneLogic::COLUMN_TYPE), "File");
    EXPECT_EQ(logic.CellText(1, FilesPaneLogic::COLUMN_TYPE), ".TXT File");
}

TEST_F(FilesPaneLogicTest, EveryColumnSortsStablyAndDescendingKeepsFoldersFirst)
{
    ASSERT_TRUE(m_logic.LoadFolder("/Docs \"q\" [1]"));
    // The ".." row takes no part in sorting and stays on top in both directions, with the folder
    // "inner" below it.
    EXPECT_TRUE(m_logic.hasUpRow());
    struct Case { int column; bool ascending; std::vector<std::string> names; };
    const Case cases[] = {
        {FilesPaneLogic::COLUMN_NAME, true, {"..", "inner", "a.txt", "b.txt"}},
        {FilesPaneLogic::COLUMN_NAME, false, {"..", "inner", "b.txt", "a.txt"}},
        {FilesPaneLogic::COLUMN_SIZE, true, {"..", "inner", "a.txt", "b.txt"}},
        {FilesPaneLogic::COLUMN_MODIFIED, false, {"..", "inner", "a.txt", "b.txt"}},
        {FilesPaneLogic::COLUMN_TYPE, true, {"..", "inner", "b.txt", "a.txt"}},      // equal: document order
        {FilesPaneLogic::COLUMN_USER_NAME, true, {"..", "inner", "b.txt", "a.txt"}},
    };
    // The cases build on each other, since a sort starts from the order the one before left.
    // Sorting by date descending shows a, b, which is b, a read backwards; the equal types of the
    // next case then keep b, a.
    for (const Case& c : cases) {
        m_logic.SortItems(c.column, c.ascending);
        EXPECT_EQ(Names(), c.names) << c.column << " " << c.ascending;
    }
    // Lower-cased comparison, non-ASCII letters included.
    FileListItem upper, lower;
    // Lower-cased, the names are "äb" and "äa", so the first is greater. Compared by bytes, Ä (C3
    // 84) comes before ä (C3 A4) and the result would be negative.
    upper.name = "ÄB";
    lower.name = "äa";
    EXPECT_GT(FilesPaneLogic::CompareFileListItems(upper, lower, FilesPaneLogic::COLUMN_NAME), 0);
}

TEST_F(FilesPaneLogicTest, NavigationThroughFoldersAndBack)
{
    ASSERT_TRUE(m_logic.LoadFolder(""));
    // A folder row yields the full list of names down from the root. Passing that list on avoids
    // splitting a path, so quotes and brackets in a name need no care.
    auto docs = m_logic.FolderOfRow(m_logic.SelectItemByName("Docs \"q\" [1]"));
    ASSERT_TRUE(docs.has_value());
    ASSERT_TRUE(m_logic.LoadFolderByNames(*docs));
    EXPECT_EQ(m_logic.folderPath(), "/Docs \"q\" [1]");
    EXPECT_EQ(m_logic.diskFolderPath(), "/media/films/Docs \"q\" [1]");
    EXPECT_FALSE(m_logic.FolderOfRow(m_logic.SelectItemByName("a.txt")).has_value());
    // Row 0 is "..", and its target is the root: a value that holds an empty list. A file row
    // gives no value at all, so the two must be told apart with has_value().
    auto up = m_logic.FolderOfRow(0);
    ASSERT_TRUE(up.has_value());
    EXPECT_TRUE(up->empty());
    EXPECT_EQ(m_logic.SelectItemByName("missing"), -1);
}

TEST_F(FilesPaneLogicTest, FoldersInContinuationPartsLoadTheirPart)
{
    struct Case { std::string path; int part; std::vector<std::string> names; };
    const Case cases[] = {
        {"/Big", 0, {"..", "Deep", "Shallow", "p1.bin"}},
        {"/Big/Deep", 1, {"..", "deep.txt"}},         // the longest part path wins
        {"/BigSister", -1, {".."}},                      // "/Big" does not hold "/BigSister"
        {"/Big/Shallow", 0, {".."}},
        {"", -1, {"Big", "BigSister", "Docs \"q\" [1]", "pad ", "root & file.mp3", "Zed.TXT"}},
    };
    for (const Case& c : cases) {
        // Consecutive cases move between parts, so the pane must swap documents on the way: part
        // 0, part 1, main, part 0, main. The index counts from 0, with -1 for the main document.
        ASSERT_TRUE(m_logic.LoadFolder(c.path)) << c.path;
        EXPECT_EQ(m_logic.loadedPart(), c.part) << c.path;
        EXPECT_EQ(Names(), c.names) << c.path;
    }
    EXPECT_EQ(m_logic.document(), &m_main); // back at the main part: the container's document
    ASSERT_TRUE(m_logic.LoadFolder("/Big"));
    // Index 0 of loadedPart corresponds to part number 1 in the stream name.
    EXPECT_EQ(m_logic.loadedStreamName(), library::GetContentPartStreamName({2}, 1, 1));
    // Row 3 is p1.bin, after "..", Deep and Shallow. Its size is above 2147483647, the largest
    // signed 32-bit number, so it has to be kept in 64 bits.
    EXPECT_EQ(m_logic.ItemAtRow(3)->size, 3000000000);
}

TEST_F(FilesPaneLogicTest, AMissingPartShowsEmptyAndKeepsTheDocument)
{
    // Part number 2 is the one at index 1, which holds "/Big/Deep".
    ASSERT_FALSE(m_library.GetStorage().destroyElement(library::GetContentPartStreamName({2}, 1, 2)));
    ASSERT_TRUE(m_logic.LoadFolder("/Big"));
    Error error;
    // The call succeeds and reports an error as well: the pane has moved to the folder, but its
    // content could not be read. Checking the return value alone would miss this.
    ASSERT_TRUE(m_logic.LoadFolder("/Big/Deep", &error));
    EXPECT_EQ(error.code, ErrorCode::NotFound);
    EXPECT_EQ(m_logic.RowCount(), 1); // ".." alone
    // The document of the part loaded before stays in place, so the pane still has a valid one to
    // work on.
    EXPECT_EQ(m_logic.loadedPart(), 0);
    EXPECT_EQ(m_logic.loadedStreamName(), library::GetContentPartStreamName({2}, 1, 1));
}

TEST_F(FilesPaneLogicTest, RenameWritesTheContentStream)
{
    ASSERT_TRUE(m_logic.LoadFolder("/Big"));
    const int row = m_logic.SelectItemByName("p1.bin");
    // The ".." row stands for no file and cannot take a name.
    EXPECT_FALSE(m_logic.RenameItem(0, "up"));
    ASSERT_TRUE(m_logic.RenameItem(row, "My \"bin\" & <stuff>"));
    // Giving the same name again changes nothing and returns false, so it does not count as a
    // modification.
    EXPECT_FALSE(m_logic.RenameItem(row, "My \"bin\" & <stuff>"));
    EXPECT_TRUE(m_logic.partModified());
    // Listing another part writes the changed one first.
    ASSERT_TRUE(m_logic.LoadFolder(""));
    EXPECT_FALSE(m_logic.partModified());
    CCatalogXmlDoc part;
    // Read back through a fresh loader, so the check sees what was written to the library and not
    // the document the pane has in memory.
    ASSERT_FALSE(MakeContentLoader(&m_library)(library::GetContentPartStreamName({2}, 1, 1), part));
    std::string xml;
    ASSERT_FALSE(part.SaveXml(xml));
    // The name contains & and <, which is why it is stored in a CDATA section; a name without such
    // characters is written as plain text.
    EXPECT_NE(xml.find("<e3><![CDATA[My \"bin\" & <stuff>]]></e3>"), std::string::npos) << xml;

    // An empty name removes the user's name.
    const int zed = m_logic.SelectItemByName("Zed.TXT");
    ASSERT_TRUE(m_logic.RenameItem(zed, ""));
    EXPECT_EQ(m_logic.CellText(zed, FilesPaneLogic::COLUMN_USER_NAME), "");
    // No other part is listed after this change, so it has to be saved explicitly. The result is
    // an error object, false on success.
    ASSERT_FALSE(m_logic.SavePartDocument());
    CCatalogXmlDoc main;
    ASSERT_FALSE(MakeContentLoader(&m_library)(m_mainName, main));
    ASSERT_FALSE(main.SaveXml(xml));
    EXPECT_EQ(xml.find("mine"), std::string::npos);
}

TEST_F(FilesPaneLogicTest, SavedNamesWaitForTheLibrarysSaveWithItsOtherChanges)
{
    // Another change of the library that waits for its save: a stream
    // removed (as a deleted entry's are) while the catalogue still names it.
    {
        std::unique_ptr<storage::StorageStream> stream = m_library.GetStorage().createStream("other-entry");
        // The stream is released at the end of this block, before the library is saved.
        ASSERT_TRUE(stream && !stream->write("listing"));
    }
    // Puts "other-entry" into the file on disk. The removal after it exists just in the open
    // library until the next save, which makes the stream a marker for whether anything was
    // committed in between.
    ASSERT_FALSE(m_library.Save());
    ASSERT_FALSE(m_library.GetStorage().destroyElement("other-entry"));

    ASSERT_TRUE(m_logic.LoadFolder("/Big"));
    ASSERT_TRUE(m_logic.RenameItem(m_logic.SelectItemByName("p1.bin"), "renamed"));
    // Hands the changed document to the library's storage without committing it to the file.
    ASSERT_FALSE(m_logic.SavePartDocument());
    // What a crash now would leave: the file as the library's last save left it.
    auto onDisk = [&] {
        // Copies the file's current bytes into memory and opens that copy read-only. The result is
        // a snapshot: later saves do not change it, and the library's own open file is left alone.
        std::ifstream in(m_dir / "lib.cds", std::ios::binary);
        auto bytes = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return storage::CompoundFile::OpenOn(std::make_unique<storage::MemoryFileIo>(bytes, false),
                                             storage::OpenMode::ReadOnly);
    };
    auto before = onDisk();
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->root().hasElement("other-entry")) << "the pane committed the library's unsaved changes";

    // The library's save takes both at once.
    ASSERT_FALSE(m_library.Save());
    auto after = onDisk();
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->root().hasElement("other-entry"));
    CCatalogXmlDoc part;
    ASSERT_FALSE(MakeContentLoader(&m_library)(library::GetContentPartStreamName({2}, 1, 1), part));
    std::string xml;
    ASSERT_FALSE(part.SaveXml(xml));
    EXPECT_NE(xml.find("renamed"), std::string::npos);
}

TEST_F(FilesPaneLogicTest, AFailedSaveKeepsTheChangesAndTheListing)
{
    ASSERT_TRUE(m_logic.LoadFolder("/Big"));
    ASSERT_TRUE(m_logic.RenameItem(m_logic.SelectItemByName("p1.bin"), "kept"));
    // The loader stays in working order; saving alone fails. Going from part 0 to the main
    // document must write the change first, and that is where the error arises.
    m_logic.SetStreamAccess(MakeContentLoader(&m_library), [](const std::string&, const CCatalogXmlDoc&) {
        return Error(ErrorCode::IoError, "disk full");
    });
    Error error;
    // Here the call returns false, unlike with a missing part: leaving would lose the new name, so
    // the pane stays where it is and the user can try again.
    EXPECT_FALSE(m_logic.LoadFolder("", &error));
    EXPECT_EQ(error.code, ErrorCode::IoError);
    EXPECT_TRUE(m_logic.partModified());
    EXPECT_EQ(m_logic.folderPath(), "/Big");
    EXPECT_EQ(m_logic.CellText(m_logic.SelectItemByName("p1.bin"), FilesPaneLogic::COLUMN_USER_NAME), "kept");
}

TEST_F(FilesPaneLogicTest, FolderTreeFollowsOneLevelAhead)
{
    FolderTreeLogic tree;
    tree.SetFilesPane(&m_logic);
    tree.ShowDisc(browsefixture::FOLDER_ENTRY_LABEL, browsefixture::FILMS_NAME);
    EXPECT_EQ(tree.root()->text, std::string("[") + browsefixture::FILMS_NAME + "]" + browsefixture::FOLDER_ENTRY_LABEL);
    ASSERT_TRUE(m_logic.LoadFolder(""));
    // The tree does not read the pane by itself. After each listing the caller finds the item for
    // the current folder and passes it the pane's folder level.
    tree.SyncItem(tree.FindItemByNames(m_logic.folderNames()), m_logic.GetFolderLevel());
    ASSERT_EQ(tree.root()->children.size(), 3u);
    const FolderTreeLogic::Node* big = tree.root()->children[1].get();
    EXPECT_EQ(big->text, "Big");
    // The pane shows the root from the main document, so these two names had to be fetched from
    // another part, without changing what the pane has loaded.
    ASSERT_EQ(big->children.size(), 2u); // read from part 1
    EXPECT_EQ(big->children[0]->text, "Deep");
    EXPECT_EQ(tree.root()->children[0]->text, "Docs \"q\" [1]"); // document order
    EXPECT_EQ(tree.root()->children[0]->children.size(), 1u);      // "inner", one level ahead
    EXPECT_TRUE(tree.root()->children[2]->children.empty());       // BigSister has none

    // A deep listing makes every item on its way, and no item twice.
    ASSERT_TRUE(m_logic.LoadFolder("/Big/Deep"));
    // Looking an item up also creates the missing ones along the path, so a folder can be listed
    // without its parents having been opened in the tree.
    FolderTreeLogic::Node* deep = tree.FindItemByNames(m_logic.folderNames());
    EXPECT_EQ(FolderTreeLogic::GetItemNames(deep), (std::vector<std::string>{"Big", "Deep"}));
    EXPECT_EQ(tree.root()->children.size(), 3u);
    // "big" does not match the existing "Big", so a fourth child is added. Folder names that
    // differ in case can stand side by side, and the tree must not merge them.
    EXPECT_EQ(tree.FindOrInsertChild(tree.root(), "big")->text, "big"); // case counts
    EXPECT_EQ(tree.root()->children.size(), 4u);

    // Opening an item reads its children's sub-folders and sorts them.
    tree.OnItemExpanding(tree.root());
    // Before this "Docs" stood first, in document order; expanding puts the children in name
    // order.
    EXPECT_EQ(tree.root()->children[0]->text, "Big");
}

} // namespace

namespace {

TEST_F(FilesPaneLogicTest, ChangesOfAnEntryLeftWhileSavingFailsAreKeptForTheNextSave)
{
    ASSERT_TRUE(m_logic.LoadFolder("/Big"));
    ASSERT_TRUE(m_logic.RenameItem(m_logic.SelectItemByName("p1.bin"), "kept aside"));
    bool failing = true;
    // The flag is captured by reference, so the same saver starts to work once it is cleared
    // below.
    m_logic.SetStreamAccess(MakeContentLoader(&m_library), [&](const std::string& name, const CCatalogXmlDoc& doc) {
        return failing ? Error(ErrorCode::IoError, "disk full") : MakeContentSaver(&m_library)(name, doc);
    });
    // Another entry is shown (here the same one again, from a fresh document).
    CCatalogXmlDoc again;
    ASSERT_FALSE(MakeContentLoader(&m_library)(m_mainName, again));
    // Showing an entry first tries to write the changes of the one being left. That fails here,
    // and the changed document is set aside together with its stream name.
    m_logic.ShowContent(&again, m_mainName, m_logic.entry());
    // Still true although the new entry is untouched: the flag covers what was set aside too.
    EXPECT_TRUE(m_logic.partModified());
    ASSERT_TRUE(m_logic.LoadFolder("")); // the new entry can be browsed meanwhile

    failing = false;
    // Writes the document set aside under the name of the stream it came from, not that of the
    // entry now shown.
    ASSERT_FALSE(m_logic.SavePartDocument());
    EXPECT_FALSE(m_logic.partModified());
    CCatalogXmlDoc part;
    ASSERT_FALSE(MakeContentLoader(&m_library)(library::GetContentPartStreamName({2}, 1, 1), part));
    std::string xml;
    ASSERT_FALSE(part.SaveXml(xml));
    EXPECT_NE(xml.find("<e3>kept aside</e3>"), std::string::npos);
}

// The library is left without saving (a save that failed, then Discard):
// the names kept aside are given up, so that the next library's first
// showing does not write them under the old entry's stream names.
TEST_F(FilesPaneLogicTest, NamesOfALibraryLeftWithoutSavingReachNoOtherLibrary)
{
    ASSERT_TRUE(m_logic.LoadFolder("/Big"));
    ASSERT_TRUE(m_logic.RenameItem(m_logic.SelectItemByName("p1.bin"), "given up"));
    int saves = 0;
    // Counts the attempts and refuses each one, so an attempt would show up both in the counter
    // and as a returned error.
    m_logic.SetStreamAccess(MakeContentLoader(&m_library), [&](const std::string&, const CCatalogXmlDoc&) {
        ++saves;
        return Error(ErrorCode::IoError, "disk full");
    });
    CCatalogXmlDoc again;
    ASSERT_FALSE(MakeContentLoader(&m_library)(m_mainName, again));
    m_logic.ShowContent(&again, m_mainName, m_logic.entry());
    ASSERT_TRUE(m_logic.partModified());

    // Must be called when a library is left without saving. Stream names are built from category
    // and entry numbers, so another library can well have a stream of the same name.
    m_logic.DiscardUnsavedNames();
    EXPECT_FALSE(m_logic.partModified());
    // The showing above has already made its attempt; from here on the counter covers what happens
    // after the discard.
    saves = 0;
    CCatalogXmlDoc next;
    ASSERT_FALSE(MakeContentLoader(&m_library)(m_mainName, next));
    // This is the moment when names set aside would be tried again, before the new entry is taken
    // over.
    m_logic.ShowContent(&next, m_mainName, m_logic.entry());
    // With nothing left to write the saver is not called, so there is no error even though it
    // would refuse.
    EXPECT_FALSE(m_logic.SavePartDocument());
    EXPECT_EQ(saves, 0);
}

} // namespace

namespace {

// A continuation part gone from the library (a damaged or half-copied
// file): the folders in it are still listed, without sub-folders, and
// listing one of them shows it empty.
TEST_F(FilesPaneLogicTest, FolderTreeOverAVanishedPartListsItsFoldersWithoutChildren)
{
    // Part number 1 holds "/Big"; the separate part for "/Big/Deep" is still there.
    ASSERT_FALSE(m_library.GetStorage().destroyElement(library::GetContentPartStreamName({2}, 1, 1)));
    FolderTreeLogic tree;
    tree.SetFilesPane(&m_logic);
    tree.ShowDisc(browsefixture::FOLDER_ENTRY_LABEL, browsefixture::FILMS_NAME);
    ASSERT_TRUE(m_logic.LoadFolder(""));
    tree.SyncItem(tree.FindItemByNames(m_logic.folderNames()), m_logic.GetFolderLevel());
    // The names of the root's folders come from the main document, so all three appear despite the
    // loss.
    ASSERT_EQ(tree.root()->children.size(), 3u);
    const FolderTreeLogic::Node* big = tree.root()->children[1].get();
    EXPECT_EQ(big->text, "Big");
    // With its part in place this item has two children, Deep and Shallow.
    EXPECT_TRUE(big->children.empty());
    tree.OnItemExpanding(tree.root());

    Error error;
    // The listing succeeds with the error set, as for any part that cannot be read, and the path
    // moves on to the folder although it shows no content.
    EXPECT_TRUE(m_logic.LoadFolder("/Big", &error));
    EXPECT_TRUE(error);
    EXPECT_EQ(m_logic.folderPath(), "/Big");
    // The pane still holds the document loaded before, here the main one. The tree must not take
    // that document's folders for children of "Big".
    tree.SyncItem(tree.FindItemByNames(m_logic.folderNames()), m_logic.GetFolderLevel());
    EXPECT_TRUE(tree.FindItemByNames({"Big"})->children.empty());
}

} // namespace
