// orbica-tool playlist over a small library whose entry lies in a folder
// at hand: the play order by the track list's columns, a seeded shuffle
// that repeats, and the ASX file (golden), whose URLs are escaped.
#include "tests/platform/storage/TestFiles.h"

#include "catalogue/StorageHelpers.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace orbica;
using orbica::storage::test::ReadWholeFile;
using orbica::storage::test::RunCommand;
using orbica::storage::test::ScratchFolder;
using orbica::storage::test::ShellQuote;
using orbica::storage::test::WriteWholeFile;

// Runs orbica-tool through the shell and returns the command's result, with its standard output in
// output. Each word is quoted because the names used here hold spaces, & and <, which the shell
// would otherwise act on. Error text is dropped so that it cannot mix with the output.
int Tool(const std::vector<std::string>& words, std::string* output)
{
    // A folder named in the environment goes before the one fixed at build time.
    const char* bin = std::getenv("ORBICA_BIN_DIR");
    std::string command = ShellQuote(std::string(bin ? bin : ORBICA_BINARY_DIR "/bin") + "/orbica-tool");
    for (const std::string& word : words)
        command += " " + ShellQuote(word);
    return RunCommand(command + " 2>/dev/null", output);
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again: turning & into &amp; at position 1 continues at position 6. The searched
// text must not be empty, since an empty string is found at each position and the loop would not
// end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The entry's folder "Rock & Roll/live" holds three tracks and a text file.
const char* CONTENT = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a1 xmlns=\"urn:CDs\" i=\"13\">"
                      "<a><c>live</c><d>0</d>"
                      "<b><c>b song.ogg</c><e>10</e><m>Vorbis</m><r>Beta</r><a8>2</a8><q>0:02</q></b>"
                      "<b><c>a.mp3</c><e>10</e><n>Stereo</n><a8>1</a8><q>0:03</q></b>"
                      "<b><c>c#&lt;1&gt;.ogg</c><e>10</e><m>Vorbis</m><r>gamma</r><q>0:01</q></b>"
                      "<b><c>notes.txt</c><e>10</e></b></a></a1>";

// Builds the same entry twice, as real files in a scratch folder and as a library file on disk,
// because the tool is a process of its own and sees only what was saved.
class ToolPlaylistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_disc = m_folder.path() + "/Rock & Roll";
        std::filesystem::create_directories(m_disc + "/live");
        for (const char* name : {"b song.ogg", "a.mp3", "c#<1>.ogg", "notes.txt"})
            WriteWholeFile(m_disc + "/live/" + name, "x");
        library::CLibraryFile file;
        // CreateLibrary, LoadXml and Save return something that is true on failure, hence the
        // opposite check from the calls that return success.
        ASSERT_FALSE(file.CreateLibrary(m_library));
        CCatalogXmlDoc& doc = file.GetCatalogDoc();
        library::CategoryPath music;
        ASSERT_TRUE(library::AddCategory(doc, "Music", "", &music));
        const uint16_t entry = library::AddDisc(doc, music, "Concerts");
        // The "1:1" on the tool's command lines relies on this number and on Music being the first
        // category.
        ASSERT_EQ(entry, 1);
        pugi::xml_node element = library::FindDisc(doc, music, entry);
        doc.SetChildText(element, library::INDEX_MEDIA_TYPE, "13", nullptr);
        // The play paths are built from this location, the content's folder "live" and the file
        // name.
        doc.SetChildText(element, library::INDEX_LOCATION, m_disc, nullptr);
        CCatalogXmlDoc content;
        ASSERT_FALSE(content.LoadXml(CONTENT));
        // The entry's content goes into a stream of its own inside the library file, so it has to
        // be written before Save.
        ASSERT_TRUE(SaveXmlToStorageStream(*content.GetDocument(), library::ContentStreamName(music, entry),
                                           file.GetCompoundFile()));
        ASSERT_FALSE(file.Save());
    }

    std::string Run(const std::vector<std::string>& more)
    {
        std::vector<std::string> words = {"playlist", m_library, "1:1", "/live", "--asx", m_asx};
        words.insert(words.end(), more.begin(), more.end());
        std::string out;
        // ASSERT macros work only in functions that return void, so a failing run is recorded here
        // and the test goes on with the output.
        EXPECT_EQ(Tool(words, &out), 0) << out;
        return ReplaceAll(ReplaceAll(out, m_disc, "<D>"), m_asx, "<ASX>");
    }

    ScratchFolder m_folder;
    std::string m_disc;
    // Members are initialised in the order of their declaration, so m_folder has to stand above
    // the paths made from it.
    std::string m_library = m_folder.file("shelf.cds");
    std::string m_asx = m_folder.file("order.asx");
};

TEST_F(ToolPlaylistTest, PrintsThePlayOrderAndWritesTheAsx)
{
    // Without a shuffle the first two numbers, play position and row, are equal. The track without
    // a number comes first with an empty field, a.mp3 shows its file name for want of a title, and
    // notes.txt, which has no audio details, is left out.
    EXPECT_EQ(Run({}), "0\t0\t\tgamma\t<D>/live/c#<1>.ogg\n"
                       "1\t1\t1\ta.mp3\t<D>/live/a.mp3\n"
                       "2\t2\t2\tBeta\t<D>/live/b song.ogg\n"
                       "asx <ASX>\n");
    // The folder's "Rock & Roll" is escaped in the file, as every other name.
    EXPECT_EQ(ReplaceAll(ReadWholeFile(m_asx), m_folder.path() + "/Rock%20&amp;%20Roll", "<D>"),
              "<ASX version = \"3.0\">\n"
              "<TITLE>Orbica+ Playlist</TITLE>\n"
              "<ENTRY>\n<Ref href = \"file://<D>/live/c%23&lt;1&gt;.ogg\"/>\n</Entry>\n"
              "<ENTRY>\n<Ref href = \"file://<D>/live/a.mp3\"/>\n</Entry>\n"
              "<ENTRY>\n<Ref href = \"file://<D>/live/b%20song.ogg\"/>\n</Entry>\n"
              "</ASX>\n");

    // Sixteen characters reach just into the path, which shows the leading track but not the order
    // of the others.
    EXPECT_EQ(Run({"--sort", "1", "--descending"}).substr(0, 16), "0\t0\t\tgamma\t<D>/l");
    EXPECT_EQ(Run({"--sort", "2"}).substr(0, 16), "0\t0\t\tgamma\t<D>/l");
}

TEST_F(ToolPlaylistTest, AShuffleFollowsItsSeedAndBeginsWithTheFirstRow)
{
    const std::string first = Run({"--shuffle", "42"});
    EXPECT_EQ(first, Run({"--shuffle", "42"}));
    // Searching backwards from position 0 can match only at the start, so this checks that play
    // position 0 holds row 0.
    EXPECT_EQ(first.rfind("0\t0\t", 0), 0u) << first;
    for (const char* name : {"c#<1>.ogg", "a.mp3", "b song.ogg"})
        EXPECT_NE(first.find(std::string("/live/") + name + "\n"), std::string::npos) << first;
    std::string out;
    // These two go past Run, which expects the result 0. A negative seed gives 2, an entry that is
    // not in the library gives 1.
    EXPECT_EQ(Tool({"playlist", m_library, "1:1", "/live", "--shuffle", "-1"}, &out), 2);
    EXPECT_EQ(Tool({"playlist", m_library, "1:9", "/live"}, &out), 1);
}

} // namespace
