#include "catalogue/CTextCodec.h"

#include "catalogue/FileHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

std::string AllBytes()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

class TempFolder {
public:
    TempFolder()
    {
        char name[] = "/tmp/codec-test-XXXXXX";
        m_path = mkdtemp(name);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// "<?xml version=\"1.0\"?>" with the settings key, computed by a separate
// implementation of the codec in Python when the constants were fixed.
constexpr const char* GOLDEN_SETTINGS_TEXT = "SwG5ELoF8pqlYUexEmi9XN5oZmcH";

std::string g_lastMessage;
void CaptureMessage(std::string_view, std::string_view text) { g_lastMessage = text; }

} // namespace

TEST(HelpersTextCodec, EveryKeyMakesAPermutationOfTheAlphabet)
{
    for (int key = 0; key < 256; ++key) {
        const CTextCodec codec(CTextCodec::MODE_SYMBOLS, static_cast<uint8_t>(key));
        std::string symbols(codec.symbolTable().begin(), codec.symbolTable().end());
        std::string sorted = symbols;
        std::sort(sorted.begin(), sorted.end());
        std::string alphabet(CTextCodec::BASE_ALPHABET);
        std::sort(alphabet.begin(), alphabet.end());
        ASSERT_EQ(sorted, alphabet) << "key " << key;
        for (int v = 0; v < 64; ++v)
            ASSERT_EQ(codec.reverseTable()[static_cast<uint8_t>(symbols[v])], v);
        EXPECT_EQ(codec.reverseTable()['\n'], 0);
    }
    // Key 0 stands for the default key; equal keys give equal tables.
    EXPECT_EQ(CTextCodec(1, 0).symbolTable(), CTextCodec(1, CTextCodec::DEFAULT_KEY).symbolTable());
    EXPECT_EQ(CTextCodec(1, 7).symbolTable(), CTextCodec(1, 7).symbolTable());
    EXPECT_NE(CTextCodec(1, CTextCodec::SETTINGS_KEY).symbolTable(),
              CTextCodec(1, CTextCodec::STYLESHEET_KEY).symbolTable());
}

TEST(HelpersTextCodec, RoundTripsAndLengths)
{
    const CTextCodec codec(CTextCodec::MODE_SYMBOLS, CTextCodec::SETTINGS_KEY);
    const CTextCodec other(CTextCodec::MODE_SYMBOLS, CTextCodec::STYLESHEET_KEY);
    const std::string all = AllBytes();
    for (size_t n = 1; n <= all.size(); ++n) {
        const std::string input = all.substr(all.size() - n) ;
        const std::string encoded = codec.Encode(input);
        ASSERT_EQ(encoded.size(), (8 * n + 5) / 6) << n;
        ASSERT_EQ(codec.Decode(encoded), input) << n;
        ASSERT_NE(other.Decode(encoded), input) << n;
    }
    EXPECT_EQ(codec.Encode(""), "");
    const std::string five = codec.Encode("abc") + codec.Encode("x").substr(0, 1);
    const std::pair<std::string, size_t> decodedSizes[] = {
        {"", 0}, {five.substr(0, 1), 0}, {five.substr(0, 2), 1}, {five.substr(0, 3), 2}, {five, 3},
    };
    for (const auto& [symbols, size] : decodedSizes)
        EXPECT_EQ(codec.Decode(symbols).size(), size) << symbols.size() << " symbols";
}

TEST(HelpersTextCodec, FixedConstantsKeepFilesReadable)
{
    // A change to the alphabet, the permutation or a key shows here first.
    const CTextCodec codec(CTextCodec::MODE_SYMBOLS, CTextCodec::SETTINGS_KEY);
    EXPECT_EQ(codec.Encode("<?xml version=\"1.0\"?>"), GOLDEN_SETTINGS_TEXT);
    EXPECT_EQ(codec.Decode(GOLDEN_SETTINGS_TEXT), "<?xml version=\"1.0\"?>");
}

TEST(HelpersTextCodec, ForeignBytesCountAsZeroAndShiftTheRest)
{
    const CTextCodec codec(CTextCodec::MODE_SYMBOLS, CTextCodec::SETTINGS_KEY);
    const std::string text = "<settings>value</settings>";
    std::string encoded = codec.Encode(text);
    encoded.insert(8, "\n");
    const std::string decoded = codec.Decode(encoded);
    EXPECT_EQ(decoded.substr(0, 5), text.substr(0, 5)); // the bytes before the break survive
    EXPECT_NE(decoded, text);
    EXPECT_NE(decoded.substr(7), text.substr(7));
}

TEST(HelpersTextCodec, FilesAndResources)
{
    TempFolder folder;
    const CTextCodec codec(CTextCodec::MODE_SYMBOLS, CTextCodec::STYLESHEET_KEY);
    const std::string xml = "<xsl:stylesheet version=\"1.0\"/>\n";
    orbica::Error error;
    const std::string path = folder.file("report.xsl");
    EXPECT_EQ(codec.EncodeStreamToFile(xml, path, &error), static_cast<int64_t>((8 * xml.size() + 5) / 6));
    EXPECT_TRUE(error.ok());
    EXPECT_EQ(std::filesystem::file_size(path), (8 * xml.size() + 5) / 6);

    std::string out = "stale";
    EXPECT_EQ(codec.DecodeFileToStream(path, out, &error), static_cast<int64_t>(xml.size()));
    EXPECT_EQ(out, xml);

    // Empty input writes nothing; a missing file or folder fails cleanly.
    EXPECT_EQ(codec.EncodeStreamToFile("", folder.file("empty"), &error), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.file("empty")));
    EXPECT_EQ(codec.EncodeStreamToFile(xml, folder.file("no/such/folder"), &error), -1);
    EXPECT_FALSE(error.ok());
    EXPECT_EQ(codec.DecodeFileToStream(folder.file("missing"), out, &error), 0);
    EXPECT_FALSE(error.ok());
    EXPECT_EQ(out, "");

