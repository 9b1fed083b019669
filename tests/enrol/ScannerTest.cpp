// The content scanner through the enrolment run: tree shapes, parts, depth,
// filters, exceptions, hostile names and file kinds.
#include "EnrolTestSupport.h"

#include "catalogue/library/LibraryStreamNames.h"
#include "enrol/CCatalogScanner.h"
#include "enrol/LeftOutNotice.h"
#include "platform/xml/SaxReader.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace orbica::enrol::test {
namespace {

using library::ContentStreamName;
using library::GetContentPartStreamName;

// Builds small folder trees on disk, enrols them into a test library and checks the XML content
// document that comes out. The usual path is EnrolAndParse, which runs the enrolment, keeps the
// entry's number in m_number and loads the main document into m_main, where Root() finds its top
// element. Tests that need progress counters, another user's rights or a cancelled walk drive
// CEnrolmentRun or CCatalogScanner themselves. Root() has something to show only once a document
// has been loaded into m_main.
class ScannerTest : public ::testing::Test {
protected:
    // Enrols root with request and parses the main document into m_main.
    void EnrolAndParse(EnrolRequest request)
    {
        Error error;
        // A fatal assertion returns from this helper, not from the test that called it. After a
        // failed enrolment m_main stays empty and the test goes on, so its later checks fail too;
        // read the first failure.
        ASSERT_EQ(m_library.Enrol(std::move(request), &error, nullptr, &m_number), EnrolResult::Done)
            << error.describe();
        // Enrol fills m_number, and the stream name is made from it, so parsing has to come
        // second.
        m_library.Parse(ContentStreamName(m_library.category(), m_number), m_main);
    }
    pugi::xml_node Root() { return m_main.document_element(); }

    TempFolder m_tree;
    TestLibrary m_library;
    pugi::xml_document m_main;
    uint16_t m_number = 0;
};

TEST_F(ScannerTest, EmptyFolderAndFileElementsHaveTheirChildrenInOrder)
{
    m_tree.Folder("root/empty");
    m_tree.File("root/note.txt", "four");
    m_tree.File("root/.hidden.txt", "x");
    // The root is given with a trailing slash here and without one in the other tests; both forms
    // have to work.
    EnrolAndParse(PlainRequest(m_tree.path() + "/root/"));
    EXPECT_STREQ(Root().attribute("i").value(), "13");
    pugi::xml_node empty = ChildByName(Root(), "a", "empty");
    ASSERT_TRUE(empty);
    // A folder has its name in c and its time in d. A file has its size in e between the two.
    EXPECT_EQ(ChildNames(empty), (std::vector<std::string>{"c", "d"}));
    pugi::xml_node note = ChildByName(Root(), "b", "note.txt");
    ASSERT_TRUE(note);
    EXPECT_EQ(ChildNames(note), (std::vector<std::string>{"c", "e", "d"}));
    EXPECT_STREQ(note.child_value("e"), "4");
    struct stat info {};
    ASSERT_EQ(stat((m_tree.path() + "/root/note.txt").c_str(), &info), 0);
    // d holds the modification time as hexadecimal seconds, hence base 16; the size in e is
    // decimal.
    EXPECT_EQ(std::stoull(note.child_value("d"), nullptr, 16), static_cast<uint64_t>(info.st_mtime));
    EXPECT_TRUE(ChildByName(Root(), "b", ".hidden.txt")) << "hidden files are always written";
    // e1 is the list of continuation parts. No folder here is large enough to be moved out, so the
    // element is left out altogether.
    EXPECT_FALSE(Root().child("e1"));
}

TEST_F(ScannerTest, HostileNamesAreEscapedAndInvalidUtf8ShowsReplacementCharacter)
{
    // Each pair is the name on disk and the name a reader must get back. Every invalid byte
    // becomes a replacement character of its own, so ff fe gives two. The byte 01 is valid UTF-8
    // but not allowed in XML 1.0, and gives one. A name with ]]> would end a CDATA section early,
    // yet must come back whole.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a&b.txt", "a&b.txt"},
        {"<tag>.txt", "<tag>.txt"},
        {"x]]>y.txt", "x]]>y.txt"},
        {"bad\xff\xfe.txt", "bad\xEF\xBF\xBD\xEF\xBF\xBD.txt"},
        {"ctl\x01.txt", "ctl\xEF\xBF\xBD.txt"},
    };
    for (const auto& [name, shown] : cases)
        m_tree.File("root/" + name, "1");
    m_tree.Folder("root/dir & <more> ]]>");
    EnrolAndParse(PlainRequest(m_tree.path() + "/root"));
    for (const auto& [name, shown] : cases)
        EXPECT_TRUE(ChildByName(Root(), "b", shown)) << "name written as " << shown;
    EXPECT_TRUE(ChildByName(Root(), "a", "dir & <more> ]]>"));
    std::string bytes = m_library.Stream(ContentStreamName(m_library.category(), m_number));
    // Reading the parsed text gives the same result for CDATA and for escaped text, so the form is
    // checked in the raw bytes.
    EXPECT_NE(bytes.find("<![CDATA[a&b.txt]]>"), std::string::npos) << "texts with & are CDATA, not escaped";
}

