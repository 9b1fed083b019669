// orbica-tool lib add-disc and lib disc-contents end to end.
#include "DiscTestSupport.h"

#include "../../drives/CddbServerFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace orbica::enrol::test {
namespace {

// errors holds standard error, where the tool also writes its --log, so the drive commands are
// checked there.
struct Output {
    int status = -1;
    std::string text;
    std::string errors;
};

// Adds discs from model files to a library through the built tool and reads the entries back.
// SetUp makes the library with one category, and two files that stand in for the contents of any
// mounted disc. AddDisc builds the usual command line on top of Tool, and ExpectLockedThenUnlocked
// checks the log it produced.
class AddDiscTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* bin = std::getenv("ORBICA_BIN_DIR");
        m_tool = std::string(bin ? bin : ORBICA_BINARY_DIR "/bin") + "/orbica-tool";
        if (!std::filesystem::exists(m_tool))
            GTEST_SKIP() << "orbica-tool is not built";
        m_library = m_folder.path() + "/discs.cds";
        // Tool needs m_tool, and the category needs the library, so the order of these steps is
        // fixed. A failure here keeps the test body from running.
        ASSERT_EQ(Tool({"lib", "new", m_library}).status, 0);
        ASSERT_EQ(Tool({"lib", "addcat", m_library, "/", "Discs"}).status, 0);
        m_files.File("readme.txt", "hello");
        m_files.File("data/x.bin", "1234");
    }
    Output Tool(const std::vector<std::string>& args)
    {
        // One file serves every call. The shell empties it at each start, so it holds the messages
        // of the latest run.
        const std::string errors = m_folder.path() + "/errors.txt";
        std::string command = "'" + m_tool + "'";
        for (const std::string& arg : args)
            command += " '" + arg + "'";
        command += " 2>'" + errors + "'";
        Output out;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return out;
        char block[4096];
        size_t count = 0;
        while ((count = std::fread(block, 1, sizeof block, pipe)) > 0)
            out.text.append(block, count);
        const int status = ::pclose(pipe);
        out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Read after pclose, when the tool has ended and its messages are complete.
        std::ifstream file(errors);
        out.errors.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return out;
    }
    Output AddDisc(const std::string& model, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"lib", "add-disc", m_library, "1", "--fake", drives::test::ModelPath(model),
                                         "--mount", m_files.path(), "--log"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Tool(args);
    }
    // The tray commands of a --log: the lock first, an unlock last.
    static void ExpectLockedThenUnlocked(const std::string& log)
    {
        // The two commands differ in their fifth byte: 01 locks and 00 unlocks. Searching for the
        // first lock and the last unlock allows further unlocks in between.
        const size_t lock = log.find("1e 00 00 00 01 00");
        const size_t unlock = log.rfind("1e 00 00 00 00 00");
        ASSERT_NE(lock, std::string::npos) << log;
        ASSERT_NE(unlock, std::string::npos) << log;
        EXPECT_LT(lock, unlock);
        EXPECT_EQ(log.find("1e 00 00 00 01 00", lock + 1), std::string::npos) << "one lock only";
    }

    TempFolder m_folder;
    TempFolder m_files;
    std::string m_tool;
    std::string m_library;
};

TEST_F(AddDiscTool, EachKindOfDiscBecomesAnEntry)
{
    // All discs go into the same category of one library, so the order of the table decides the
    // positions: the third disc added is 1:3.
    struct Case {
        const char* model;
        const char* position;
        bool tracks, files;
    } cases[] = {{"audio-isrc-from-3.json", "1:1", true, false},
                 {"data.json", "1:2", false, true},
                 {"cd-extra.json", "1:3", true, true},
                 {"dvd-rom.json", "1:4", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Output added = AddDisc(c.model, {"--label", std::string("Disc ") + c.position});
        ASSERT_EQ(added.status, 0) << added.errors;
        EXPECT_EQ(added.text, std::string(c.position) + "\n");
        ExpectLockedThenUnlocked(added.errors);
        Output content = Tool({"lib", "content", m_library, c.position});
        ASSERT_EQ(content.status, 0);
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(content.text.c_str()));
        // The mount folder is passed for each disc, the audio disc too. Its readme.txt must not
        // appear there, because that disc has no data to list.
        EXPECT_EQ(bool(ChildByName(document.document_element(), "b", "Track 1")), c.tracks);
        EXPECT_EQ(bool(ChildByName(document.document_element(), "b", "readme.txt")), c.files);
        Output contents = Tool({"lib", "disc-contents", m_library, c.position});
        ASSERT_EQ(contents.status, 0);
        EXPECT_EQ(contents.text.find("<track-item>") != std::string::npos, c.tracks) << "files are no tracks";
    }
    Output tree = Tool({"lib", "tree", m_library});
    EXPECT_NE(tree.text.find("1:4\tentry\tDisc 1:4"), std::string::npos) << tree.text;
}

