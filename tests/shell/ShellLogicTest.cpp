// The main window's rules without a window: command line, title, placement,
// recent libraries, language texts.
#include "shell/CRecentLibraryList.h"
#include "shell/CSingleInstance.h"
#include "shell/CommandLineInfo.h"
#include "ui/LanguageResources.h"
#include "shell/MainFrameLogic.h"
#include "shell/SaveFailurePrompt.h"

#include "catalogue/settings/CSettingsStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>

using namespace orbica;
using namespace orbica::shell;

TEST(CommandLine, FlagsAndTheLibraryArgument)
{
    struct Case {
        std::vector<std::string> arguments;
        CommandLineInfo::Command command;
        std::string fileName;
        size_t flags;
    };
    // The rows fix where a flag ends and a file begins: "/x" is a flag, yet "/a.cds", also with a
    // single slash, is a file, and a lone "-" is taken as a file name. Flags by themselves leave
    // the command at Nothing.
    const Case cases[] = {
        {{}, CommandLineInfo::Command::Nothing, "", 0},
        {{"/x", "-y"}, CommandLineInfo::Command::Nothing, "", 2},
        {{"my.cds"}, CommandLineInfo::Command::Open, "my.cds", 0},
        {{"-x", "/home/me/lib.cds"}, CommandLineInfo::Command::Open, "/home/me/lib.cds", 1}, // an absolute path is no flag
        {{"/a.cds"}, CommandLineInfo::Command::Open, "/a.cds", 0},
        {{"one.cds", "two.cds"}, CommandLineInfo::Command::Open, "one.cds", 0},                // the first file wins
        {{"-"}, CommandLineInfo::Command::Open, "-", 0},
    };
    for (const Case& testCase : cases) {
        CommandLineInfo info = ParseCommandLine(testCase.arguments);
        EXPECT_EQ(info.command, testCase.command);
        EXPECT_EQ(info.fileName, testCase.fileName);
        EXPECT_EQ(info.flags.size(), testCase.flags);
    }
}

TEST(MainFrameTitle, Formats)
{
    EXPECT_EQ(FormatMainFrameTitle("", false), "Orbica+");
    // Without a path there is nothing to mark, so the modified state adds neither star nor
    // brackets.
    EXPECT_EQ(FormatMainFrameTitle("", true), "Orbica+");
    EXPECT_EQ(FormatMainFrameTitle("/data/a.cds", false), "Orbica+ - [/data/a.cds]");
    EXPECT_EQ(FormatMainFrameTitle("/data/a.cds", true), "Orbica+ - [/data/a.cds*]");
    // The title ends at the first dot of the last path part, so "my.lib.cds" gives "my" and not
    // "my.lib"; a name without a dot stays whole.
    EXPECT_EQ(LibraryTitleFromPath("/x/my.lib.cds"), "my");
    EXPECT_EQ(LibraryTitleFromPath("plain"), "plain");
}

TEST(MainFrameTitle, OpenFailuresSayWhyInPlainWords)
{
    struct Case {
        ErrorCode code;
        const char* reason;
    };
    const Case cases[] = {
        {ErrorCode::NotThisFormat, "it is not an Orbica library."},
        {ErrorCode::Corrupt, "it is damaged."},
        {ErrorCode::Truncated, "it is damaged."},
        {ErrorCode::NotFound, "the file does not exist."},
        {ErrorCode::AccessDenied, "it is in use by another program, or may not be read."},
    };
    for (const Case& testCase : cases) {
        std::string text = DescribeOpenFailure("/x/a.cds", Error(testCase.code, "no compound-file signature", 0));
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(text.rfind("The library /x/a.cds could not be opened: ", 0), 0u) << text;
        EXPECT_NE(text.find(testCase.reason), std::string::npos) << text;
        EXPECT_NE(text.find("Details: "), std::string::npos) << text; // the detail stays for a bug report
    }
}

TEST(MainFrameTitle, SaveFailuresSayWhatHappenedAndWhatIsLeft)
{
    struct Case {
        ErrorCode code;
        const char* said;
    };
    const Case cases[] = {
        {ErrorCode::Conflict, "saved nothing into it"},
        {ErrorCode::IoError, "Nothing is lost"},
        {ErrorCode::AccessDenied, "may not be written"},
    };
    for (const Case& testCase : cases) {
        for (bool leaving : {false, true}) {
            const QString text = DescribeSaveFailure("/x/a.cds", Error(testCase.code, "detail"), leaving);
            EXPECT_TRUE(text.contains(QString::fromUtf8(testCase.said))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("under a new name"))) << text.toStdString();
            // Comparing two bools checks both directions: the word must appear when leaving and
            // must be absent otherwise.
            EXPECT_EQ(text.contains(QStringLiteral("discard")), leaving) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("detail"))) << text.toStdString();
        }
    }
}