TEST_F(ScannerTest, LargeFoldersMoveToContinuationPartsAndTheRootNever)
{
    m_tree.Files("root", 1001);                 // stays: the root is never moved
    m_tree.Files("root/music/rock", 1001);      // part 1 (finished first)
    m_tree.Files("root/jazz", 1000);            // 1000 items stay inline
    m_tree.Files("root/big", 1000);             // 1000 files and one folder: 1001 items
    m_tree.Folder("root/big/sub");
    EnrolAndParse(PlainRequest(m_tree.path() + "/root"));
    // The XPath "b" takes direct children only, so these are the root's own files. With its
    // folders the root is well past 1000 items and still keeps them inline.
    EXPECT_EQ(Root().select_nodes("b").size(), 1001u);

    pugi::xml_node music = ChildByName(Root(), "a", "music");
    pugi::xml_node rock = ChildByName(music, "a", "rock");
    ASSERT_TRUE(rock);
    // A moved folder keeps its name and time in the main document; d7, the number of its part,
    // stands where its contents would be.
    EXPECT_EQ(ChildNames(rock), (std::vector<std::string>{"c", "d", "d7"}));
    EXPECT_EQ(ChildByName(Root(), "a", "jazz").select_nodes("b").size(), 1000u);
    pugi::xml_node big = ChildByName(Root(), "a", "big");
    // Files and folders count together towards the limit: 1000 files and the folder sub make 1001
    // items, one more than jazz has.
    ASSERT_TRUE(big.child("d7"));

    // The part list is the last child and names every part by its path.
    pugi::xml_node parts = Root().last_child();
    ASSERT_STREQ(parts.name(), "e1");
    std::map<std::string, std::string> byPath;
    // Each d8 pairs a folder's path in d9 with its part number in e0. Paths are relative to the
    // root, without a leading separator, and use backslashes.
    for (pugi::xml_node part : parts.children("d8"))
        byPath[part.child_value("d9")] = part.child_value("e0");
    ASSERT_EQ(byPath.size(), 2u);
    EXPECT_EQ(byPath["music\\rock"], rock.child_value("d7"));
    EXPECT_EQ(byPath["big"], big.child_value("d7"));

    // The number is taken from d7 and not assumed, because the part's stream name is built from
    // it.
    int32_t rockPart = std::stoi(rock.child_value("d7"));
    pugi::xml_document part;
    m_library.Parse(GetContentPartStreamName(m_library.category(), m_number, rockPart), part);
    // A part is told from a main document by its i of -1, and it begins with e2, which repeats the
    // path under which the main document lists it.
    EXPECT_STREQ(part.document_element().attribute("i").value(), "-1");
    EXPECT_STREQ(part.document_element().first_child().name(), "e2");
    EXPECT_STREQ(part.document_element().child_value("e2"), "music\\rock");
    EXPECT_EQ(part.document_element().select_nodes("b").size(), 1001u);
    // The entry's x is the number of parts: one for rock and one for big.
    EXPECT_STREQ(m_library.Entry(m_number).child_value("x"), "2");
}

TEST_F(ScannerTest, DepthLimitWritesDeepFoldersWithoutContents)
{
    m_tree.File("root/top.txt");
    m_tree.File("root/one/inside.txt");
    m_tree.File("root/one/two/deeper.txt");
    EnrolRequest request = PlainRequest(m_tree.path() + "/root");
    // At depth 1 the root alone is listed. The folder one is still recorded, but neither
    // inside.txt nor two appears under it.
    request.depthIndex = 1;
    EnrolAndParse(request);
    EXPECT_TRUE(ChildByName(Root(), "b", "top.txt"));
    pugi::xml_node one = ChildByName(Root(), "a", "one");
    EXPECT_EQ(ChildNames(one), (std::vector<std::string>{"c", "d"}));
    // The chosen depth is stored in the entry as well.
    EXPECT_STREQ(m_library.Entry(m_number).child_value("l"), "1");
}

TEST_F(ScannerTest, HiddenFoldersAreSkippedOnlyDirectlyInTheRoot)
{
    m_tree.File("root/.git/config");
    m_tree.File("root/src/.cache/item");
    EnrolAndParse(PlainRequest(m_tree.path() + "/root"));
    // Leaving out .git drops its contents with it. Hidden files in the root are treated
    // differently: .hidden.txt in the first test is recorded.
    EXPECT_FALSE(ChildByName(Root(), "a", ".git"));
    EXPECT_TRUE(ChildByName(ChildByName(Root(), "a", "src"), "a", ".cache"));
}

