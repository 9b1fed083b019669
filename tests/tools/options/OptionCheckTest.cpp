// The option check every orbica-tool command passes before it runs: --help
// and unknown options never reach a command (which would take them for a
// file or a name), the options of the usage lines do.
#include "tools/orbica-tool/ToolCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using orbica::tool::Arguments;
using orbica::tool::CheckOptions;
using orbica::tool::ToolCommand;

// No case expects the status 99, so a check that ran the command and handed its result back would
// fail the comparison instead of passing for a refusal.
int Never(const Arguments&) { return 99; }

// One row of the table. A status means the check ended the call itself, 0 after help and 2 after
// an unknown option; passedOn is compared only when the status is empty, so the refusing rows
// leave it empty.
struct CheckCase {
    const char* label;
    Arguments args;
    std::optional<int> status; // nothing: the command runs
    Arguments passedOn;        // what it gets then
};

class OptionCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(OptionCheck, DecidesWhetherTheCommandRuns)
{
    // The check is given nothing but these usage texts to tell options apart. "--depth N" and the
    // quoted placeholder after --masks mark options that take the next word, so "--depth --help"
    // passes, while --flag stands alone and "--flag --bogus" ends with 2.
    const ToolCommand command{"demo", {"demo FILE [--flag] [--depth N] [--masks \"*.a\" [--not]]", "demo other [--part N]"},
                              Never};
    // A copy, because the check may change the list: {"file", "--", "--help", "-x"} comes back
    // without its "--".
    Arguments args = GetParam().args;
    EXPECT_EQ(CheckOptions(command, args), GetParam().status);
    if (!GetParam().status) {
        EXPECT_EQ(args, GetParam().passedOn);
    }
}

// The label becomes part of the test's name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionCheck,
    testing::Values(
        CheckCase{"help_anywhere", {"file", "--help"}, 0, {}},
        CheckCase{"short_help", {"-h"}, 0, {}},
        CheckCase{"unknown_long", {"file", "--bogus"}, 2, {}},
        CheckCase{"unknown_short", {"-x", "file"}, 2, {}},
        CheckCase{"known_of_any_line", {"other", "--part", "2", "--flag"}, std::nullopt, {"other", "--part", "2", "--flag"}},
        CheckCase{"value_may_look_like_an_option", {"file", "--depth", "--help"}, std::nullopt,
                  {"file", "--depth", "--help"}},
        CheckCase{"quoted_placeholder_takes_a_value", {"file", "--masks", "-odd", "--not"}, std::nullopt,
                  {"file", "--masks", "-odd", "--not"}},
        CheckCase{"flag_takes_no_value", {"file", "--flag", "--bogus"}, 2, {}},
        CheckCase{"numbers_and_dash_are_words", {"-5", "-", "-.5"}, std::nullopt, {"-5", "-", "-.5"}},
        CheckCase{"after_double_dash_nothing_is_checked", {"file", "--", "--help", "-x"}, std::nullopt,
                  {"file", "--help", "-x"}}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.label); });

// The status stays -1 when the pipe could not be opened or the tool did not exit by itself, so
// neither can be mistaken for an exit status of 0 or 2.
struct ToolRun {
    int status = -1;
    std::string out;
};

class ToolOptions : public testing::Test {
protected:
    void SetUp() override
    {
        const char* bin = std::getenv("ORBICA_BIN_DIR");
        m_tool = std::string(bin ? bin : ORBICA_BINARY_DIR "/bin") + "/orbica-tool";
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_folder = std::filesystem::temp_directory_path() / ("orbica-options-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Runs the tool in the test's folder; stdout only.
    ToolRun Tool(const std::string& arguments)
    {
        // The && keeps the tool from running anywhere else when the cd fails. The arguments stand
        // unquoted so that the shell splits them into words.
        const std::string command = "cd '" + m_folder.string() + "' && '" + m_tool + "' " + arguments + " 2>/dev/null";
        ToolRun run;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return run;
        char buffer[4096];
        size_t read = 0;
        // The output is read to its end before pclose, which waits for the tool; a tool still
        // writing into a full pipe would otherwise not finish normally.
        while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.out.append(buffer, read);
        const int status = pclose(pipe);
        // pclose gives a wait status, not the exit code, so the code has to be taken out of it; an
        // end by a signal becomes -1.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    bool FolderIsEmpty() const { return std::filesystem::is_empty(m_folder); }

    std::string m_tool;
    std::filesystem::path m_folder;
};

TEST_F(ToolOptions, EveryCommandShowsItsUsageForHelpAndRefusesUnknownOptions)
{
    // The command names, from the tool's own list.
    std::istringstream list(Tool("--help").out);
    std::vector<std::string> commands;
    for (std::string line; std::getline(list, line);)
        if (line.starts_with("  orbica-tool ")) {
            // The prefix is 14 characters long: two spaces, "orbica-tool" and one space. In "
            // orbica-tool lib new" the next space is at 17, so 3 characters are taken, "lib".
            // Without a further space the name runs to the end of the line.
            const std::string name = line.substr(14, line.find(' ', 14) - 14);
            // Usage lines of one command that follow each other count once.
            if (commands.empty() || commands.back() != name)
                commands.push_back(name);
        }
    // Without this an empty list would pass, as the loop below would check nothing.
    ASSERT_GE(commands.size(), 8u);
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const ToolRun help = Tool(command + " new made.cds --help");
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with("usage: orbica-tool " + command)) << help.out;
        EXPECT_EQ(Tool(command + " made.cds --no-such-option").status, 2);
        EXPECT_TRUE(FolderIsEmpty()) << "nothing ran";
    }
}

TEST_F(ToolOptions, LibraryVerbsTakeHelpAsHelpNotAsAName)
{
    EXPECT_EQ(Tool("lib new --help").status, 0);
    EXPECT_EQ(Tool("lib totals --help").status, 0);
    EXPECT_TRUE(FolderIsEmpty()) << "no library named \"--help\"";
    // Stops the test on failure, since the two calls below need this library.
    ASSERT_EQ(Tool("lib new lib.cds").status, 0);
    EXPECT_EQ(Tool("lib addcat lib.cds / Folders").out, "1\n");
    // The 1 is the category number printed by the call above, and "1:1" is the first entry in it.
    EXPECT_EQ(Tool("lib addentry lib.cds 1 Disc --type 3 --streams").out, "1:1\n") << "the verbs' options pass";
}

} // namespace
