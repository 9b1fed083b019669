// The cabinet lister on cabinets made by gcab at test time (checked against
// cabextract, gcab and 7z) and on cabinets built byte by byte for sets,
// 8-bit names and damage.
#include "ListingTestSupport.h"

using namespace listing_test;
using orbica::ErrorCode;

namespace {

constexpr uint8_t TYPE_CABINET = ARCHIVE::TYPE_CABINET;

struct CabFile {
    std::string name;
    uint32_t size = 10;
    uint16_t folder = 0;
    uint32_t dosDateTime = DosDateTime(2019, 8, 7, 6, 5, 4);
    uint16_t attributes = 0x20;
};

struct CabLayout {
    uint16_t folders = 1;
    uint16_t flags = 0;                 // 0x1 previous, 0x2 next, 0x4 reserve
    std::vector<std::string> setNames;  // previous cabinet and disk, next cabinet and disk
    uint8_t versionMajor = 1;
    uint16_t headerReserve = 0;
    uint8_t folderReserve = 0;
};

// A cabinet's header, folder table and file entries (no data blocks: the
// directory is all a listing reads).
std::string Cabinet(const std::vector<CabFile>& files, const CabLayout& layout = {})
{
    std::string variable;
    if (layout.flags & 0x4) {
        Put16(variable, layout.headerReserve);
        Put8(variable, layout.folderReserve);
        Put8(variable, 0);
        variable += std::string(layout.headerReserve, 'R');
    }
    for (const std::string& name : layout.setNames)
        variable += name + '\0';
    for (uint16_t i = 0; i < layout.folders; ++i)
        variable += Le32(0) + Le16(0) + Le16(0) + std::string(layout.folderReserve, 'F');
    std::string entries;
    for (const CabFile& f : files) {
        Put32(entries, f.size);
        Put32(entries, 0);
        Put16(entries, f.folder);
        Put16(entries, f.dosDateTime >> 16);
        Put16(entries, f.dosDateTime & 0xFFFF);
        Put16(entries, f.attributes);
        entries += f.name + '\0';
    }
    const uint32_t filesOffset = static_cast<uint32_t>(36 + variable.size());
    std::string header = "MSCF";
    Put32(header, 0);
    Put32(header, static_cast<uint32_t>(filesOffset + entries.size()));
    Put32(header, 0);
    Put32(header, filesOffset);
    Put32(header, 0);
    Put8(header, 3);
    Put8(header, layout.versionMajor);
    Put16(header, layout.folders);
    Put16(header, static_cast<uint32_t>(files.size()));
    Put16(header, layout.flags);
    Put16(header, 0x1234);
    Put16(header, 0);
    return header + variable + entries;
}

// Names of `cabextract -l`, "/" between folders as it prints them.
std::vector<std::string> CabextractNames(const std::string& cabinet)
{
    const std::string output = RunCommand("cabextract -l " + Quote(cabinet) + " 2>/dev/null");
    std::vector<std::string> names;
    size_t at = output.find("-------------\n");
    while (at != std::string::npos) {
        const size_t start = output.find('\n', at) + 1;
        const size_t end = output.find('\n', start);
        if (end == std::string::npos || start == end)
            break;
        const std::string line = output.substr(start, end - start);
        const size_t bar = line.rfind(" | ");
        if (bar == std::string::npos)
            break;
        names.push_back(line.substr(bar + 3));
        at = end;
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CabinetListing, CabinetsMadeByGcabAgreeWithCabextractGcabAnd7z)
{
    if (!HaveTool("gcab"))
        GTEST_SKIP() << "gcab missing";
    ScratchFolder scratch;
    scratch.Write("src/one.txt", "one\n");
    scratch.Write("src/sub/two.txt", "two\n");
    scratch.Write("src/gr\xC3\xBCn.txt", "\xC3\xBC\n");
    for (const char* option : {"", "-z"}) {
        SCOPED_TRACE(std::string("gcab -c ") + option);
        const std::string cabinet = (scratch.path() / "t.cab").string();
        int exitCode = -1;
        RunCommand("cd " + Quote((scratch.path() / "src").string()) + " && rm -f ../t.cab && gcab -c " + option +
                       " ../t.cab one.txt sub/two.txt gr\xC3\xBCn.txt >/dev/null 2>&1",
                   &exitCode);
        ASSERT_EQ(exitCode, 0);
        Listed listed = List(cabinet, TYPE_CABINET);
        ASSERT_TRUE(listed.ok) << listed.error.describe();
        // Stored paths become folders, as the other listers show them; files
        // have no packed size of their own and no CRC.
        const std::vector<std::string> lines = Flatten(listed.document);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1].substr(0, lines[1].find(' ', 2)), "d sub");
        EXPECT_EQ(lines[2].substr(0, lines[2].find(' ', 2)), "e sub/two.txt");
        EXPECT_EQ(lines[3].substr(0, lines[3].find(' ', 2)), "e gr\xC3\xBCn.txt");
        for (const std::string& line : lines) {
            if (line[0] == 'e') {
                EXPECT_NE(line.find(" -1 "), std::string::npos) << line;
            }
        }
        for (ListingDocument::NodeId id : listed.document.GetNode(0).children)
            EXPECT_EQ(listed.document.GetNode(id).crc, 0u);

        std::vector<std::string> slashed;
        for (const std::string& path : Paths(listed.document))
            if (path[0] == 'e')
                slashed.push_back(path.substr(2));
        std::sort(slashed.begin(), slashed.end());
        std::vector<std::string> ours = slashed;
        for (std::string& name : ours)
            std::replace(name.begin(), name.end(), '/', '\\');
        if (HaveTool("cabextract")) {
            EXPECT_EQ(slashed, CabextractNames(cabinet));
        }
        std::vector<std::string> gcabNames;
        const std::string gcabList = RunCommand("gcab -t " + Quote(cabinet));
        for (size_t start = 0, end; (end = gcabList.find('\n', start)) != std::string::npos; start = end + 1)
            gcabNames.push_back(gcabList.substr(start, end - start));
        std::sort(gcabNames.begin(), gcabNames.end());
        EXPECT_EQ(ours, gcabNames);
        if (HaveTool("7z")) {
            std::vector<std::string> seven;
            for (const std::string& entry : SevenZipEntries(cabinet))
                seven.push_back(entry.substr(2, entry.find(' ', 2) - 2));
            EXPECT_EQ(slashed, seven);
        }
    }
}