TEST_F(ScannerTest, TypeFilterKeepsOrExcludesAndDropsFoldersLeftEmpty)
{
    m_tree.File("root/songs/a.mp3");
    m_tree.File("root/songs/a.txt");
    m_tree.File("root/texts/b.txt");
    m_tree.Folder("root/nothing");
    // One mask is run both ways. Keeping *.mp3 leaves songs/a.mp3 and empties texts; excluding it
    // leaves both .txt files. The folder nothing has no file to keep in either case.
    struct Case {
        bool exclude;
        std::vector<std::string> present;
        std::vector<std::string> absentFolders;
    };
    for (const Case& c : {Case{false, {"songs/a.mp3"}, {"texts", "nothing"}},
                          Case{true, {"songs/a.txt", "texts/b.txt"}, {"nothing"}}}) {
        // Each case gets a library of its own, so the second run starts without the first one's
        // entry.
        TestLibrary library;
        EnrolRequest request = PlainRequest(m_tree.path() + "/root");
        request.boxes.filterOn = true;
        request.boxes.exclude = c.exclude;
        // The mask is in capitals and a.mp3 is not, so matching must ignore case. The blank piece
        // after the semicolon must not act as a mask that takes every file, or a.txt would be kept
        // in the first case.
        request.typeFilterText = " *.MP3 ; ";
        uint16_t n = 0;
        ASSERT_EQ(library.Enrol(request, nullptr, nullptr, &n), EnrolResult::Done);
        pugi::xml_document document;
        library.Parse(ContentStreamName(library.category(), n), document);
        pugi::xml_node root = document.document_element();
        for (const std::string& file : c.present) {
            // For "songs/a.mp3" the slash is at 5, so the folder is "songs" and the file name
            // starts at 6, behind the slash.
            std::string folder = file.substr(0, file.find('/'));
            EXPECT_TRUE(ChildByName(ChildByName(root, "a", folder), "b", file.substr(folder.size() + 1)))
                << file << " exclude=" << c.exclude;
        }
        for (const std::string& folder : c.absentFolders)
            EXPECT_FALSE(ChildByName(root, "a", folder)) << folder << " exclude=" << c.exclude;
        // The entry keeps the text as typed, with its capitals and its semicolon; the outer blanks
        // alone are trimmed.
        EXPECT_STREQ(library.Entry(n).child_value("w"), "*.MP3 ;");
        // A default-made node is pugixml's null node, so equality here means that the file was not
        // found.
        EXPECT_EQ(ChildByName(ChildByName(root, "a", "songs"), "b", c.exclude ? "a.mp3" : "a.txt"), pugi::xml_node());
    }
}

TEST_F(ScannerTest, SubFolderExceptionsMatchTheExactPathOnly)
{
    m_tree.File("root/a/b/c/deep.txt");
    m_tree.File("root/a/sibling/file.txt");
    // The tree needs a file system that keeps a and A apart; the check on letter case depends on
    // it.
    m_tree.File("root/A/b/file.txt");
    EnrolRequest request = PlainRequest(m_tree.path() + "/root");
    // 0x3C is binary 0011 1100, so bit 0x40 is clear and the folder goes, with c and deep.txt
    // below it.
    request.exceptions.push_back({m_tree.path() + "/root/a/b", 0x3C});
    EnrolAndParse(request);
    pugi::xml_node a = ChildByName(Root(), "a", "a");
    EXPECT_FALSE(ChildByName(a, "a", "b")) << "an exception without 0x40 removes the folder";
    EXPECT_TRUE(ChildByName(a, "a", "sibling"));
    EXPECT_TRUE(ChildByName(ChildByName(Root(), "a", "A"), "a", "b")) << "letter case counts";
    pugi::xml_node stored = m_library.Entry(m_number).child("a1").child("a3");
    // The exception is given as an absolute path but stored relative to the root, with a leading
    // slash. Its bits are stored as hexadecimal digits without a prefix.
    EXPECT_STREQ(stored.child_value("a4"), "/a/b");
    EXPECT_STREQ(stored.child_value("a5"), "3C");
}

TEST_F(ScannerTest, ExceptionsMatchBelowTheWholeFileSystem)
{
    // "/" ends in a slash of its own: its children are "/name", never
    // "//name", or no exception below it would ever match. One level only.
    EnrolRequest request = PlainRequest("/");
    // This walks the machine's own top folder, so the depth keeps it to one listing. /usr has to
    // be a real folder there, because links to folders are not followed.
    request.depthIndex = 1;
    request.exceptions.push_back({"/tmp", 0x3C});
    EnrolAndParse(request);
    EXPECT_FALSE(ChildByName(Root(), "a", "tmp")) << "the exception without 0x40 removes the folder";
    EXPECT_TRUE(ChildByName(Root(), "a", "usr"));
}