    // Resources: a file of the folder that stands for the module.
    EXPECT_EQ(codec.DecodeResourceToStream(folder.path(), "report.xsl", "XSL", out, &error),
              static_cast<int64_t>(xml.size()));
    EXPECT_EQ(out, xml);
    SetMessageSink(CaptureMessage);
    g_lastMessage.clear();
    EXPECT_EQ(codec.DecodeResourceToStream(folder.path(), "absent.xsl", "XSL", out, &error), 0);
    EXPECT_EQ(g_lastMessage, "Invalid xsl file!");
    SetMessageSink(nullptr);
}

TEST(HelpersTextCodec, ToolEncodesAndDecodesStandardInput)
{
    const char* bin = std::getenv("ORBICA_BIN_DIR");
    if (!bin || !std::filesystem::exists(std::string(bin) + "/orbica-tool"))
        GTEST_SKIP() << "orbica-tool is not built";
    TempFolder folder;
    const std::string tool = std::string(bin) + "/orbica-tool";
    const std::string plain = folder.file("plain");
    {
        std::ofstream(plain, std::ios::binary) << AllBytes() << "<?xml?>";
    }
    auto run = [](const std::string& command) { return WEXITSTATUS(std::system(command.c_str())); };
    ASSERT_EQ(run(tool + " codec encode settings < " + plain + " > " + folder.file("coded")), 0);
    ASSERT_EQ(run(tool + " codec decode 0x5d < " + folder.file("coded") + " > " + folder.file("back")), 0);
    std::ifstream back(folder.file("back"), std::ios::binary);
    const std::string decoded((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    EXPECT_EQ(decoded, AllBytes() + "<?xml?>");

    std::ifstream coded(folder.file("coded"), std::ios::binary);
    const std::string symbols((std::istreambuf_iterator<char>(coded)), std::istreambuf_iterator<char>());
    EXPECT_EQ(symbols, CTextCodec(1, CTextCodec::SETTINGS_KEY).Encode(decoded));

    EXPECT_EQ(run(tool + " codec encode 256 < /dev/null 2> " + folder.file("err")), 1);
    std::ifstream err(folder.file("err"));
    const std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(message.find("key"), std::string::npos);
    EXPECT_EQ(run(tool + " codec encode nokey < /dev/null 2>/dev/null"), 1);
    EXPECT_EQ(run(tool + " codec squeeze 1 < /dev/null 2>/dev/null"), 2);
}