TEST(MainFrameTitle, DefaultRectangleAndSavedPlacement)
{
    WindowRect rect = CalcDefaultWindowRect(1920, 1080, 690);
    EXPECT_EQ(rect.width(), 1280); // two thirds of the screen
    EXPECT_EQ(rect.height(), 720);
    EXPECT_EQ(rect.left, (1920 - 1280) / 2);
    EXPECT_EQ(rect.top, (1080 - 720) / 2);
    // Two thirds of 640 is about 426, below the toolbar's 900, so the toolbar takes over and is
    // then cut to the screen's 640. The height has no such minimum: 300 gives 200.
    WindowRect narrow = CalcDefaultWindowRect(640, 300, 900);
    EXPECT_EQ(narrow.width(), 640); // the toolbar's width, at most the screen
    EXPECT_EQ(narrow.height(), 200);
    EXPECT_EQ(narrow.left, 0);

    // A placement stored at twice the scale comes back inside the screen.
    struct Case { WindowRect stored, expected; };
    // The size is kept where it fits and only the position moves: {1400, 900, 1900, 1300} is 500
    // by 400, and shifting it 300 left and 300 up puts its right and bottom edges on 1600 and
    // 1000. The first row is 2800 by 1800, so it is cut as well.
    const WindowRect screen{0, 0, 1600, 1000};
    const Case cases[] = {
        {{100, 50, 2900, 1850}, {0, 0, 1600, 1000}},   // too large: the whole screen
        {{1400, 900, 1900, 1300}, {1100, 600, 1600, 1000}}, // off the corner: moved in
        {{-300, 20, 500, 620}, {0, 20, 800, 620}},     // off the left edge
        {{200, 100, 900, 600}, {200, 100, 900, 600}},   // inside: as it was
    };
    for (const Case& c : cases) {
        WindowRect fitted = FitWindowRect(c.stored, screen);
        EXPECT_EQ(std::vector<int>({fitted.left, fitted.top, fitted.right, fitted.bottom}),
                  std::vector<int>({c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}));
    }

    EXPECT_TRUE(IsSavedPlacement({10, 10, 500, 111}));
    EXPECT_FALSE(IsSavedPlacement({10, 10, 500, 110})); // exactly 100 high is no placement
    // One unset edge is enough to reject a rectangle whose size would pass.
    EXPECT_FALSE(IsSavedPlacement({NO_POSITION, 10, 500, 400}));
}

// Gives a test a settings path in a temporary folder named after the process id, so test processes
// running side by side do not write the same file. TearDown deletes the folder with everything in
// it.
class RecentListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("orbica-recent-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        m_path = (m_folder / "orbica.cfg").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::filesystem::path m_folder;
    std::string m_path;
};

TEST_F(RecentListTest, KeepsFourMostRecentFirstAcrossRestarts)
{
    {
        // This store lives in its own block, so it is closed and destroyed before the loop opens
        // the same file, as after a restart.
        CSettingsStore settings(m_path, "tester");
        ASSERT_TRUE(settings.Open());
        CRecentLibraryList list(4);
        // Five paths go into a list of four: "/e.cds", added first, falls out and leaves a, b, c,
        // d, newest first.
        for (const char* path : {"/e.cds", "/d.cds", "/c.cds", "/b.cds", "/a.cds"})
            list.Add(path);
        list.Add("/c.cds"); // moved to the top, not repeated
        ASSERT_EQ(list.entries(), (std::vector<std::string>{"/c.cds", "/a.cds", "/b.cds", "/d.cds"}));
        list.Remove("/b.cds");
        list.Add("   ");
        list.WriteList(settings);
        settings.Close();
    }
    // The second round reads what the first wrote back. A ReadList and WriteList pair that
    // reversed the order or added an entry could pass once but not twice.
    for (int restart = 0; restart < 2; ++restart) {
        CSettingsStore settings(m_path, "tester");
        ASSERT_TRUE(settings.Open());
        CRecentLibraryList list(4);
        list.ReadList(settings);
        EXPECT_EQ(list.entries(), (std::vector<std::string>{"/c.cds", "/a.cds", "/d.cds"}));
        std::vector<std::string> stored;
        ASSERT_TRUE(settings.ReadStringList("Recent_Librarys", "Library", &stored));
        EXPECT_EQ(stored.size(), 3u); // the blank entry was not written
        list.WriteList(settings);
        settings.Close();
    }
}