TEST_F(ScannerTest, ExceptionBitsTurnThumbnailsOnForOneFolder)
{
    QImage picture(100, 80, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    for (const char* folder : {"root/pics", "root/other"}) {
        m_tree.Folder(folder);
        ASSERT_TRUE(picture.save(QString::fromStdString(m_tree.path() + "/" + folder + "/p.jpg"), "JPEG"));
    }
    EnrolRequest request = PlainRequest(m_tree.path() + "/root");
    // These bits apply to pics alone. The folder other keeps the request's own settings, so its
    // picture is recorded without a thumbnail and has no y.
    request.exceptions.push_back({m_tree.path() + "/root/pics", DEFAULT_SCAN_OPTIONS});
    EnrolAndParse(request);
    EXPECT_TRUE(ChildByName(ChildByName(Root(), "a", "pics"), "b", "p.jpg").child("y"));
    EXPECT_FALSE(ChildByName(ChildByName(Root(), "a", "other"), "b", "p.jpg").child("y"));
}

// Thumbnails are made on a few threads ahead of the walk: every file keeps
// its own picture's size and thumbnail, in listing order, across stretches
// of the listing, a folder in between and files that are no pictures.
TEST_F(ScannerTest, PicturesReadAheadKeepTheirOwnFilesAndOrder)
{
    struct Expected {
        QSize size;
        int red, green;
    };
    // Pictures are looked up by file name, which is unique over both folders because the running
    // number goes on from one to the other.
    std::map<std::string, Expected> pictures;
    for (int i = 0; i < 150; ++i) {
        const std::string folder = i < 100 ? "root" : "root/sub";
        const std::string name = "p" + std::to_string(i) + ".jpg";
        // Picture 10, for example, is 90 by 63 with red 114 (370 modulo 256) and green 110. The
        // width differs for every picture, so a size that lands on the wrong file shows.
        const Expected expected{QSize(80 + i, 60 + i % 7), i * 37 % 256, i * 11 % 256};
        QImage picture(expected.size, QImage::Format_RGB32);
        picture.fill(QColor(expected.red, expected.green, 128));
        m_tree.Folder(folder);
        ASSERT_TRUE(picture.save(QString::fromStdString(m_tree.path() + "/" + folder + "/" + name), "JPEG", 95));
        pictures[name] = expected;
        if (i % 10 == 0)
            m_tree.File(folder + "/t" + std::to_string(i) + ".txt", "text");
        // These six files have a picture's name but not its content. They must get neither a size
        // nor a thumbnail, and must not shift the results of the pictures around them.
        if (i % 25 == 0)
            m_tree.File(folder + "/bad" + std::to_string(i) + ".jpg", "not a picture");
    }
    EnrolRequest request = PlainRequest(m_tree.path() + "/root");
    request.boxes.thumbnails = true;
    EnrolAndParse(request);
    std::unique_ptr<storage::StorageStream> thumbnails = m_library.file().GetStorage().openStream(
        library::GetThumbnailStreamName(m_library.category(), m_number), storage::OpenMode::ReadOnly);
    ASSERT_TRUE(thumbnails);

    // Both counters live outside the recursion, so the order is checked over the whole document,
    // from the root into the sub-folder and back.
    int seen = 0;
    uint64_t lastOffset = 0;
    // The lambda calls itself, which needs a declared type; auto could not be used inside its own
    // initialiser. A fatal assertion in it ends the current call only.
    std::function<void(const pugi::xml_node&)> check = [&](const pugi::xml_node& folder) {
        for (const pugi::xml_node& item : folder.children()) {
            if (std::string_view(item.name()) == "a") {
                check(item);
                continue;
            }
            const std::string name = item.child_value("c");
            SCOPED_TRACE(name);
            const auto expected = pictures.find(name);
            // The text files and the false pictures come this way.
            if (expected == pictures.end()) {
                EXPECT_FALSE(item.child("z"));
                EXPECT_FALSE(item.child("y"));
                continue;
            }
            ++seen;
            EXPECT_EQ(item.child_value("z"),
                      FormatDimension(expected->second.size.width(), expected->second.size.height()));
            // y is the hexadecimal offset of the thumbnail's record in the thumbnail stream.
            const uint64_t offset = std::stoull(item.child_value("y"), nullptr, 16);
            // The first picture is exempt, because its offset may be 0 and so not greater than the
            // starting value.
            EXPECT_TRUE(seen == 1 || offset > lastOffset) << "thumbnails are appended in listing order";
            lastOffset = offset;
            std::string encoded;
            // A result that counts as true means that reading the record failed.
            ASSERT_FALSE(ReadThumbnailRecord(*thumbnails, offset, encoded));
            QImage thumbnail;
            ASSERT_TRUE(thumbnail.loadFromData(reinterpret_cast<const uchar*>(encoded.data()),
                                               static_cast<int>(encoded.size())));
            const QColor centre = thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2);
            // JPEG is lossy, so the colour may be off by up to 12. The next picture's red is 37
            // away, or 219 where the value wraps, so a swapped neighbour still fails.
            EXPECT_NEAR(centre.red(), expected->second.red, 12);
            EXPECT_NEAR(centre.green(), expected->second.green, 12);
        }
    };
    check(Root());
    // Without this count the test would pass on a document from which pictures are missing, since
    // the walk checks only what it meets.
    EXPECT_EQ(seen, 150);
}