TEST_F(AddDiscTool, CddbTextsAndOptionsReachTheEntry)
{
    // The rig reads the same model as the tool will, so the id it works out is the one the tool
    // asks the server about.
    drives::test::FakeDriveRig rig("audio-isrc-from-3.json");
    drives::CddbDiscId id;
    ASSERT_TRUE(rig.manager.GetDiscId(rig.index, &id));
    // The handler refers to id, which is declared before the server and therefore outlives it.
    drives::test::CddbServerFixture server([&](const std::string& request) {
        using F = drives::test::CddbServerFixture;
        // The query is answered with one exact match. Any other request gets the entry itself,
        // which ends with a line holding a single dot.
        if (request.find("cddb+query+") != std::string::npos)
            return drives::test::CannedAnswer {F::HttpAnswer("200 jazz " + id.hex() + " Quartet / Live\r\n")};
        return drives::test::CannedAnswer {
            F::HttpAnswer("210 jazz " + id.hex() + " entry\r\n# xmcd\r\nDISCID=" + id.hex() +
                          "\r\nDTITLE=Quartet / Live\r\nDYEAR=1961\r\nTTITLE0=Intro\r\n.\r\n")};
    });
    Output added = AddDisc("audio-isrc-from-3.json", {"--cddb", server.url(), "--options", "78", "--genre-category"});
    ASSERT_EQ(added.status, 0) << added.errors;
    // Reads as entry 1 in sub-category 1 of category 1.
    EXPECT_EQ(added.text, "1/1:1\n") << "a sub-category named after the genre";
    Output contents = Tool({"lib", "disc-contents", m_library, "1/1:1"});
    // DTITLE is split at " / " into artist and album. The genre comes from the server's category
    // jazz, written with a capital.
    EXPECT_NE(contents.text.find("<album>Live</album><artist>Quartet</artist><genre>Jazz</genre><year>1961</year>"),
              std::string::npos)
        << contents.text;
    EXPECT_NE(contents.text.find("<track-name>Intro</track-name>"), std::string::npos);
    Output tree = Tool({"lib", "tree", m_library});
    EXPECT_NE(tree.text.find("1/1\tcategory\tJazz"), std::string::npos) << tree.text;
}

TEST_F(AddDiscTool, RefusalsUnlockAndChangeNothing)
{
    // A data disc that cannot be mounted.
    Output failed = Tool({"lib", "add-disc", m_library, "1", "--fake", drives::test::ModelPath("data.json"), "--log"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.errors.find("is not mounted"), std::string::npos) << failed.errors;
    // The drive is already locked when the mount is found missing, so the failing path has to
    // unlock it too.
    ExpectLockedThenUnlocked(failed.errors);
    // The tree still shows the category alone, so no half-made entry is left behind.
    EXPECT_EQ(Tool({"lib", "tree", m_library}).text, "1\tcategory\tDiscs\n");

    EXPECT_EQ(AddDisc("empty.json").status, 1) << "no disc";
    // Status 2 marks a command line that cannot be used, as with the option value zz below; status
    // 1 marks a disc or an entry that is not there.
    EXPECT_EQ(Tool({"lib", "add-disc", m_library, "1"}).status, 2) << "no --fake";
    EXPECT_EQ(AddDisc("data.json", {"--options", "zz"}).status, 2);
    EXPECT_EQ(Tool({"lib", "disc-contents", m_library, "1:7"}).status, 1);
}

} // namespace
} // namespace orbica::enrol::test