TEST(RecentList, DisplayNameShortensLongPaths)
{
    EXPECT_EQ(CRecentLibraryList::DisplayName("/a/b.cds"), "/a/b.cds");
    std::string shortened = CRecentLibraryList::DisplayName("/home/someone/collections/archive/discs.cds");
    EXPECT_LE(shortened.size(), CRecentLibraryList::DISPLAY_LENGTH);
    EXPECT_NE(shortened.find("discs.cds"), std::string::npos);
    // Characters, not bytes: accented names are neither cut in two nor
    // shortened sooner than plain ones.
    const struct {
        // The three shortened results are 30 characters each. Where the file name fits, it stays
        // whole and the folder part before it is cut; where the name alone is too long, as in the
        // last two rows, the folders go and the name keeps its end.
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/josé/bibliothèque-à.cds", "/home/josé/bibliothèque-à.cds"}, // 29 characters, 32 bytes
        {"/home/éééééééééé/ààààààààààà/x.cds", "/home/éééééééééé/àààà.../x.cds"},
        {"/home/a/bibliothèque-de-disques-rares.cds", "...thèque-de-disques-rares.cds"},
        {"/home/a/bibliothèque-de-disques-très-rares.cds", "...e-de-disques-très-rares.cds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CRecentLibraryList::DisplayName(c.path), c.shown) << c.path;
}

// An entry names its file whatever folder the next run starts in, and one
// file under two spellings is one entry.
TEST(RecentList, EntriesAreFullPaths)
{
    const std::string here = std::filesystem::current_path().string();
    CRecentLibraryList list(4);
    list.Add("music.cds");
    // The dot parts fold away to "/data/music.cds", the same path as the next line adds, so three
    // calls leave two entries.
    list.Add("/data/./discs/../music.cds");
    list.Add("/data/music.cds");
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"/data/music.cds", here + "/music.cds"}));
    // An empty path stays empty and does not turn into the current folder.
    EXPECT_EQ(CRecentLibraryList::FullPath(""), "");
}

TEST(LanguageResources, CodesStringsAndMenu)
{
    EXPECT_TRUE(LanguageResources::IsValidLanguageCode("en"));
    // Path characters, spaces and digits are refused, and so are codes of zero, one or twelve
    // letters.
    for (const char* bad : {"", "e", "../x", "en/..", "e n", "fr1", "verylongcode"})
        EXPECT_FALSE(LanguageResources::IsValidLanguageCode(bad)) << bad;
    EXPECT_EQ(LanguageCodeToCommand("fr"), 771);
    EXPECT_EQ(LanguageCodeToCommand("it"), 772);
    EXPECT_EQ(LanguageCodeToCommand("de"), 770);

    std::map<int, std::string> table;
    // A result that tests true means failure here and for Load, the reverse of
    // CSettingsStore::Open. The C++ literal puts a backslash and an n into the table text, and the
    // parser turns those two characters into a line break; the comment line is skipped and the
    // carriage return before the line end is dropped.
    ASSERT_FALSE(LanguageResources::ParseStringTable("# comment\n137\tNew\\nTip\n566\ta \\\\ b\r\n", table));
    EXPECT_EQ(table[137], "New\nTip");
    EXPECT_EQ(table[566], "a \\ b");
    EXPECT_TRUE(LanguageResources::ParseStringTable("no number here\n", table));

    LanguageResources english;
    ASSERT_FALSE(english.Load(ORBICA_SOURCE_DIR "/resources", "en"));
    EXPECT_EQ(english.Prompt(137), "Create a new library file");
    EXPECT_EQ(english.Tooltip(137), "New library");
    EXPECT_FALSE(english.mainMenu().empty());
    EXPECT_TRUE(english.Load(ORBICA_SOURCE_DIR "/resources", "../en"));
    EXPECT_EQ(english.code(), "en"); // a refused load keeps what was loaded
}

// One instance per login and display: starts on two displays never meet,
// and the socket lives in the user's runtime folder.
TEST(SingleInstanceName, DiffersByDisplayAndLivesInTheRuntimeFolder)
{
    // mkdtemp writes the folder's final name over the X's, so this has to be a writable array and
    // not a pointer to a literal.
    char runtime[] = "/tmp/orbica-runtime-XXXXXX";
    ASSERT_NE(::mkdtemp(runtime), nullptr);
    ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("DISPLAY", ":1", 1);
    const QString first = CSingleInstance::DefaultName();
    ::setenv("DISPLAY", ":2.0", 1);
    const QString second = CSingleInstance::DefaultName();
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    // DISPLAY is still ":2.0" here, so only the added WAYLAND_DISPLAY can make this name differ
    // from the second.
    const QString wayland = CSingleInstance::DefaultName();
    ::unsetenv("WAYLAND_DISPLAY");
    ::rmdir(runtime);
    EXPECT_NE(first, second);
    EXPECT_NE(second, wayland);
    EXPECT_TRUE(first.startsWith(QString::fromLatin1(runtime) + "/orbica-")) << first.toStdString();
    // What is left after the folder and its slash must be a single file name, since a slash taken
    // over from the display text would point into a subfolder.
    EXPECT_FALSE(first.mid(int(std::strlen(runtime)) + 1).contains(u'/')) << first.toStdString();
    // Two empty names still give a usable key. In the next line slash and colon both become
    // underscores, which keeps the key a single file name.
    EXPECT_EQ(CSingleInstance::DisplayKey({}, {}), QStringLiteral("nodisplay"));
    EXPECT_EQ(CSingleInstance::DisplayKey({}, QStringLiteral("host/x:0")), QStringLiteral("host_x_0"));
}