// Counts the files of a content document as the streaming readers see it.
struct FileCounter : xml::SaxContentHandler {
    int files = 0;
    bool startElement(std::string_view, std::string_view localName, std::string_view,
                      const xml::SaxAttributes&) override
    {
        // The comparison adds 1 for a file element and 0 for others. It uses the local name, so a
        // namespace prefix makes no difference.
        files += localName == "b";
        return true;
    }
};

TEST_F(ScannerTest, DeepFoldersStayWithinWhatReadersAcceptAndAreCounted)
{
    // A file in every folder of a chain deeper than a document holds, and
    // one beside the chain in the root.
    std::string rel = "root";
    for (int i = 0; i < CCatalogScanner::MAX_WALK_DEPTH + 5; ++i) {
        rel += "/d";
        m_tree.File(rel + "/f.txt");
    }
    m_tree.File("root/zz.txt");
    // The run is driven directly because its progress counters are read afterwards, and
    // EnrolAndParse does not hand them out.
    CEnrolmentRun run(m_library.file(), m_library.lock());
    EnrolRequest request = PlainRequest(m_tree.path() + "/root");
    request.label = "Deep";
    request.categoryPath = m_library.category();
    Error error;
    ASSERT_EQ(run.Run(request, &error), EnrolResult::Done) << error.describe();
    const std::string bytes = m_library.Stream(ContentStreamName(m_library.category(), run.EntryNumber()));

    FileCounter counter;
    // ParseSax gives a value that counts as true on failure.
    EXPECT_FALSE(xml::ParseSax(bytes, counter)) << "the streaming reader takes the whole document";
    // The root is level 1. Levels 2 to MAX_LISTED_LEVEL hold one f.txt each, which is
    // MAX_LISTED_LEVEL - 1 files, and zz.txt makes up the rest. With a limit of 10 that would be 9
    // + 1.
    EXPECT_EQ(counter.files, MAX_LISTED_LEVEL) << "the files of levels 2 .. MAX_LISTED_LEVEL, and zz.txt";
    ASSERT_TRUE(m_main.load_string(bytes.c_str()));
    int levels = 0;
    pugi::xml_node folder = Root().child("a");
    // The loop counts steps between folders, not folders, hence the + 1 below. It stops on the
    // deepest recorded folder, which the next check needs.
    for (; folder.child("a"); folder = folder.child("a"))
        ++levels;
    EXPECT_EQ(levels + 1, MAX_LISTED_LEVEL) << "folders of levels 2 .. MAX_LISTED_LEVEL + 1";
    EXPECT_EQ(ChildNames(folder), (std::vector<std::string>{"c", "d"})) << "the deepest is written without contents";
    EXPECT_EQ(m_library.Entry(run.EntryNumber()).child_value("z"), std::to_string(counter.files))
        << "the entry counts the files it holds";
    // Only the folder at which listing stops is counted. Those further down the chain are never
    // seen, so they add nothing.
    EXPECT_EQ(run.Progress().tooDeepFolders.load(), 1u);
    EXPECT_EQ(run.Progress().unreadableFolders.load(), 0u);
    EXPECT_EQ(DescribeLeftOutFolders(run.Progress()).size(), 1u);
}

// While it lives the test runs as an ordinary user when it runs as root,
// who could read every folder.
class AsOrdinaryUser {
public:
    // m_dropped is set only when the change was really made, so an ordinary user's run is left
    // alone. seteuid changes the effective user and leaves the real one as root, which is what
    // lets the destructor switch back.
    AsOrdinaryUser() { m_dropped = geteuid() == 0 && seteuid(NOBODY) == 0; }
    ~AsOrdinaryUser()
    {
        if (m_dropped)
            (void)seteuid(0);
    }
    // A copy would restore root when it is destroyed, while the first object is still meant to
    // hold the lower rights.
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    static constexpr uid_t NOBODY = 65534;
    bool m_dropped = false;
};

