// Version information of executables that mingw-w64 builds at test time.
#include "DocumentTestSupport.h"
#include "OrbicaMedia/CExecutable.h"
#include "OrbicaMedia/MediaSettings.h"

#include <gtest/gtest.h>

#include "../../platform/peversion/PeImageBuilder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Set up before any test runs. The suite's script builds its files here, and the 16-bit test adds
// its own.
const std::string FIXTURES =
    orbica::media::testing::ProcessFixtureFolders::Make(std::string(ORBICA_BINARY_DIR) + "/test-fixtures/media-executables");

// The executables are built once for the suite. Without the compiler, or when the script fails,
// s_built stays false and each of these tests is skipped. The 16-bit test stands outside this
// fixture because it writes its image itself and needs no compiler.
class Executables : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (std::system("command -v i686-w64-mingw32-windres x86_64-w64-mingw32-gcc >/dev/null") != 0)
            return;
        const std::string script = std::string(ORBICA_SOURCE_DIR) + "/tests/platform/peversion/make_pe_fixtures.sh";
        // The script takes the target folder as its argument, and its exit code alone decides
        // whether the tests run.
        s_built = std::system(("sh " + script + " " + FIXTURES + " >/dev/null").c_str()) == 0;
    }
    void SetUp() override
    {
        if (!s_built)
            GTEST_SKIP() << "mingw-w64 is not installed or the fixtures did not build";
    }
    // Returns a temporary in most uses: the pointer from c_str() is good only until the full
    // expression ends, here the constructor call.
    static std::string Path(const char* name) { return FIXTURES + "/" + name; }
    // The work buffer handed to CExecutable. Its size bears on results: the long comments string
    // is expected to be cut to 2047 characters.
    char m_scratch[4096];
    static bool s_built;
};
bool Executables::s_built = false;

// Global because the hook is a plain function without a context argument; a test must zero it
// before counting.
int g_hookCalls = 0;
void CountingHook(const char*, const char*) { ++g_hookCalls; }

} // namespace

TEST_F(Executables, FixedBlockLanguagesAndCleanedValues)
{
    CExecutable exe(Path("app32.exe").c_str(), m_scratch, sizeof(m_scratch));
    ASSERT_EQ(exe.isValidFormat(), 1);
    const CExecutable::tag_ModuleInfo* info = exe.getfileInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fileVersion, "5.1.2600.0"); // the FileVersion string says 9.9.9.9
    EXPECT_EQ(info->languages, "English (United States)");
    EXPECT_EQ(info->companyName, "Orbica Test Works");
    // The expected value has a real tab between "Tab" and "here": cleaning leaves tabs alone.
    EXPECT_EQ(info->fileDescription, "Tab\there bell");
    EXPECT_EQ(info->legalCopyright, "(c) 2003 \u00A9 Test");
    EXPECT_EQ(info->specialBuild, "special-1");
    EXPECT_EQ(info->comments.str(), std::string(2047, 'L')); // cut to what the buffer holds
    // Null, as distinct from the empty but non-null strings that ResetPorps leaves.
    EXPECT_TRUE(info->legalTrademarks.isNull());
}

TEST_F(Executables, TranslationChoice)
{
    {
        CExecutable dll(Path("lib64.dll").c_str(), m_scratch, sizeof(m_scratch));
        ASSERT_NE(dll.getfileInfo(), nullptr);
        // Languages are joined by a comma without a blank, in the order of the translations, while
        // the strings come from the first one.
        EXPECT_EQ(dll.getfileInfo()->languages, "English (United States),German (Germany)");
        EXPECT_EQ(dll.getfileInfo()->companyName, "English Company");
        EXPECT_EQ(dll.getfileInfo()->fileVersion, "1.2.3.4");
    }
    {
        // A neutral Unicode translation wins even when it is not the first;
        // SpecialBuild, missing there, keeps the first translation's value.
        CExecutable dll(Path("neutral64.dll").c_str(), m_scratch, sizeof(m_scratch));
        ASSERT_NE(dll.getfileInfo(), nullptr);
        EXPECT_EQ(dll.getfileInfo()->companyName, "Neutral Table");
        EXPECT_EQ(dll.getfileInfo()->specialBuild, "from-first");
        // The list keeps its order even though the second translation supplied the company name.
        EXPECT_EQ(dll.getfileInfo()->languages, "English (United States),Language Neutral");
    }
}

