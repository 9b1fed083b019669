// The PE resource walk and the version block against executables that
// mingw-w64 builds at test time (checked against python3-pefile), and against
// small damaged images built in memory.
#include "PeImageBuilder.h"
#include "platform/core/RegularFile.h"
#include "platform/peversion/LanguageNames.h"
#include "platform/peversion/PeResourceReader.h"
#include "platform/peversion/VersionInfoBlock.h"
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace orbica;
using namespace orbica::peversion;
using namespace orbica::peversion::testing;

namespace {

// One folder per test process (CTest may run the cases in parallel
// processes), removed when the process ends.
struct FixtureFolder {
    std::string path = std::string(ORBICA_BINARY_DIR) + "/test-fixtures/peversion/" + std::to_string(getpid());
    ~FixtureFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};
const FixtureFolder FIXTURE_FOLDER;
const std::string& FIXTURES = FIXTURE_FOLDER.path;
const std::string SCRIPTS = std::string(ORBICA_SOURCE_DIR) + "/tests/platform/peversion";

std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

bool HaveMingw() { return std::system("command -v i686-w64-mingw32-windres x86_64-w64-mingw32-gcc >/dev/null") == 0; }

class BuiltExecutables : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!HaveMingw())
            return;
        s_built = std::system(("sh " + SCRIPTS + "/make_pe_fixtures.sh " + FIXTURES + " >/dev/null").c_str()) == 0;
    }
    void SetUp() override
    {
        if (!HaveMingw())
            GTEST_SKIP() << "mingw-w64 is not installed";
        ASSERT_TRUE(s_built);
    }
    static VersionInfoBlock Load(const std::string& name)
    {
        std::vector<uint8_t> bytes;
        Error error = PeResourceReader::ReadVersionResourceFromFile(FIXTURES + "/" + name, bytes);
        EXPECT_TRUE(error.ok()) << name << ": " << error.describe();
        VersionInfoBlock block;
        EXPECT_TRUE(block.parse(bytes.data(), bytes.size()).ok()) << name;
        return block;
    }
    static bool s_built;
};
bool BuiltExecutables::s_built = false;