TEST_F(ScannerTest, AFolderThatCannotBeListedIsRecordedWithoutContentsAndCounted)
{
    m_tree.File("root/a.txt");
    m_tree.File("root/locked/secret.txt");
    m_tree.File("root/open/z.txt");
    const std::string locked = m_tree.path() + "/root/locked";
    // The ordinary user must be able to pass through the tree's own folder. Otherwise the root
    // itself would be out of reach, not just locked.
    ASSERT_EQ(chmod(m_tree.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    CEnrolmentRun run(m_library.file(), m_library.lock());
    EnrolRequest request = PlainRequest(m_tree.path() + "/root");
    request.label = "Locked";
    request.categoryPath = m_library.category();
    request.saveLibrary = false; // the library's folder is not the ordinary user's
    Error error;
    // Declared outside the block so that the rights are back before the result is looked at.
    EnrolResult result = EnrolResult::Failed;
    {
        AsOrdinaryUser user;
        result = run.Run(request, &error);
    }
    // Comes before the check of the result, since a failed assertion returns at once and would
    // leave behind a folder that an ordinary user cannot list or empty.
    ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
    ASSERT_EQ(result, EnrolResult::Done) << error.describe();
    m_library.Parse(ContentStreamName(m_library.category(), run.EntryNumber()), m_main);
    // The folder is recorded with name and time, which come from its parent's listing and need no
    // right to look inside.
    EXPECT_EQ(ChildNames(ChildByName(Root(), "a", "locked")), (std::vector<std::string>{"c", "d"}));
    EXPECT_TRUE(ChildByName(ChildByName(Root(), "a", "open"), "b", "z.txt"));
    EXPECT_TRUE(ChildByName(Root(), "b", "a.txt"));
    EXPECT_EQ(run.Progress().unreadableFolders.load(), 1u);
    EXPECT_STREQ(m_library.Entry(run.EntryNumber()).child_value("y"), "2") << "both folders are in the entry";
    const std::vector<std::string> notes = DescribeLeftOutFolders(run.Progress());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("1 folder(s) could not be read"), std::string::npos) << notes[0];
}

// A file to read that cannot be opened is recorded by its listing and told at
// the end; one that opens but is not of its kind, and one that no reading
// wants, are not.
TEST_F(ScannerTest, FilesThatCannotBeOpenedAreRecordedAndCounted)
{
    for (const char* name : {"root/locked.mp3", "root/locked.jpg", "root/locked.txt"})
        m_tree.File(name, "not what the name says");
    m_tree.File("root/text.mp3", "not a song");
    ASSERT_EQ(chmod(m_tree.path().c_str(), 0755), 0);
    // Mode 0 keeps a file from being opened, but not from being listed or deleted, which depend on
    // its folder. So the modes need not be put back.
    for (const char* name : {"/root/locked.mp3", "/root/locked.jpg", "/root/locked.txt"})
        ASSERT_EQ(chmod((m_tree.path() + name).c_str(), 0), 0);
    CEnrolmentRun run(m_library.file(), m_library.lock());
    EnrolRequest request = PlainRequest(m_tree.path() + "/root");
    request.boxes.audio = true;
    request.boxes.thumbnails = true; // pictures are read ahead on other threads
    request.label = "Locked files";
    request.categoryPath = m_library.category();
    Error error;
    EnrolResult result = EnrolResult::Failed;
    {
        AsOrdinaryUser user;
        result = run.Run(request, &error);
    }
    ASSERT_EQ(result, EnrolResult::Done) << error.describe();
    m_library.Parse(ContentStreamName(m_library.category(), run.EntryNumber()), m_main);
    EXPECT_EQ(ChildNames(ChildByName(Root(), "b", "locked.mp3")), (std::vector<std::string>{"c", "e", "d"}));
    // The two are locked.mp3, wanted for its audio data, and locked.jpg, wanted for its thumbnail.
    // locked.txt is not opened at all, and text.mp3 opens but holds no song.
    EXPECT_EQ(run.Progress().unreadableFiles.load(), 2u);
    const std::vector<std::string> notes = DescribeLeftOutFolders(run.Progress());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("2 file(s) could not be opened"), std::string::npos) << notes[0];
}

TEST_F(ScannerTest, LinksToFoldersAreNotFollowedAndSpecialFilesAreNeverOpened)
{
    m_tree.File("root/real/file.txt", "12345");
    ASSERT_EQ(symlink("real", (m_tree.path() + "/root/loop").c_str()), 0);
    // This link points back to the root, so a walk that followed it would go round in circles.
    ASSERT_EQ(symlink("..", (m_tree.path() + "/root/real/up").c_str()), 0);
    ASSERT_EQ(symlink("real/file.txt", (m_tree.path() + "/root/link.txt").c_str()), 0);
    // Opening a pipe for reading waits until someone writes to it. With audio on, a scanner that
    // went by the .mp3 name would hang here.
    ASSERT_EQ(mkfifo((m_tree.path() + "/root/pipe.mp3").c_str(), 0600), 0);
    EnrolRequest request = PlainRequest(m_tree.path() + "/root");
    request.boxes.audio = true;
    EnrolAndParse(request);
    EXPECT_FALSE(ChildByName(Root(), "a", "loop"));
    EXPECT_FALSE(ChildByName(Root(), "b", "loop"));
    EXPECT_FALSE(ChildByName(ChildByName(Root(), "a", "real"), "a", "up"));
    // A link to a file is recorded with its target's size: 5 bytes for "12345", not the 13
    // characters of the link's own path.
    EXPECT_STREQ(ChildByName(Root(), "b", "link.txt").child_value("e"), "5");
    pugi::xml_node pipe = ChildByName(Root(), "b", "pipe.mp3");
    EXPECT_EQ(ChildNames(pipe), (std::vector<std::string>{"c", "e", "d"}));
}

