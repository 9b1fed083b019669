#include "catalogue/CTextCodec.h"
#include "catalogue/settings/CSettingsStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace orbica {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbica-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_path = m_folder + "/config/orbica/orbica.cfg";
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The settings file as XML.
    std::string Decoded() const
    {
        return CTextCodec(CTextCodec::MODE_SYMBOLS, CTextCodec::SETTINGS_KEY).Decode(ReadFile(m_path));
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }

    std::string m_folder;
    std::string m_path;
};

TEST_F(SettingsStoreTest, FirstRunStartsEmptyAndWritesTheUsersElement)
{
    CSettingsStore store(m_path, "anna");
    ASSERT_TRUE(store.Open());
    EXPECT_FALSE(store.IsParsed());
    EXPECT_EQ(store.ReadInt("window_size", "maximized", 0), 0);
    EXPECT_EQ(store.ReadInt("window_size", "window_leftPos", 65535), 65535);
    EXPECT_EQ(store.ReadString("App-Preference", "lang"), "");
    EXPECT_TRUE(store.WriteInt("App-Preference", "DefaultDepth", 3));
    store.Close();

    EXPECT_EQ(Decoded(), "<Settings><anna><App-Preference><DefaultDepth xmlns:dt=\"urn:schemas-microsoft-com:datatypes\" "
                         "dt:dt=\"int\">3</DefaultDepth></App-Preference></anna></Settings>");
    EXPECT_EQ(ReadFile(m_path).find('<'), std::string::npos); // not readable as XML on disk
}