std::string Escape(const std::string& utf8)
{
    std::string out;
    for (unsigned char c : utf8) {
        if (c < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

} // namespace

TEST_F(BuiltExecutables, AgreeWithPefile)
{
    for (const char* name : {"app32.exe", "lib64.dll", "neutral64.dll"}) {
        SCOPED_TRACE(name);
        VersionInfoBlock block = Load(name);
        VersionInfoBlock::FixedBlock fixed{};
        ASSERT_TRUE(block.fixedBlock(fixed));
        std::istringstream peer(RunCommand("/usr/bin/python3 " + SCRIPTS + "/pe_version_peer.py " + FIXTURES + "/" + name));
        std::string line;
        int strings = 0;
        while (std::getline(peer, line)) {
            if (line.rfind("fixed: ", 0) == 0) {
                char ours[64];
                std::snprintf(ours, sizeof(ours), "%u.%u.%u.%u", fixed[2] >> 16, fixed[2] & 0xFFFF, fixed[3] >> 16,
                              fixed[3] & 0xFFFF);
                EXPECT_EQ(line.substr(7), ours);
            } else if (line.rfind("string: ", 0) == 0) {
                const std::string table = line.substr(8, 8);
                const size_t equals = line.find('=');
                const std::string key = line.substr(17, equals - 17);
                std::u16string value;
                ASSERT_TRUE(block.stringValue(uint16_t(std::stoul(table.substr(0, 4), nullptr, 16)),
                                              uint16_t(std::stoul(table.substr(4), nullptr, 16)), key, value))
                    << key;
                EXPECT_EQ(Escape(text::Utf16ToUtf8(value)), line.substr(equals + 1)) << key;
                ++strings;
            }
        }
        EXPECT_GT(strings, 0);
    }
}

TEST_F(BuiltExecutables, TranslationsInTableOrderAndBothWordSizes)
{
    struct Case {
        const char* name;
        bool is64Bit;
        std::vector<std::pair<uint16_t, uint16_t>> translations;
    };
    const Case cases[] = {
        {"app32.exe", false, {{0x0409, 1200}}},
        {"lib64.dll", true, {{0x0409, 1200}, {0x0407, 1200}}},
        {"neutral64.dll", true, {{0x0409, 1252}, {0x0000, 1200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegularFile file;
        ASSERT_TRUE(file.open(FIXTURES + "/" + c.name).ok());
        PeResourceReader reader([&](uint64_t o, void* b, size_t n) { return file.readAt(o, b, n); }, file.size());
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(reader.readVersionResource(bytes).ok());
        EXPECT_EQ(reader.is64Bit(), c.is64Bit);
        VersionInfoBlock block;
        ASSERT_TRUE(block.parse(bytes.data(), bytes.size()).ok());
        std::vector<VersionInfoBlock::Translation> found;
        ASSERT_TRUE(block.translations(found));
        ASSERT_EQ(found.size(), c.translations.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].language, c.translations[i].first);
            EXPECT_EQ(found[i].codePage, c.translations[i].second);
        }
    }
    // The neutral table that follows another one is still reachable.
    std::u16string company;
    EXPECT_TRUE(Load("neutral64.dll").stringValue(0, 1200, "companyname", company));
    EXPECT_EQ(company, u"Neutral Table");
}

TEST_F(BuiltExecutables, ImageWithoutResourcesHasNoVersion)
{
    std::vector<uint8_t> bytes;
    EXPECT_EQ(PeResourceReader::ReadVersionResourceFromFile(FIXTURES + "/bare32.exe", bytes).code, ErrorCode::NotFound);
    EXPECT_EQ(PeResourceReader::ReadVersionResourceFromFile(SCRIPTS + "/make_pe_fixtures.sh", bytes).code,
              ErrorCode::NotThisFormat);
}

TEST(PeResourceReader, BuiltImagesOfBothKindsRead)
{
    const std::vector<uint8_t> resource = SimpleVersionResource({{u"CompanyName", u"Acme"}}, {{0x0409, 1200}});
    for (bool is64Bit : {false, true}) {
        ImageLayout layout;
        layout.is64Bit = is64Bit;
        const std::vector<uint8_t> image = BuildImage(resource, layout);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(PeResourceReader::ReadVersionResourceFromBytes(image.data(), image.size(), bytes).ok());
        EXPECT_EQ(bytes, resource);
    }
}

TEST(PeResourceReader, DamagedImagesAreRefused)
{
    const std::vector<uint8_t> resource = SimpleVersionResource({{u"CompanyName", u"Acme"}}, {{0x0409, 1200}});
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        ErrorCode expected;
    };
    std::vector<Case> cases;
    {
        auto image = BuildImage(resource);
        image[0x3C] = 0xF0; // e_lfanew far past the end
        image[0x3D] = 0xFF;
        image[0x3E] = 0xFF;
        image[0x3F] = 0x7F;
        cases.push_back({"e_lfanew outside", image, ErrorCode::NotThisFormat});
    }
    {
        ImageLayout layout;
        layout.nameDirectoryTarget = 0x80000000; // the name level points back at the root
        cases.push_back({"directory loop", BuildImage(resource, layout), ErrorCode::Corrupt});
    }
    {
        ImageLayout layout;
        layout.languageDirectoryTarget = 0x80FFFFF0; // far outside the section
        cases.push_back({"subdirectory outside", BuildImage(resource, layout), ErrorCode::Corrupt});
    }
    {
        ImageLayout layout;
        layout.languageDirectoryTarget = 0x48; // a leaf where a directory belongs
        cases.push_back({"leaf too early", BuildImage(resource, layout), ErrorCode::Corrupt});
    }
    {
        ImageLayout layout;
        layout.rootIdEntries = 0xFFFF; // more entries than the section holds
        cases.push_back({"entry count", BuildImage(resource, layout), ErrorCode::Corrupt});
    }
    {
        auto image = BuildImage(resource);
        image[0x200 + 0x48 + 3] = 0x7F; // data RVA far away
        cases.push_back({"data outside", image, ErrorCode::Corrupt});
    }
    {
        auto image = BuildImage(resource);
        image.resize(0x200 + 0x30); // cut inside the resource tree
        cases.push_back({"truncated", image, ErrorCode::Corrupt});
    }
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(PeResourceReader::ReadVersionResourceFromBytes(c.image.data(), c.image.size(), bytes).code,
                  c.expected)
            << c.what;
        EXPECT_TRUE(bytes.empty()) << c.what;
    }
}

TEST(VersionInfoBlock, QueriesByPathWithoutRegardToCase)
{
    const auto resource = SimpleVersionResource({{u"CompanyName", u"Acme"}, {u"ProductName", u"Rocket"}},
                                                {{0x0409, 1200}, {0x0407, 1252}}, 0x00050001, 0x0A280000);
    VersionInfoBlock block;
    ASSERT_TRUE(block.parse(resource.data(), resource.size()).ok());
    VersionInfoBlock::FixedBlock fixed{};
    ASSERT_TRUE(block.fixedBlock(fixed));
    EXPECT_EQ(fixed[2], 0x00050001u);
    EXPECT_EQ(fixed[3], 0x0A280000u);
    std::u16string value;
    EXPECT_TRUE(block.stringValue(0x0409, 0x04B0, "PRODUCTNAME", value));
    EXPECT_EQ(value, u"Rocket");
    EXPECT_FALSE(block.stringValue(0x0409, 0x04B0, "Comments", value));
    EXPECT_FALSE(block.stringValue(0x0407, 0x04E4, "CompanyName", value));
}

TEST(VersionInfoBlock, DamagedBlocks)
{
    // A fixed block shorter than 52 bytes, or with a wrong signature, is no
    // fixed block.
    VersionNode shortRoot{u"VS_VERSION_INFO", FixedBlock(1, 2, 48), false, {}};
    auto bytes = SerialiseNode(shortRoot);
    VersionInfoBlock block;
    ASSERT_TRUE(block.parse(bytes.data(), bytes.size()).ok());
    VersionInfoBlock::FixedBlock fixed{};
    EXPECT_FALSE(block.fixedBlock(fixed));

    auto resource = SimpleVersionResource({{u"CompanyName", u"Acme"}}, {{0x0409, 1200}});
    auto badSignature = resource;
    badSignature[40] ^= 0xFF; // first byte of the fixed block after "VS_VERSION_INFO" and padding
    ASSERT_TRUE(block.parse(badSignature.data(), badSignature.size()).ok());
    EXPECT_FALSE(block.fixedBlock(fixed));

    // A root that claims more bytes than there are is bounded by the data;
    // a child of length 0 ends the walk instead of looping.
    auto claimsMore = resource;
    claimsMore[0] = 0xFF;
    claimsMore[1] = 0xFF;
    EXPECT_TRUE(block.parse(claimsMore.data(), claimsMore.size()).ok());
    auto zeroChild = resource;
    zeroChild[92] = zeroChild[93] = 0; // wLength of StringFileInfo
    ASSERT_TRUE(block.parse(zeroChild.data(), zeroChild.size()).ok());
    std::u16string value;
    EXPECT_FALSE(block.stringValue(0x0409, 0x04B0, "CompanyName", value));
    EXPECT_TRUE(block.fixedBlock(fixed));

    // A key without its terminating zero is no node at all.
    std::vector<uint8_t> unterminated = {12, 0, 0, 0, 0, 0, 'V', 0, 'S', 0, '_', 0};
    EXPECT_EQ(block.parse(unterminated.data(), unterminated.size()).code, ErrorCode::Corrupt);
    EXPECT_EQ(block.parse(unterminated.data(), 4).code, ErrorCode::Truncated);
}

TEST(LanguageNames, NamesAsTheVersionApiGivesThem)
{
    EXPECT_EQ(LanguageName(0x0409), "English (United States)");
    EXPECT_EQ(LanguageName(0x0407), "German (Germany)");
    EXPECT_EQ(LanguageName(0x040C), "French (France)");
    EXPECT_EQ(LanguageName(0x0000), "Language Neutral");
    EXPECT_EQ(LanguageName(0x03FF).rfind("Unknown language", 0), 0u);
}

namespace {

std::vector<uint8_t> SixteenBitResource()
{
    const std::vector<uint8_t> cafe = {'C', 'a', 'f', 0xE9, 0};
    const std::vector<uint8_t> product = {'W', 'r', 'i', 't', 'e', 0};
    VersionNode table{u"040904E4", {}, false, {{u"CompanyName", cafe, false, {}}, {u"ProductName", product, false, {}}}};
    VersionNode root{u"VS_VERSION_INFO", FixedBlock(0x00030000, 0x0000000A), false, {}};
    root.children.push_back({u"StringFileInfo", {}, false, {table}});
    root.children.push_back({u"VarFileInfo", {}, false, {{u"Translation", {0x09, 0x04, 0xE4, 0x04}, false, {}}}});
    return SerialiseNode16(root);
}

} // namespace

TEST(NeResourceReader, SixteenBitVersionResource)
{
    const std::vector<uint8_t> image = BuildNeImage(SixteenBitResource());
    std::vector<uint8_t> bytes;
    bool sixteenBit = false;
    ASSERT_TRUE(PeResourceReader::ReadVersionResourceFromBytes(image.data(), image.size(), bytes, &sixteenBit).ok());
    EXPECT_TRUE(sixteenBit);
    VersionInfoBlock block;
    ASSERT_TRUE(block.parse(bytes.data(), bytes.size(), true).ok());
    VersionInfoBlock::FixedBlock fixed{};
    ASSERT_TRUE(block.fixedBlock(fixed));
    EXPECT_EQ(fixed[2], 0x00030000u);
    std::vector<VersionInfoBlock::Translation> translations;
    ASSERT_TRUE(block.translations(translations));
    ASSERT_EQ(translations.size(), 1u);
    EXPECT_EQ(translations[0].codePage, 1252);
    std::u16string value;
    ASSERT_TRUE(block.stringValue(0x0409, 1252, "CompanyName", value));
    EXPECT_EQ(value, u"Caf\u00E9"); // ANSI in the translation's code page
}

TEST(NeResourceReader, DamagedResourceTables)
{
    const std::vector<uint8_t> good = BuildNeImage(SixteenBitResource());
    constexpr size_t TABLE = 0x80; // NE header at 0x40, table 0x40 after it
    struct Case {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
        ErrorCode expected;
    };
    const Case cases[] = {
        {"alignment shift", TABLE, {30, 0}, ErrorCode::Corrupt},
        {"type count", TABLE + 4, {0xFF, 0xFF}, ErrorCode::Corrupt},
        {"resource offset", TABLE + 2 + 20 + 8, {0xFF, 0xFF}, ErrorCode::Corrupt},
        {"no table", 0x40 + 0x26, {0x40, 0}, ErrorCode::NotFound},
        {"table ends first", 0x40 + 0x26, {0x10, 0}, ErrorCode::Corrupt},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = good;
        std::copy(c.bytes.begin(), c.bytes.end(), image.begin() + long(c.at));
        std::vector<uint8_t> bytes;
        EXPECT_EQ(PeResourceReader::ReadVersionResourceFromBytes(image.data(), image.size(), bytes).code, c.expected)
            << c.what;
    }
    std::vector<uint8_t> cut = good;
    cut.resize(0x60);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(PeResourceReader::ReadVersionResourceFromBytes(cut.data(), cut.size(), bytes).code, ErrorCode::Truncated);
}