TEST_F(ScannerTest, SizesAndTotalsAreSixtyFourBit)
{
    std::string path = m_tree.File("root/huge.bin");
    ASSERT_EQ(truncate(path.c_str(), (5ll << 30) + 1), 0); // sparse
    EnrolAndParse(PlainRequest(m_tree.path() + "/root"));
    // 5368709121 is above 4294967296; cut to 32 bits it would read 1073741825.
    EXPECT_STREQ(ChildByName(Root(), "b", "huge.bin").child_value("e"), "5368709121");
    // The entry's total is in units of 1048576 bytes. The size is 5120 of them and one byte, which
    // is dropped.
    EXPECT_STREQ(m_library.Entry(m_number).child_value("m"), "5120");
}

TEST_F(ScannerTest, CancelledScanLeavesWellFormedDocument)
{
    m_tree.Files("root/a", 20);
    m_tree.Files("root/b", 20);
    CCatalogScanner scanner(m_library.doc(), m_library.file().GetStorage());
    ScanProgress progress;
    ScanSettings settings;
    settings.Attach(progress);
    settings.categoryPath = m_library.category();
    settings.maximumDepth = 255;
    scanner.BeginScan(&settings, m_tree.path() + "/root", false);
    ASSERT_TRUE(scanner.BeginXmlOutput(13));
    // Cleared after the document was begun and before the walk, so the walk has to notice it
    // before it writes its first item.
    progress.continueScan.store(false);
    scanner.ScanFolderTree(DEFAULT_SCAN_OPTIONS);
    // Finishing must work after a cancel too, because it closes the document that BeginXmlOutput
    // opened.
    ASSERT_TRUE(scanner.FinishXmlOutput());
    pugi::xml_document document;
    m_library.Parse(ContentStreamName(m_library.category(), scanner.EntryNumber()), document);
    EXPECT_TRUE(document.document_element().children().empty());
}

// A cancel while thumbnails are being read ahead ends the walk with a
// well-formed document; the readings not yet under way are dropped.
TEST_F(ScannerTest, CancelDuringThumbnailsEndsTheWalkAndItsReadings)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    m_tree.Folder("root/sub");
    // Odd numbers go to the root and even ones to sub, 100 each, so there are pictures left to
    // read when the cancel comes.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(picture.save(QString::fromStdString(m_tree.path() + (i % 2 ? "/root/p" : "/root/sub/p") +
                                                        std::to_string(i) + ".jpg"),
                                 "JPEG"));
    CCatalogScanner scanner(m_library.doc(), m_library.file().GetStorage());
    ScanProgress progress;
    ScanSettings settings;
    settings.Attach(progress);
    settings.categoryPath = m_library.category();
    scanner.BeginScan(&settings, m_tree.path() + "/root", false);
    ASSERT_TRUE(scanner.BeginXmlOutput(13));
    // ScanFolderTree keeps this thread busy, so the cancel comes from another one. It waits for
    // ten files so that the walk is under way; the deadline ends the wait if the count never gets
    // there.
    std::thread canceller([&progress] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (progress.files.load() < 10 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        progress.continueScan.store(false);
    });
    scanner.ScanFolderTree(DEFAULT_SCAN_OPTIONS);
    // The thread uses progress, and destroying a std::thread that was not joined ends the program.
    canceller.join();
    ASSERT_TRUE(scanner.FinishXmlOutput());
    pugi::xml_document document;
    m_library.Parse(ContentStreamName(m_library.category(), scanner.EntryNumber()), document);
    // How far the walk got depends on the machine; each file it wrote is whole.
    for (const pugi::xpath_node& file : document.select_nodes("//*[local-name()='b']"))
        EXPECT_TRUE(file.node().child("z")) << file.node().child_value("c");
}

