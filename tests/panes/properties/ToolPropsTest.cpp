// orbica-tool props over a library made by orbica-tool lib: the page's
// pairs, and --set writing back through the page's commit, saved to the
// file, with refused values leaving the file as it was.
#include "tests/platform/storage/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using orbica::storage::test::RunCommand;
using orbica::storage::test::ScratchFolder;
using orbica::storage::test::ShellQuote;
using orbica::storage::test::ReadWholeFile;

// Quoting each word lets values such as "<Best>" and "Tom & Jerry" reach the tool whole instead of
// being read by the shell. Error output is merged into the same text, so the tests can look for
// messages there. ORBICA_BIN_DIR, when set, takes precedence over the build folder.
int Tool(const std::vector<std::string>& words, std::string* output)
{
    const char* bin = std::getenv("ORBICA_BIN_DIR");
    std::string command = ShellQuote(std::string(bin ? bin : ORBICA_BINARY_DIR "/bin") + "/orbica-tool");
    for (const std::string& word : words)
        command += " " + ShellQuote(word);
    return RunCommand(command + " 2>&1", output);
}

class ToolPropsTest : public ::testing::Test {
protected:
    // Makes category 1 with a single entry, addressed as "1:1" below. Each step needs the one
    // before it, so a failure ends the setup.
    void SetUp() override
    {
        std::string out;
        ASSERT_EQ(Tool({"lib", "new", m_library}, &out), 0) << out;
        ASSERT_EQ(Tool({"lib", "addcat", m_library, "/", "Music"}, &out), 0) << out;
        ASSERT_EQ(Tool({"lib", "addentry", m_library, "1", "Live", "--type", "1", "--tracks", "12", "--price", "12.5"},
                       &out),
                  0)
            << out;
    }

    // For runs that must succeed, since it expects exit status 0. Tests of refused input call Tool
    // directly.
    std::string Page(const std::string& position, const std::vector<std::string>& more = {})
    {
        std::vector<std::string> words = {"props", m_library, position};
        words.insert(words.end(), more.begin(), more.end());
        std::string out;
        EXPECT_EQ(Tool(words, &out), 0) << out;
        return out;
    }

    ScratchFolder m_folder;
    // Must stay below m_folder: members are initialised in the order of declaration, and this one
    // asks the folder for its path.
    std::string m_library = m_folder.file("shelf.cds");
};

TEST_F(ToolPropsTest, PrintsThePagesPairs)
{
    const std::string audio = Page("1:1");
    EXPECT_EQ(audio.rfind("page=prop_audiocd\nfilename=CD: Live\n", 0), 0u) << audio;
    // The entry was added without a playing time, so its length is printed as 0:0.
    EXPECT_NE(audio.find("\ntracks=12\nlength=0:0\n"), std::string::npos) << audio;
    EXPECT_NE(audio.find("\nprice=12.5\n"), std::string::npos) << audio;
    // The number form is the decimal point followed by the group separator, so ",." is the German
    // form and 12.5 is printed as 12,5.
    EXPECT_NE(Page("1:1", {"--number-form", ",."}).find("\nprice=12,5\n"), std::string::npos);
    // The library page prints its price with two decimals, whereas the entry's page shows 12.5 as
    // it was stored.
    EXPECT_EQ(Page("/"), "page=prop_lib\ncats=1\ncds=1\nfolders=0\nprice=12.50\ntracks=12\n");
    EXPECT_EQ(Page("1").rfind("page=prop_cat\nfilename=Category: Music\n", 0), 0u);

    std::string out;
    EXPECT_EQ(Tool({"props", m_library, "1:2"}, &out), 1);
    EXPECT_NE(out.find("no such category or entry"), std::string::npos) << out;
}

TEST_F(ToolPropsTest, SetWritesBackAndSaves)
{
    // One --set takes several id=value words. The doubled backslash passes a backslash and an n to
    // the tool, not a line break, and the page prints the same two characters.
    const std::string page = Page("1:1", {"--number-form", ",.", "--set", "price=1.234,50", "year=1999",
                                          "comment=Tom & Jerry\\nsecond line", "album=<Best>"});
    EXPECT_NE(page.find("\nprice=1234,50\n"), std::string::npos) << page;
    // Read again from the file, in the C form.
    const std::string reread = Page("1:1");
    EXPECT_NE(reread.find("\nprice=1234.50\n"), std::string::npos) << reread;
    EXPECT_NE(reread.find("\nyear=1999\n"), std::string::npos);
    EXPECT_NE(reread.find("\nalbum=<Best>\n"), std::string::npos);
    EXPECT_NE(reread.find("\ncomment=Tom & Jerry\\nsecond line\n"), std::string::npos) << reread;
}

TEST_F(ToolPropsTest, RefusedValuesLeaveTheFileAlone)
{
    const std::string before = ReadWholeFile(m_library);
    // Where album=New comes before a bad price, the good value must be dropped along with the
    // refused one. "12,50" fails without --number-form because the comma then separates groups and
    // two digits are no full group.
    struct Case {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{"--number-form", ",.", "--set", "album=New", "price=12.50"}, "price: \"12.50\" is not a price"},
        {{"--set", "album=New", "price=12,50"}, "price: \"12,50\" is not a price"},
        {{"--set", "year=0"}, "year: \"0\" is not a year"},
        {{"--set", "filename=Other"}, "filename: not an editable field of the page prop_audiocd"},
        {{"--set", "comment"}, "usage:"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"props", m_library, "1:1"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::string out;
        EXPECT_NE(Tool(words, &out), 0) << c.message;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    // Compared once after the loop, as the cases share one library: a write by any of them would
    // still show in the file.
    EXPECT_EQ(ReadWholeFile(m_library), before);
}

} // namespace
