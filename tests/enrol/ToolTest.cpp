// orbica-tool picture, lib add-folder and lib content end to end.
#include "EnrolTestSupport.h"

#include "enrol/ContentDocument.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace orbica::enrol::test {
namespace {

// A status of -1 means that the tool could not be started or did not end by exiting, for example
// because of a signal.
struct Output {
    int status = -1;
    std::string text;
};

// Runs the built orbica-tool through the shell and checks its exit status and what it prints. Each
// test has a fresh folder for its library, and state passes from one call to the next through the
// library file alone.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* bin = std::getenv("ORBICA_BIN_DIR");
        // The environment variable must name the folder that holds the tool itself; "/bin" is
        // added to the built-in path only.
        m_tool = std::string(bin ? bin : ORBICA_BINARY_DIR "/bin") + "/orbica-tool";
        // Skipping in SetUp also keeps the test body from running.
        if (!std::filesystem::exists(m_tool))
            GTEST_SKIP() << "orbica-tool is not built";
        m_library = m_folder.path() + "/tool.cds";
    }
    // Runs the tool with arguments (each single-quoted); standard error goes
    // to errors when given.
    Output Tool(const std::vector<std::string>& args, const std::string& errors = "/dev/null")
    {
        // The quotes keep the shell from acting on characters such as & and *. An argument must
        // not contain a single quote, which would end its quoting.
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
        // Everything is read before pclose, because a tool still writing to a full pipe would
        // otherwise not finish normally.
        while ((count = std::fread(block, 1, sizeof block, pipe)) > 0)
            out.text.append(block, count);
        int status = ::pclose(pipe);
        out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }

    TempFolder m_folder;
    std::string m_tool;
    std::string m_library;
};

TEST_F(ToolTest, AddFolderThenShowItsContentAndParts)
{
    TempFolder tree;
    tree.File("root/a&b.txt", "abc");
    tree.File("root/song.mp3", "not really");
    tree.Files("root/many", 1001);
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(tree.path() + "/root/pic.png"), "PNG"));

    ASSERT_EQ(Tool({"lib", "new", m_library}).status, 0);
    ASSERT_EQ(Tool({"lib", "addcat", m_library, "/", "Folders"}).status, 0);
    Output added = Tool({"lib", "add-folder", m_library, "1", tree.path() + "/root", "--label", "Root", "--thumbs",
                         "--masks", "*.mp3", "--exclude", "--depth", "3"});
    ASSERT_EQ(added.status, 0);
    // The printed position is the category's number and the entry's number; the later calls use it
    // to name the entry.
    EXPECT_EQ(added.text, "1:1\n");

    Output content = Tool({"lib", "content", m_library, "1:1"});
    ASSERT_EQ(content.status, 0);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(content.text.c_str()));
    pugi::xml_node root = document.document_element();
    EXPECT_TRUE(ChildByName(root, "b", "a&b.txt"));
    EXPECT_FALSE(ChildByName(root, "b", "song.mp3")) << "excluded by the mask";
    EXPECT_TRUE(ChildByName(root, "b", "pic.png").child("y"));
    // 1001 files are one over the limit for inline contents, so many moves to part 1.
    EXPECT_STREQ(ChildByName(root, "a", "many").child_value("d7"), "1");

    Output part = Tool({"lib", "content", m_library, "1:1", "--part", "1"});
    ASSERT_EQ(part.status, 0);
    pugi::xml_document partDocument;
    ASSERT_TRUE(partDocument.load_string(part.text.c_str()));
    EXPECT_STREQ(partDocument.document_element().attribute("i").value(), "-1");
    EXPECT_STREQ(partDocument.document_element().child_value("e2"), "many");

    EXPECT_NE(Tool({"lib", "content", m_library, "1:1", "--part", "2"}).status, 0);
    EXPECT_NE(Tool({"lib", "content", m_library, "1:9"}).status, 0);
    // Status 1 is for a request that is refused, status 2 for an option the tool does not know.
    EXPECT_EQ(Tool({"lib", "add-folder", m_library, "1", tree.path()}).status, 1) << "no label";
    EXPECT_EQ(Tool({"lib", "add-folder", m_library, "1", tree.path(), "--label", "x", "--bogus"}).status, 2);

    Output picture = Tool({"picture", tree.path() + "/root/pic.png"});
    ASSERT_EQ(picture.status, 0);
    // The picture was saved without an alpha channel, so PNG stores three bytes for each pixel.
    EXPECT_EQ(picture.text, "width: 20\nheight: 10\nbits per pixel: 24\n");
    EXPECT_EQ(Tool({"picture", tree.path() + "/root/a&b.txt"}).status, 1);
}

TEST_F(ToolTest, AddFolderTellsWhatItRecordedWithoutContents)
{
    TempFolder tree;
    std::string rel = "root";
    // The root is level 1, so the chain reaches level MAX_LISTED_LEVEL + 2. The folder one level
    // above its end is recorded without contents, and the last one is not seen; hence one folder
    // in the message.
    for (int i = 0; i < MAX_LISTED_LEVEL + 1; ++i)
        rel += "/d";
    tree.Folder(rel);
    ASSERT_EQ(Tool({"lib", "new", m_library}).status, 0);
    ASSERT_EQ(Tool({"lib", "addcat", m_library, "/", "Folders"}).status, 0);
    const std::string errors = m_folder.path() + "/errors.txt";
    // Folders left without contents are no failure: the status stays 0 and the message goes to
    // standard error.
    EXPECT_EQ(Tool({"lib", "add-folder", m_library, "1", tree.path() + "/root", "--label", "Deep"}, errors).status, 0);
    std::ifstream file(errors);
    // The extra parentheses keep this from being read as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "orbica-tool: 1 folder(s) lie deeper than " + std::to_string(MAX_LISTED_LEVEL) +
                        " levels; they are recorded with their names and times, without their contents.\n");
}

} // namespace
} // namespace orbica::enrol::test