TEST_F(ScannerTest, DiscWalkWritesTracksHiddenFoldersAndIgnoresTheFilter)
{
    m_tree.File("root/.hidden/a.txt");
    CCatalogScanner scanner(m_library.doc(), m_library.file().GetStorage());
    ScanProgress progress;
    ScanSettings settings;
    settings.Attach(progress);
    settings.categoryPath = m_library.category();
    scanner.BeginScan(&settings, m_tree.path() + "/root", true);
    // In a folder walk this mask would drop a.txt, and .hidden would be skipped in the root. The
    // disc walk must record both.
    ASSERT_TRUE(scanner.SetTypeMasks({"*.mp3"}));
    ASSERT_TRUE(scanner.BeginXmlOutput(3));
    scanner.WriteAudioTrack("", 4500, "", "A & B", "", "");
    scanner.WriteAudioTrack("Two", 75, "ISRC1", "", "C", "D");
    EXPECT_EQ(scanner.ScanDiscTree(DEFAULT_SCAN_OPTIONS), 2u);
    ASSERT_TRUE(scanner.FinishXmlOutput());
    pugi::xml_document document;
    m_library.Parse(ContentStreamName(m_library.category(), scanner.EntryNumber()), document);
    EXPECT_TRUE(ChildByName(ChildByName(document.document_element(), "a", ".hidden"), "b", "a.txt"));
    // A CD-Extra's tracks come first, then the data session's files.
    pugi::xml_node first = document.document_element().first_child();
    // An empty argument writes no element, apart from the name: c is there although the first
    // track was given none. The second track has g, k and l for its filled arguments and no j.
    EXPECT_EQ(ChildNames(first), (std::vector<std::string>{"c", "f", "e", "j"}));
    EXPECT_EQ(AllText(first.child("j")), "A & B");
    EXPECT_EQ(ChildNames(first.next_sibling()), (std::vector<std::string>{"c", "f", "e", "g", "k", "l"}));
    EXPECT_STREQ(first.next_sibling().child_value("e"), "75");
}

TEST(CountTest, PreCountsSeeEveryFileAndKeptFilesOnly)
{
    TempFolder tree;
    tree.File("r/a.mp3");
    tree.File("r/x/b.mp3");
    tree.File("r/x/c.txt");
    tree.File("r/.h/d.mp3");
    tree.Folder("r/empty");
    std::atomic<uint64_t> folders{0}, files{0};
    CountFolderTree(tree.path() + "/r", &folders, &files, nullptr);
    // The folders are x, .h and empty; the starting folder is not counted. The plain count takes
    // hidden folders and all file types.
    EXPECT_EQ(folders.load(), 3u);
    EXPECT_EQ(files.load(), 4u);

    TestLibrary library;
    CCatalogScanner scanner(library.doc(), library.file().GetStorage());
    ScanSettings settings;
    scanner.BeginScan(&settings, tree.path() + "/r", false);
    ASSERT_TRUE(scanner.SetTypeMasks({"*.mp3"}));
    // The counters are set back because they still hold the first count.
    folders = 0;
    files = 0;
    EXPECT_EQ(scanner.CountMatchingFiles(tree.path() + "/r", &folders, &files, nullptr), 1u);
    EXPECT_EQ(folders.load(), 2u);
    // These are a.mp3 and b.mp3. c.txt does not match, and d.mp3 lies in a hidden folder directly
    // in the root.
    EXPECT_EQ(files.load(), 2u);
    // A mask that takes every file switches the filter off, whatever stands beside it; so does an
    // empty list.
    EXPECT_FALSE(CCatalogScanner::IsTypeFilterActive({"*.mp3", "*.*"}));
    EXPECT_FALSE(CCatalogScanner::IsTypeFilterActive({}));
}

// The count lists folders on several threads: a tree wider than its queue
// and deeper than the walk's limit counts as a one-thread walk would, links
// to folders are not followed, and a cleared flag stops it.
TEST(CountTest, TreeCountOnSeveralThreadsMatchesTheTree)
{
    TempFolder tree;
    uint64_t expectedFolders = 0, expectedFiles = 0;
    for (int i = 0; i < 150; ++i) {
        const std::string folder = "r/w" + std::to_string(i);
        // Gives 0 to 3 files, so folders without files of their own are in the tree too. Over the
        // loop this makes 300 folders and 373 files: 223 here and 150 in the inner folders.
        tree.Files(folder, i % 4);
        tree.Files(folder + "/inner", 1);
        expectedFolders += 2;
        expectedFiles += i % 4 + 1;
    }
    std::string deep = "r/deep";
    for (int level = 0; level < CCatalogScanner::MAX_WALK_DEPTH + 5; ++level)
        deep += "/n";
    // Lies beyond the limit, so it is left out of expectedFiles on purpose.
    tree.File(deep + "/below-the-limit.txt");
    // Folders up to the limit count; the last counted one is not listed.
    expectedFolders += CCatalogScanner::MAX_WALK_DEPTH;
    // w1 has a file and a folder of its own, so following the link would make both counts too
    // high.
    ASSERT_EQ(symlink((tree.path() + "/r/w1").c_str(), (tree.path() + "/r/link").c_str()), 0);
    std::atomic<uint64_t> folders{0}, files{0};
    CountFolderTree(tree.path() + "/r", &folders, &files, nullptr);
    EXPECT_EQ(folders.load(), expectedFolders);
    EXPECT_EQ(files.load(), expectedFiles);

    // The flag means "go on", like continueScan, so false asks for a stop.
    const std::atomic<bool> stopped{false};
    folders = 0;
    files = 0;
    CountFolderTree(tree.path() + "/r", &folders, &files, &stopped);
    EXPECT_EQ(folders.load() + files.load(), 0u);
}

} // namespace
} // namespace orbica::enrol::test