TEST_F(Executables, StringTablesThatNoTranslationNamesAreRead)
{
    struct Case {
        const char* name;
        const char* company;
        const char* languages;
    };
    const Case cases[] = {
        {"launcher32.exe", "British Launcher Ltd", "English (United States)"}, // the declared language is shown
        {"novar32.exe", "Ohne Var GmbH", "German (Germany)"},
    };
    // pefile is an optional second opinion; without it the fixed expectations are still checked.
    const bool havePefile = std::system("/usr/bin/python3 -c 'import pefile' 2>/dev/null") == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CExecutable exe(Path(c.name).c_str(), m_scratch, sizeof(m_scratch));
        ASSERT_NE(exe.getfileInfo(), nullptr);
        EXPECT_EQ(exe.getfileInfo()->companyName, c.company);
        EXPECT_EQ(exe.getfileInfo()->languages, c.languages);
        if (havePefile) {
            // Prints the company name of each string table, one per line. Blocks without a
            // StringTable, such as the translation list, yield the empty default and print
            // nothing.
            const std::string peer = orbica::media::testing::RunCommand(
                "/usr/bin/python3 -c \"import pefile,sys\n"
                "pe=pefile.PE(sys.argv[1])\n"
                "for info in pe.FileInfo[0]:\n"
                "  for table in getattr(info, 'StringTable', []):\n"
                "    print(table.entries[b'CompanyName'].decode())\" " + Path(c.name));
            // One name and one newline: a second table in the file would add a line and fail this.
            EXPECT_EQ(peer, std::string(c.company) + "\n");
        }
    }
}

TEST_F(Executables, InvalidObjects)
{
    // The last path is a folder rather than a file; it too must end in an invalid object.
    for (const std::string& path : {Path("bare32.exe"), Path("missing.dll"), std::string(ORBICA_SOURCE_DIR)}) {
        CExecutable exe(path.c_str(), m_scratch, sizeof(m_scratch));
        EXPECT_EQ(exe.isValidFormat(), 0) << path;
        EXPECT_EQ(exe.getfileInfo(), nullptr) << path;
    }
    g_hookCalls = 0;
    orbica::media::SetErrorHook(CountingHook);
    // The file is a valid one from the tests above, so the failure comes from the absent buffer.
    // The hook is set only around this constructor, which makes the one counted call its own.
    CExecutable noScratch(Path("app32.exe").c_str(), nullptr, 0);
    orbica::media::SetErrorHook(nullptr);
    EXPECT_EQ(noScratch.getfileInfo(), nullptr);
    EXPECT_EQ(g_hookCalls, 1);

    CExecutable::tag_ModuleInfo info;
    // After the reset a field can be read as an empty string, which is not the same as null.
    CExecutable::ResetPorps(info);
    EXPECT_FALSE(info.specialBuild.isNull());
    EXPECT_TRUE(info.specialBuild.empty());
}

TEST(CExecutable, SixteenBitLibrary)
{
    using namespace orbica::peversion::testing;
    const std::vector<uint8_t> copyright = {'(', 'c', ')', ' ', 0xA9, ' ', '1', '9', '9', '5', 0};
    // The key is the language 0409 followed by the code page 04E4, which is 1252 in decimal.
    VersionNode table{u"040904E4", {}, false, {{u"LegalCopyright", copyright, false, {}}}};
    VersionNode root{u"VS_VERSION_INFO", FixedBlock(0x00030000, 0x0000000A), false, {}};
    root.children.push_back({u"StringFileInfo", {}, false, {table}});
    // The same pair as the table's key, as two little-endian 16-bit numbers.
    root.children.push_back({u"VarFileInfo", {}, false, {{u"Translation", {0x09, 0x04, 0xE4, 0x04}, false, {}}}});
    const std::vector<uint8_t> image = BuildNeImage(SerialiseNode16(root));
    // Needed because this test may run without the suite above; an existing folder is no error.
    std::filesystem::create_directories(FIXTURES);
    const std::string path = FIXTURES + "/old16.dll";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is opened below.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));

    char scratch[4096];
    CExecutable dll(path.c_str(), scratch, sizeof(scratch));
    ASSERT_NE(dll.getfileInfo(), nullptr);
    EXPECT_EQ(dll.getfileInfo()->fileVersion, "3.0.0.10");
    EXPECT_EQ(dll.getfileInfo()->languages, "English (United States)");
    EXPECT_EQ(dll.getfileInfo()->legalCopyright, "(c) \u00A9 1995");
}
