// The ARJ lister on archives made by arj at test time (checked against
// `arj v` and 7z) and on headers built byte by byte for the cases arj on
// Linux does not write (MS-DOS hosts, 8-bit names, damaged headers).
#include "ListingTestSupport.h"

#include <zlib.h>

#include <filesystem>

using namespace listing_test;
using orbica::ErrorCode;

namespace {

constexpr uint8_t TYPE_ARJ = ARCHIVE::TYPE_ARJ;

uint32_t Crc32(const std::string& bytes)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

struct ArjFields {
    std::string name;
    std::string comment;
    uint8_t hostOs = 0;      // MS-DOS
    uint8_t fileType = 0;    // binary; 1 text, 2 main header, 3 folder
    uint32_t time = DosDateTime(2001, 2, 3, 4, 5, 6);
    uint32_t packedSize = 0;
    uint32_t size = 0;
    uint32_t crc = 0;
};

// A header: id, basic header size, the 30 fixed bytes, name and comment, the
// basic header's CRC, the given extended headers and their terminating 0.
std::string ArjHeader(const ArjFields& f, const std::vector<std::string>& extended = {})
{
    std::string basic;
    Put8(basic, 30);        // first header size
    Put8(basic, 11);        // archiver version
    Put8(basic, 1);         // version needed
    Put8(basic, f.hostOs);
    Put8(basic, 0);         // flags
    Put8(basic, 0);         // method: stored
    Put8(basic, f.fileType);
    Put8(basic, 0);
    Put32(basic, f.time);
    Put32(basic, f.packedSize);
    Put32(basic, f.size);
    Put32(basic, f.crc);
    Put16(basic, 0);        // filespec position
    Put16(basic, 0);        // access mode
    Put16(basic, 0);        // host data
    basic += f.name + '\0' + f.comment + '\0';
    std::string header = "\x60\xEA" + Le16(static_cast<uint32_t>(basic.size())) + basic + Le32(Crc32(basic));
    for (const std::string& block : extended)
        header += Le16(static_cast<uint32_t>(block.size())) + block + Le32(Crc32(block));
    return header + Le16(0);
}

std::string ArjMain(const std::string& comment = "")
{
    return ArjHeader(ArjFields{.name = "t.arj", .comment = comment, .fileType = 2});
}

std::string ArjFile(const std::string& name, const std::string& data, ArjFields fields = {})
{
    fields.name = name;
    fields.packedSize = fields.size = static_cast<uint32_t>(data.size());
    fields.crc = Crc32(data);
    return ArjHeader(fields) + data;
}

const std::string ARJ_END("\x60\xEA\x00\x00", 4);

// Names listed by `arj v`: the lines "001) name".
std::vector<std::string> ArjToolNames(const std::string& archive)
{
    std::vector<std::string> names;
    const std::string output = RunCommand("arj v " + Quote(archive) + " </dev/null 2>/dev/null");
    size_t at = 0;
    while ((at = output.find(") ", at)) != std::string::npos) {
        const size_t lineStart = output.rfind('\n', at) + 1;
        const size_t lineEnd = output.find('\n', at);
        if (at - lineStart == 3)
            names.push_back(output.substr(at + 2, lineEnd - at - 2));
        at = lineEnd;
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ArjListing, ArchiveMadeByArjAgreesWithArjAnd7z)
{
    if (!HaveTool("arj"))
        GTEST_SKIP() << "arj missing";
    ScratchFolder scratch;
    const std::filesystem::path source = scratch.path() / "src";
    scratch.Write("src/dir/sub/file.txt", "hello\n");
    scratch.Write("src/top.txt", "top\n");
    scratch.Write("comment.txt", "  Archive comment here  \n");
    scratch.Write("note.txt", "note on top\n");
    RunCommand("touch -d '2023-03-04 05:06:08 UTC' " + Quote((source / "top.txt").string()));
    const std::string archive = (scratch.path() / "t.arj").string();
    int exitCode = -1;
    RunCommand("cd " + Quote(source.string()) + " && arj a -r -a1 -y -z../comment.txt ../t.arj '*' </dev/null >/dev/null 2>&1"
               " && arj c ../t.arj top.txt -y -jz../note.txt </dev/null >/dev/null 2>&1",
               &exitCode);
    ASSERT_EQ(exitCode, 0);

    Listed listed = List(archive, TYPE_ARJ);
    ASSERT_TRUE(listed.ok) << listed.error.describe();
    EXPECT_EQ(Comment(listed.document), "Archive comment here");
    // The folder entries after the file below them find their folders there.
    EXPECT_EQ(Paths(listed.document), (std::vector<std::string>{"d dir", "d dir/sub", "e dir/sub/file.txt", "e top.txt"}));
    const std::vector<std::string> lines = Flatten(listed.document);
    // arj on Linux stores Unix times.
    EXPECT_EQ(lines[3], "e top.txt 4 4 " + Hex(1677906368) + " " + Hex(Crc32("top\n")) + " [note on top]");

    std::vector<std::string> toolNames = ArjToolNames(archive);
    std::vector<std::string> ourNames;
    for (const std::string& path : Paths(listed.document))
        ourNames.push_back(path.substr(2));
    std::sort(ourNames.begin(), ourNames.end());
    EXPECT_EQ(ourNames, toolNames);
    if (HaveTool("7z")) {
        std::vector<std::string> seven = SevenZipEntries(archive);
        seven.erase(std::unique(seven.begin(), seven.end()), seven.end()); // arj stored dir/sub twice over
        EXPECT_EQ(OurEntries(listed.document), seven);
    }
}

TEST(ArjListing, MainHeaderBehindAProgramStub)
{
    const std::string archive = ArjMain() + ArjFile("a.txt", "aaa") + ARJ_END;
    // A decoy id with an oversized length and one whose CRC fails come first.
    const std::string decoys = std::string("\x60\xEA\xFF\x7F", 4) + "\x60\xEA\x1E\x00" + std::string(40, 'x');
    struct Case {
        const char* what;
        size_t stubSize;
        bool found;
    };
    const std::vector<Case> cases = {
        {"at offset 30000", 30000, true},
        {"at the search limit", 500000, true},
        {"beyond the search limit", 500001, false},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string stub = "MZ" + decoys;
        stub.resize(c.stubSize, '\0');
        Listed listed = List(scratch.Write("sfx.exe", stub + archive), TYPE_ARJ);
        EXPECT_EQ(listed.ok, c.found) << listed.error.describe();
        EXPECT_EQ(Paths(listed.document), c.found ? std::vector<std::string>{"e a.txt"} : std::vector<std::string>{});
    }
}

TEST(ArjListing, HeaderFieldsFromOtherHosts)
{
    struct Case {
        const char* what;
        ArjFields fields;
        std::string expected; // Flatten line without the numbers: kind, path and comment
    };
    const std::vector<Case> cases = {
        {"8-bit name from a non-DOS host loses bit 7", {.name = "caf\xE9.txt", .hostOs = 2}, "e cafi.txt"},
        {"8-bit name from MS-DOS stays", {.name = "caf\xE9.txt"}, "e caf\xC3\xA9.txt"},
        {"text file is a file", {.name = "readme.txt", .fileType = 1}, "e readme.txt"},
        {"folder type", {.name = "docs", .fileType = 3}, "d docs"},
        {"nested path", {.name = "dir/sub/file.txt"}, "d dir|d dir/sub|e dir/sub/file.txt"},
        {"comment trimmed", {.name = "c.txt", .comment = "  a remark \r\n"}, "e c.txt [a remark]"},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listed listed = List(scratch.Write("h.arj", ArjMain() + ArjHeader(c.fields) + ARJ_END), TYPE_ARJ);
        ASSERT_TRUE(listed.ok) << listed.error.describe();
        std::string got;
        for (const std::string& line : Flatten(listed.document)) {
            const size_t numbers = line.find(' ', 2);
            const size_t comment = line.find(" [");
            got += (got.empty() ? "" : "|") + line.substr(0, numbers) +
                   (comment == std::string::npos ? "" : line.substr(comment));
        }
        EXPECT_EQ(got, c.expected);
    }
    // MS-DOS time fields, read as local time.
    Listed listed = List(scratch.Write("t.arj", ArjMain() + ArjFile("x", "1") + ARJ_END), TYPE_ARJ);
    ASSERT_TRUE(listed.ok);
    EXPECT_EQ(Flatten(listed.document)[0], "e x 1 1 " + Hex(LocalTimeHex(2001, 2, 3, 4, 5, 6)) + " " + Hex(Crc32("1")));
}

TEST(ArjListing, DamageEndsTheListingWithTheLastEntrysResult)
{
    const std::string first = ArjFile("first.txt", "1");
    std::string badCrc = ArjFile("second.txt", "2");
    badCrc[10] ^= 0x01;
    // An extended header announcing more bytes than the file holds.
    ArjFields runaway{.name = "runaway.txt"};
    std::string extendedPastEnd = ArjHeader(runaway);
    extendedPastEnd.resize(extendedPastEnd.size() - 2);
    extendedPastEnd += Le16(0xFFF0);
    struct Case {
        const char* what;
        std::string tail;
    };
    const std::vector<Case> cases = {
        {"header CRC mismatch", badCrc},
        {"header cut short", ArjFile("second.txt", "2").substr(0, 20)},
        {"extended header beyond the end of the file", extendedPastEnd},
        {"no end header", ""},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listed listed = List(scratch.Write("d.arj", ArjMain() + first + c.tail), TYPE_ARJ);
        EXPECT_TRUE(listed.ok) << listed.error.describe(); // the last entry added decides
        EXPECT_EQ(Paths(listed.document), std::vector<std::string>{"e first.txt"});
    }
}

TEST(ArjListing, FilesThatListNothing)
{
    ArjFields tinyBasic{.name = "x"};
    std::string shortHeader = "\x60\xEA" + Le16(4) + "abcd" + Le32(Crc32("abcd")); // CRC fine, fixed part missing
    struct Case {
        const char* what;
        std::string bytes;
        std::string comment;
    };
    const std::vector<Case> cases = {
        {"no files, with a comment", ArjMain("just a comment") + ARJ_END, "just a comment"},
        {"no ARJ header", "this is plain text, not an archive at all", ""},
        {"header shorter than its fixed part", shortHeader + ArjFile("x", "1"), ""},
        {"empty file", "", ""},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listed listed = List(scratch.Write("n.arj", c.bytes), TYPE_ARJ);
        EXPECT_FALSE(listed.ok);
        EXPECT_EQ(Comment(listed.document), c.comment);
    }
}

} // namespace
