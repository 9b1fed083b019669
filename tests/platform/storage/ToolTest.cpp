// orbica-tool storage: the subcommands end to end, and their failures.
#include "tests/platform/storage/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orbica::storage::test;

namespace {

std::string Tool()
{
    const char* folder = std::getenv("ORBICA_BIN_DIR");
    return std::string(folder ? folder : ORBICA_BINARY_DIR "/bin") + "/orbica-tool";
}

int RunTool(const std::string& arguments, std::string* output = nullptr)
{
    return RunCommand(ShellQuote(Tool()) + " " + arguments, output);
}

} // namespace

TEST(StorageTool, PutListCatMoveRemove)
{
    if (RunCommand("test -x " + ShellQuote(Tool())) != 0)
        GTEST_SKIP() << "orbica-tool is not built";
    ScratchFolder folder;
    const std::string file = ShellQuote(folder.file("lib.cds"));
    const std::string big = folder.file("big.bin");
    WriteWholeFile(big, PatternBytes(100000, 3));

    ASSERT_EQ(RunTool("storage put " + file + " categories < /dev/null"), 0); // creates the file
    ASSERT_EQ(RunTool("storage put " + file + " img1-2 < " + ShellQuote(big)), 0);
    ASSERT_EQ(RunCommand("printf 'hello' | " + ShellQuote(Tool()) + " storage put " + file + " col-1.xml"), 0);
    std::string output;
    ASSERT_EQ(RunTool("storage ls " + file, &output), 0);
    EXPECT_EQ(output, "img1-2\tstream\t100000\ncol-1.xml\tstream\t5\ncategories\tstream\t0\n");
    ASSERT_EQ(RunTool("storage cat " + file + " img1-2", &output), 0);
    EXPECT_EQ(output, PatternBytes(100000, 3));

    ASSERT_EQ(RunTool("storage mv " + file + " col-1.xml col-2.xml"), 0);
    ASSERT_EQ(RunTool("storage rm " + file + " img1-2"), 0);
    ASSERT_EQ(RunTool("storage ls " + file, &output), 0);
    EXPECT_EQ(output, "col-2.xml\tstream\t5\ncategories\tstream\t0\n");
}

TEST(StorageTool, FailuresGoToStandardErrorWithStatusOne)
{
    if (RunCommand("test -x " + ShellQuote(Tool())) != 0)
        GTEST_SKIP() << "orbica-tool is not built";
    ScratchFolder folder;
    const std::string file = ShellQuote(folder.file("lib.cds"));
    ASSERT_EQ(RunTool("storage put " + file + " a < /dev/null"), 0);
    // A damaged copy: the FAT location in the header points outside the file.
    std::string damaged = ReadWholeFile(folder.file("lib.cds"));
    damaged[76] = '\x7f';
    WriteWholeFile(folder.file("bad.cds"), damaged);
    WriteWholeFile(folder.file("text.txt"), "plain text, no compound file");

    struct Case {
        std::string arguments;
        int status;
        const char* says;
    } cases[] = {
        {"storage cat " + file + " missing", 1, "not found"},
        {"storage rm " + file + " missing", 1, "not found"},
        {"storage mv " + file + " missing other", 1, "not found"},
        {"storage ls " + ShellQuote(folder.file("bad.cds")), 1, "corrupt"},
        {"storage ls " + ShellQuote(folder.file("text.txt")), 1, "not this format"},
        {"storage ls " + ShellQuote(folder.file("none.cds")), 1, "not found"},
        {"storage put " + file + " bad/name < /dev/null", 1, "bad element name"},
        {"storage frobnicate " + file, 2, "usage"},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(RunCommand(ShellQuote(Tool()) + " " + c.arguments + " 2>&1 >/dev/null", &errors), c.status)
            << c.arguments;
        EXPECT_NE(errors.find(c.says), std::string::npos) << c.arguments << ": " << errors;
    }
}