TEST(CabinetListing, SetsListEachFileWithTheCabinetWhereItBegins)
{
    // The first cabinet of a set: one file of its own, one that goes on in the next.
    const std::string first = Cabinet({{.name = "a.txt"}, {.name = "big.bin", .folder = 0xFFFE}},
                                      {.flags = 0x2, .setNames = {"two.cab", "disk 2"}});
    // The second: the rest of big.bin, then one of its own.
    const std::string second = Cabinet({{.name = "big.bin", .folder = 0xFFFD}, {.name = "c.txt"}},
                                       {.flags = 0x1, .setNames = {"one.cab", "disk 1"}});
    // A middle cabinet whose only file runs through it.
    const std::string middle = Cabinet({{.name = "huge.bin", .folder = 0xFFFF}},
                                       {.flags = 0x3, .setNames = {"one.cab", "disk 1", "three.cab", "disk 3"}});
    ScratchFolder scratch;
    Listed one = List(scratch.Write("one.cab", first), TYPE_CABINET);
    ASSERT_TRUE(one.ok) << one.error.describe();
    EXPECT_EQ(Paths(one.document), (std::vector<std::string>{"e a.txt", "e big.bin"}));
    Listed two = List(scratch.Write("two.cab", second), TYPE_CABINET);
    ASSERT_TRUE(two.ok) << two.error.describe();
    EXPECT_EQ(Paths(two.document), std::vector<std::string>{"e c.txt"});
    Listed three = List(scratch.Write("three.cab", middle), TYPE_CABINET);
    ASSERT_TRUE(three.ok) << three.error.describe();
    EXPECT_EQ(three.document.EntryCount(), 0u);
}

TEST(CabinetListing, NamesTimesAndReserveFields)
{
    ScratchFolder scratch;
    const std::string cabinet = Cabinet(
        {{.name = "caf\xE9.txt"},                                   // 8-bit, no UTF-8 flag
         {.name = "\xC3\xA9t\xC3\xA9.txt", .attributes = 0xA0},     // flagged UTF-8
         {.name = "bad-date", .dosDateTime = DosDateTime(2019, 13, 7, 6, 5, 4)},
         {.name = "feb30", .dosDateTime = DosDateTime(2019, 2, 30, 6, 5, 4)}},
        {.flags = 0x4, .headerReserve = 20, .folderReserve = 4});
    Listed listed = List(scratch.Write("n.cab", cabinet), TYPE_CABINET);
    ASSERT_TRUE(listed.ok) << listed.error.describe();
    const std::string when = Hex(LocalTimeHex(2019, 8, 7, 6, 5, 4));
    EXPECT_EQ(Flatten(listed.document), (std::vector<std::string>{"e caf\xC3\xA9.txt 10 -1 " + when + " 0",
                                                                  "e \xC3\xA9t\xC3\xA9.txt 10 -1 " + when + " 0",
                                                                  "e bad-date 10 -1 0 0", "e feb30 10 -1 0 0"}));
}

TEST(CabinetListing, DamageAndOtherFiles)
{
    const std::string good = Cabinet({{.name = "a.txt"}, {.name = "b.txt", .folder = 1}});
    std::string unterminated = Cabinet({{.name = "a.txt"}, {.name = std::string(300, 'x')}});
    std::string badFolder = good; // b.txt names folder 1 of 1
    struct Case {
        const char* what;
        std::string bytes;
        ErrorCode code;
        size_t entries;
    };
    const std::vector<Case> cases = {
        {"file in a folder that does not exist", badFolder, ErrorCode::Corrupt, 1},
        {"name without its end", unterminated, ErrorCode::Corrupt, 1},
        {"file table cut short", good.substr(0, good.size() - 8), ErrorCode::Truncated, 1},
        {"another major version", Cabinet({{.name = "a"}}, {.versionMajor = 2}), ErrorCode::Unsupported, 0},
        {"folder table cut short", Cabinet({{.name = "a"}}, {.folders = 300}).substr(0, 200), ErrorCode::Truncated, 0},
        {"not a cabinet", "MSCX and more bytes than a header holds....", ErrorCode::NotThisFormat, 0},
        {"empty file", "", ErrorCode::NotThisFormat, 0},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listed listed = List(scratch.Write("d.cab", c.bytes), TYPE_CABINET);
        EXPECT_FALSE(listed.ok);
        EXPECT_EQ(listed.error.code, c.code) << listed.error.describe();
        EXPECT_EQ(listed.document.EntryCount(), c.entries);
    }
    // An empty cabinet is a valid, empty listing.
    Listed empty = List(scratch.Write("e.cab", Cabinet({}, {.folders = 0})), TYPE_CABINET);
    EXPECT_TRUE(empty.ok) << empty.error.describe();
    EXPECT_EQ(empty.document.EntryCount(), 0u);
}

} // namespace
