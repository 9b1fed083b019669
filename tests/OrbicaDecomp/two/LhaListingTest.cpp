// The LHA lister on archives of header levels 0, 1 and 2 built byte by byte
// (no tool here creates LHA archives), checked against lhasa (`lha v`) and 7z.
#include "ListingTestSupport.h"

using namespace listing_test;
using orbica::ErrorCode;

namespace {

constexpr uint8_t TYPE_LHA = ARCHIVE::TYPE_LHA;

// CRC-16 of LHA (polynomial 0xA001 reflected, start 0).
uint16_t Crc16(const std::string& bytes)
{
    uint16_t crc = 0;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

struct LhaFile {
    std::string name;                // the base header's name (levels 0, 1)
    std::string data;                // stored ("-lh0-") unless method says otherwise
    std::string method = "-lh0-";
    uint32_t time = DosDateTime(2010, 11, 12, 13, 14, 16); // MS-DOS at levels 0/1, Unix at level 2
    uint8_t attributes = 0x20;
    char osId = 'M';
    std::vector<std::pair<uint8_t, std::string>> extended; // levels 1 and 2
    uint32_t size = UINT32_MAX;      // original size; the data's when not set
};

std::string Extended(const std::vector<std::pair<uint8_t, std::string>>& headers)
{
    // Each header is preceded by its size (type + data + the next size).
    std::string out;
    for (const auto& [type, data] : headers) {
        Put16(out, static_cast<uint32_t>(data.size() + 3));
        Put8(out, type);
        out += data;
    }
    Put16(out, 0);
    return out;
}

void FixChecksum(std::string& header, size_t headerSize)
{
    unsigned sum = 0;
    for (size_t i = 2; i < headerSize + 2; ++i)
        sum += static_cast<unsigned char>(header[i]);
    header[1] = static_cast<char>(sum & 0xFF);
}

std::string Level0(const LhaFile& f)
{
    std::string h;
    Put8(h, 22 + f.name.size());
    Put8(h, 0);
    h += f.method;
    Put32(h, static_cast<uint32_t>(f.data.size()));
    Put32(h, f.size == UINT32_MAX ? static_cast<uint32_t>(f.data.size()) : f.size);
    Put32(h, f.time);
    Put8(h, f.attributes);
    Put8(h, 0);
    Put8(h, static_cast<uint32_t>(f.name.size()));
    h += f.name;
    Put16(h, Crc16(f.data));
    FixChecksum(h, 22 + f.name.size());
    return h + f.data;
}

std::string Level1(const LhaFile& f)
{
    const std::string extended = Extended(f.extended);
    std::string h;
    Put8(h, 25 + f.name.size());
    Put8(h, 0);
    h += f.method;
    Put32(h, static_cast<uint32_t>(f.data.size() + extended.size() - 2)); // the extended headers count in
    Put32(h, f.size == UINT32_MAX ? static_cast<uint32_t>(f.data.size()) : f.size);
    Put32(h, f.time);
    Put8(h, f.attributes);
    Put8(h, 1);
    Put8(h, static_cast<uint32_t>(f.name.size()));
    h += f.name;
    Put16(h, Crc16(f.data));
    Put8(h, static_cast<uint8_t>(f.osId));
    h += extended; // begins with the first size, which the base header includes
    FixChecksum(h, 25 + f.name.size());
    return h + f.data;
}

std::string Level2(const LhaFile& f)
{
    std::string h;
    Put16(h, 0); // total size, set below
    h += f.method;
    Put32(h, static_cast<uint32_t>(f.data.size()));
    Put32(h, f.size == UINT32_MAX ? static_cast<uint32_t>(f.data.size()) : f.size);
    Put32(h, f.time);
    Put8(h, 0x20);
    Put8(h, 2);
    Put16(h, Crc16(f.data));
    Put8(h, static_cast<uint8_t>(f.osId));
    h += Extended(f.extended);
    if ((h.size() & 0xFF) == 0)
        h.push_back('\0'); // a low size byte of 0 would read as the end mark
    h[0] = static_cast<char>(h.size() & 0xFF);
    h[1] = static_cast<char>(h.size() >> 8);
    return h + f.data;
}

const uint32_t UNIX_WHEN = 1289567656; // 2010-11-12 13:14:16 UTC
const std::string END(1, '\0');

TEST(LhaListing, EveryLevelListsAndAgreesWithLhasaAnd7z)
{
    LhaFile test0{.name = "TEST.TXT", .data = "level zero\n"};
    LhaFile test1{.name = "a.c", .data = "int a;\n", .osId = 'U',
                  .extended = {{0x02, "src\xFFlib"}, {0x54, Le32(UNIX_WHEN + 100)}}};
    LhaFile test2{.data = "two\n", .time = UNIX_WHEN, .osId = 'U',
                  .extended = {{0x01, "b.c"}, {0x02, "src\xFFlib\xFF"}, {0x3F, "a comment\xFF"}}};
    LhaFile folder{.method = "-lhd-", .time = UNIX_WHEN, .osId = 'U', .extended = {{0x02, "docs"}}};
    ScratchFolder scratch;
    const std::string path = scratch.Write("t.lzh", Level0(test0) + Level1(test1) + Level2(test2) + Level2(folder) + END);

    Listed listed = List(path, TYPE_LHA);
    ASSERT_TRUE(listed.ok) << listed.error.describe();
    const std::string dosHex = Hex(LocalTimeHex(2010, 11, 12, 13, 14, 16));
    EXPECT_EQ(Flatten(listed.document),
              (std::vector<std::string>{
                  "e TEST.TXT 11 11 " + dosHex + " " + Hex(Crc16("level zero\n")),
                  // The Unix time header is later than the base header's time and wins.
                  // Folders made up from a member's path carry none of its packed size and CRC.
                  "d src 0 0 " + Hex(UNIX_WHEN + 100) + " 0",
                  "d src/lib 0 0 " + Hex(UNIX_WHEN + 100) + " 0",
                  "e src/lib/a.c 7 7 " + Hex(UNIX_WHEN + 100) + " " + Hex(Crc16("int a;\n")),
                  "e src/lib/b.c 4 4 " + Hex(UNIX_WHEN) + " " + Hex(Crc16("two\n")) + " [a comment]",
                  "d docs 0 0 " + Hex(UNIX_WHEN) + " " + Hex(Crc16("")),
              }));

    if (HaveTool("lha")) {
        // lhasa's `lha -l` prints one name per file line (MS-DOS names in lower case).
        const std::string output = RunCommand("lha -l " + Quote(path) + " 2>&1");
        for (const char* name : {"test.txt", "src/lib/a.c", "src/lib/b.c", "docs/"})
            EXPECT_NE(output.find(name), std::string::npos) << name << " missing from:\n" << output;
    }
    if (HaveTool("7z")) {
        std::vector<std::string> seven = SevenZipEntries(path);
        std::vector<std::string> ours = OurEntries(listed.document);
        ours.erase(std::remove_if(ours.begin(), ours.end(),
                                  [](const std::string& e) { return e == "d src" || e == "d src/lib"; }),
                   ours.end()); // folders made for the files below them, not entries of the archive
        EXPECT_EQ(ours, seven);
    }
}

TEST(LhaListing, LongLevelTwoHeaderIsSteppedOverByItsFullSize)
{
    const std::string longName = std::string(300, 'n') + ".txt";
    LhaFile big{.data = "1234", .time = UNIX_WHEN, .extended = {{0x01, longName}}};
    LhaFile after{.data = "z", .time = UNIX_WHEN, .extended = {{0x01, "after.txt"}}};
    ScratchFolder scratch;
    Listed listed = List(scratch.Write("l.lzh", Level2(big) + Level2(after) + END), TYPE_LHA);
    ASSERT_TRUE(listed.ok) << listed.error.describe();
    EXPECT_EQ(Paths(listed.document), (std::vector<std::string>{"e " + longName, "e after.txt"}));
}

TEST(LhaListing, NamesAreTidiedButKeepTheirDots)
{
    struct Case {
        std::string stored;
        std::string listed;
    };
    const std::vector<Case> cases = {
        {"..\\..\\etc\\x", "e etc|e etc/x"},
        {"C:\\tmp\\y", "d tmp|e tmp/y"},
        {".profile", "e .profile"},
        {"\\.\\.hidden\\f", "d .hidden|e .hidden/f"},
        {"dir\\", "e dir"},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Listed listed = List(scratch.Write("n.lzh", Level0(LhaFile{.name = c.stored, .data = "d"}) + END), TYPE_LHA);
        ASSERT_TRUE(listed.ok) << listed.error.describe();
        std::string got;
        for (const std::string& path : Paths(listed.document))
            got += (got.empty() ? "" : "|") + path;
        // A folder made for a path is "d"; the entry itself a file.
        std::string expected = c.listed;
        if (c.stored.find('\\') != std::string::npos && c.stored.back() != '\\')
            expected.replace(0, 1, "d");
        EXPECT_EQ(got, expected);
    }
}

TEST(LhaListing, FoldersByMethodOrByDosAttributeOnly)
{
    struct Case {
        const char* what;
        LhaFile file;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"-LHD- in capitals", {.name = "UP", .data = "", .method = "-LHD-"}, "d UP 0 0"},
        {"MS-DOS attribute 0x10", {.name = "DOSDIR", .data = "", .attributes = 0x10}, "d DOSDIR 0 0"},
        {"0x10 from a Unix archiver is no folder",
         {.name = "f", .data = "abc", .attributes = 0x10, .osId = 'U'}, "e f 3 3"},
        {"attributes from an extended header",
         {.name = "g", .data = "", .osId = 'M', .extended = {{0x40, "\x10\x00"}}}, "d g 0 0"},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool level1 = c.file.osId == 'U' || !c.file.extended.empty();
        const std::string bytes = (level1 ? Level1(c.file) : Level0(c.file)) + END;
        Listed listed = List(scratch.Write("f.lzh", bytes), TYPE_LHA);
        ASSERT_TRUE(listed.ok) << listed.error.describe();
        const std::string line = Flatten(listed.document).at(0);
        EXPECT_EQ(line.substr(0, c.expected.size()), c.expected);
    }
}

TEST(LhaListing, CommentsAndTimesFromTheHeader)
{
    ScratchFolder scratch;
    // Level 0: a comment after the name's zero byte, leading control bytes skipped.
    Listed level0 = List(scratch.Write("c.lzh", Level0(LhaFile{.name = std::string("NAME\0\x01note", 10), .data = "x"}) + END),
                         TYPE_LHA);
    ASSERT_TRUE(level0.ok) << level0.error.describe();
    EXPECT_EQ(Paths(level0.document), std::vector<std::string>{"e NAME"});
    EXPECT_NE(Flatten(level0.document)[0].find("[note]"), std::string::npos);

    // Level 2 from a system other than Unix: the time comes from the fixed part only.
    LhaFile other{.data = "x", .time = UNIX_WHEN, .osId = 'M',
                  .extended = {{0x01, "m.txt"}, {0x54, Le32(UNIX_WHEN + 1000)}}};
    Listed level2 = List(scratch.Write("m.lzh", Level2(other) + END), TYPE_LHA);
    ASSERT_TRUE(level2.ok) << level2.error.describe();
    EXPECT_EQ(Flatten(level2.document)[0], "e m.txt 1 1 " + Hex(UNIX_WHEN) + " " + Hex(Crc16("x")));
}

TEST(LhaListing, DamagedHeadersFailAndKeepWhatCameBefore)
{
    const std::string first = Level0(LhaFile{.name = "first.txt", .data = "1"});
    std::string levelTwoSizeZero = Level2(LhaFile{.data = "2", .time = UNIX_WHEN, .extended = {{0x01, "z"}}});
    levelTwoSizeZero[0] = levelTwoSizeZero[1] = '\0';
    std::string shortExtended = Level2(LhaFile{.data = "2", .time = UNIX_WHEN});
    shortExtended[24] = '\x02'; // an extended header of size 2 cannot hold its type and next size
    shortExtended += std::string(30, '\0');
    std::string extendedPastHeader = Level2(LhaFile{.data = "", .time = UNIX_WHEN, .extended = {{0x01, "abc"}}});
    extendedPastHeader[24] = '\x40'; // reaches beyond the header's total size
    extendedPastHeader += std::string(80, '\0');
    std::string level3 = Level0(LhaFile{.name = "three", .data = "3"});
    level3[20] = '\x03';
    const std::string cutName = Level0(LhaFile{.name = "a-rather-long-name.txt", .data = "4"}).substr(0, 30);

    struct Case {
        const char* what;
        std::string tail;
        ErrorCode code;
    };
    const std::vector<Case> cases = {
        {"level-2 header of size 0", levelTwoSizeZero, ErrorCode::Corrupt},
        {"extended header shorter than its fixed part", shortExtended, ErrorCode::Corrupt},
        {"extended header beyond its header", extendedPastHeader, ErrorCode::Corrupt},
        {"header level 3", level3, ErrorCode::Unsupported},
        {"name cut by the end of the file", cutName, ErrorCode::Truncated},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listed listed = List(scratch.Write("d.lzh", first + c.tail), TYPE_LHA);
        EXPECT_FALSE(listed.ok);
        EXPECT_EQ(listed.error.code, c.code) << listed.error.describe();
        EXPECT_EQ(Paths(listed.document), std::vector<std::string>{"e first.txt"});
    }
}

TEST(LhaListing, WhatIsAndIsNotAnArchive)
{
    const std::string one = Level0(LhaFile{.name = "one", .data = "1"});
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"empty file", "", false},
        {"shorter than a header", std::string("\x05short", 6), false},
        {"text without a method id", "just some text that is long enough", false},
        {"end mark", one + END, true},
        {"no end mark", one, true},
        {"short tail after the end mark", one + END + "pad", true},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listed listed = List(scratch.Write("w.lzh", c.bytes), TYPE_LHA);
        EXPECT_EQ(listed.ok, c.ok) << listed.error.describe();
        EXPECT_EQ(listed.document.EntryCount(), c.ok ? 1u : 0u);
    }
}

} // namespace