TEST_F(SettingsStoreTest, ValuesComeBackThroughTheFile)
{
    const std::string markup = "Tom & Jerry <live> ]]> end";
    const std::string unicode = "K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x8E\xB5";
    {
        CSettingsStore store(m_path, "anna");
        ASSERT_TRUE(store.Open());
        EXPECT_TRUE(store.WriteInt("window_size", "window_leftPos", -120));
        EXPECT_TRUE(store.WriteInt("window_size", "cx_win_af", 2147483647));
        EXPECT_TRUE(store.WriteString("App-Preference", "DefaultLib", markup.c_str()));
        EXPECT_TRUE(store.WriteString("App-Preference", "lang", unicode.c_str()));
        EXPECT_TRUE(store.WriteString("App-Preference", "control", "a\x01z"));
        EXPECT_TRUE(store.WriteStringList("Recent_Librarys", "Library", {"/a.cds", "/b & c.cds"}));
        EXPECT_TRUE(store.WriteStringList("cx_listctrl_cols/category", "cx_d", {"120", "80"}));
        EXPECT_TRUE(store.WriteStringList("Empty", "x", {}));
        ASSERT_TRUE(store.Save());
    }
    CSettingsStore store(m_path, "anna");
    ASSERT_TRUE(store.Open());
    EXPECT_TRUE(store.IsParsed());
    EXPECT_EQ(store.ReadInt("window_size", "window_leftPos", 0), -120);
    EXPECT_EQ(store.ReadInt("window_size", "cx_win_af", 0), 2147483647);
    EXPECT_EQ(store.ReadString("App-Preference", "DefaultLib"), markup);
    EXPECT_EQ(store.ReadString("App-Preference", "lang"), unicode);
    EXPECT_EQ(store.ReadString("App-Preference", "control"), "a\xEF\xBF\xBDz");
    std::vector<std::string> list;
    EXPECT_TRUE(store.ReadStringList("Recent_Librarys", "Library", &list));
    EXPECT_EQ(list, (std::vector<std::string>{"/a.cds", "/b & c.cds"}));
    EXPECT_TRUE(store.ReadStringList("cx_listctrl_cols/category", "other-name", &list));
    EXPECT_EQ(list, (std::vector<std::string>{"120", "80"}));
    EXPECT_TRUE(store.ReadStringList("Empty", "x", &list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(store.ReadStringList("Missing", "x", &list));
    EXPECT_NE(Decoded().find("<cx_listctrl_cols><category><cx_d>120</cx_d>"), std::string::npos);
    // A text with markup is one CDATA section (split where it holds "]]>").
    EXPECT_NE(Decoded().find("<DefaultLib><![CDATA[Tom & Jerry <live> ]]]]><![CDATA[> end]]></DefaultLib>"),
              std::string::npos);
}

TEST_F(SettingsStoreTest, DecodedFileIsWellFormedXml)
{
    if (std::system("command -v xmllint > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint is not installed";
    CSettingsStore store(m_path, "user name");
    ASSERT_TRUE(store.Open());
    store.WriteInt("BarState-Bar0", "BarID", 59419);
    store.WriteString("App-Preference", "DefaultLib", "<&>\"'\t\r\n\x7f");
    store.WriteStringList("SearchCombo", "SearchHistoryCombo0", {"a]]>b", ""});
    ASSERT_TRUE(store.Save());
    std::string decoded = m_folder + "/decoded.xml";
    WriteFile(decoded, Decoded());
    EXPECT_EQ(std::system(("xmllint --noout " + decoded).c_str()), 0);
}

TEST_F(SettingsStoreTest, OtherUsersSurviveRepeatedSaves)
{
    {
        CSettingsStore bert(m_path, "bert");
        ASSERT_TRUE(bert.Open());
        bert.WriteString("App-Preference", "lang", "de");
        bert.WriteInt("window_size", "maximized", 1);
        ASSERT_TRUE(bert.Save());
    }
    std::string bertsSubtree = Decoded().substr(std::string("<Settings>").size());
    bertsSubtree.resize(bertsSubtree.size() - std::string("</Settings>").size());

    CSettingsStore anna(m_path, "anna");
    ASSERT_TRUE(anna.Open());
    EXPECT_TRUE(anna.IsParsed());
    EXPECT_EQ(anna.ReadString("App-Preference", "lang"), ""); // only her own subtree
    anna.WriteString("App-Preference", "lang", "en");
    ASSERT_TRUE(anna.Save());
    anna.WriteInt("window_size", "maximized", 0);
    ASSERT_TRUE(anna.Save());
    EXPECT_FALSE(anna.Save()); // nothing modified

    std::string decoded = Decoded();
    EXPECT_EQ(Count(decoded, "<bert>"), 1u);
    EXPECT_EQ(Count(decoded, "<anna>"), 1u);
    EXPECT_LT(decoded.find("<anna>"), decoded.find("<bert>"));
    EXPECT_NE(decoded.find(bertsSubtree), std::string::npos);

    CSettingsStore bertAgain(m_path, "bert");
    ASSERT_TRUE(bertAgain.Open());
    EXPECT_EQ(bertAgain.ReadString("App-Preference", "lang"), "de");
    EXPECT_EQ(bertAgain.ReadInt("window_size", "maximized", 7), 1);
}

TEST_F(SettingsStoreTest, UnreadableFileIsKeptAsideByTheSaveThatReplacesIt)
{
    // Reading leaves the file where it is; each save that replaces a damaged
    // file keeps it under a name no earlier kept copy holds.
    const std::string damaged[] = {"this is not what the codec writes", "second damaged file", "third"};
    const std::string kept[] = {m_path + ".bad", m_path + ".bad.1", m_path + ".bad.2"};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        WriteFile(m_path, damaged[round]);
        CSettingsStore store(m_path, "anna");
        ASSERT_TRUE(store.Open());
        EXPECT_FALSE(store.IsParsed());
        EXPECT_EQ(store.GetKeptDamagedFile(), "");
        EXPECT_EQ(ReadFile(m_path), damaged[round]);
        EXPECT_FALSE(std::filesystem::exists(kept[round]));
        store.WriteString("App-Preference", "lang", "en");
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(store.GetKeptDamagedFile(), kept[round]);
        EXPECT_NE(Decoded().find("<lang>en</lang>"), std::string::npos);
        for (int earlier = 0; earlier <= round; ++earlier)
            EXPECT_EQ(ReadFile(kept[earlier]), damaged[earlier]);
    }

    // A settings file of another document kind is no settings file either.
    WriteFile(m_path, CTextCodec(CTextCodec::MODE_SYMBOLS, CTextCodec::SETTINGS_KEY).Encode("<Other><anna/></Other>"));
    CSettingsStore other(m_path, "anna");
    ASSERT_TRUE(other.Open());
    EXPECT_FALSE(other.IsParsed());
}

TEST_F(SettingsStoreTest, RemovalsAndRefusedNames)
{
    CSettingsStore store(m_path, "anna");
    EXPECT_FALSE(store.WriteInt("App-Preference", "DefaultDepth", 1)); // not opened
    ASSERT_TRUE(store.Open());
    EXPECT_FALSE(store.WriteString("App-Preference", "missing", nullptr));
    EXPECT_FALSE(store.IsModified());

    store.WriteString("BarState-Bar0", "BarID", "1");
    store.WriteString("BarState-Bar0", "Visible", "1");
    EXPECT_TRUE(store.WriteString("BarState-Bar0", "BarID", nullptr));
    EXPECT_EQ(store.ReadString("BarState-Bar0", "Visible"), "1");
    EXPECT_TRUE(store.WriteString("BarState-Bar0", nullptr, nullptr)); // the whole section
    EXPECT_EQ(store.ReadString("BarState-Bar0", "Visible"), "");

    for (const char* bad : {"1digit", "with space", "a:b", "<x>", ""})
        EXPECT_FALSE(store.WriteString(bad, "key", "v")) << bad;
    EXPECT_FALSE(store.WriteInt("App-Preference", "bad key", 1));
    EXPECT_FALSE(store.WriteStringList("List", "bad item", {"x"}));
    store.WriteString("App-Preference", "DefaultDepth", "three");
    EXPECT_EQ(store.ReadInt("App-Preference", "DefaultDepth", 9), 9);
}

TEST_F(SettingsStoreTest, ToolSetsGetsAndDumps)
{
    const char* bin = std::getenv("ORBICA_BIN_DIR");
    std::string tool = std::string(bin ? bin : ORBICA_BINARY_DIR "/bin") + "/orbica-tool";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "orbica-tool is not built";
    auto run = [&](const std::string& words) {
        std::string out;
        FILE* pipe = ::popen((tool + " settings " + words + " 2>/dev/null").c_str(), "r");
        char buffer[1024];
        size_t count;
        while (pipe && (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, count);
        int status = pipe ? ::pclose(pipe) : -1;
        return std::make_pair(WEXITSTATUS(status), out);
    };
    std::string file = "'" + m_path + "'";
    EXPECT_EQ(run("set " + file + " anna App-Preference lang 'en & de'").first, 0);
    EXPECT_EQ(run("set " + file + " anna window_size maximized 1 --int").first, 0);
    EXPECT_EQ(run("set " + file + " bert App-Preference lang fr").first, 0);
    EXPECT_EQ(run("get " + file + " anna App-Preference lang"), std::make_pair(0, std::string("en & de\n")));
    EXPECT_EQ(run("get " + file + " anna window_size maximized"), std::make_pair(0, std::string("1\n")));
    EXPECT_EQ(run("get " + file + " bert App-Preference lang"), std::make_pair(0, std::string("fr\n")));
    EXPECT_EQ(run("set " + file + " anna App-Preference lang").first, 0);
    EXPECT_EQ(run("get " + file + " anna App-Preference lang"), std::make_pair(0, std::string("\n")));
    EXPECT_EQ(run("set " + file + " anna 'bad section' key value").first, 1);
    EXPECT_EQ(run("dump " + file).second, Decoded() + "\n");

    // A library (any compound file) is no settings file: refused, untouched.
    const std::string library = m_folder + "/music.cds";
    const std::string libraryBytes = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
    WriteFile(library, libraryBytes);
    for (const std::string& words : {"get '" + library + "' anna App-Preference lang",
                                     "set '" + library + "' anna App-Preference lang en", "dump '" + library + "'"}) {
        EXPECT_EQ(run(words).first, 1) << words;
        EXPECT_EQ(ReadFile(library), libraryBytes) << words;
        EXPECT_FALSE(std::filesystem::exists(library + ".bad")) << words;
    }

    // Reading a damaged settings file leaves it as it is.
    const std::string damaged = m_folder + "/damaged.cfg";
    WriteFile(damaged, "not settings");
    EXPECT_EQ(run("get '" + damaged + "' anna App-Preference lang"), std::make_pair(0, std::string("\n")));
    EXPECT_EQ(ReadFile(damaged), "not settings");
    EXPECT_FALSE(std::filesystem::exists(damaged + ".bad"));
}

TEST(SettingsStoreNames, UserElementNames)
{
    const struct {
        const char* user;
        const char* element;
    } cases[] = {
        {"anna", "anna"},       {"Jane Doe", "Jane_Doe"}, {"", "default_user"}, {" x ", "_x_"},
        {"\tbob\n", "bob"},     {"1st", "_1st"},          {"a:b", "a_b"},      {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSettingsStore::MakeUserElementName(c.user), c.element) << c.user;
}

TEST(SettingsStoreNames, DefaultPathFollowsXdgConfigHome)
{
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    std::string keep = saved ? saved : "";
    const char* savedHome = std::getenv("HOME");
    std::string keepHome = savedHome ? savedHome : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(CSettingsStore::DefaultSettingsPath(), "/tmp/xdg-test/orbica/orbica.cfg");
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(CSettingsStore::DefaultSettingsPath(), "/home/someone/.config/orbica/orbica.cfg");
    if (savedHome)
        ::setenv("HOME", keepHome.c_str(), 1);
    if (saved)
        ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(WriteUtf8ToStreamTest, EncodingBoundaries)
{
    const struct {
        std::u16string text;
        std::string utf8;
    } cases[] = {
        {u"\u007F", "\x7F"},
        {u"\u0080", "\xC2\x80"},
        {u"\u07FF", "\xDF\xBF"},
        {u"\u0800", "\xE0\xA0\x80"},
        {u"\uFFFF", "\xEF\xBF\xBF"},
        {u"\U0001F3B5", "\xF0\x9F\x8E\xB5"},
        {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_TRUE(WriteUtf8ToStream(c.text, &out));
        EXPECT_EQ(out, c.utf8);
    }
}

} // namespace
} // namespace orbica
