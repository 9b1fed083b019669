// The RAR lister on archives built byte by byte: RAR 1.5-4.x blocks and
// RAR 5 headers, checked against 7z where it reads the file.
#include "RarBytes.h"

#include "OrbicaDecomp/rar/Rar5HeaderReader.h"
#include "platform/core/ByteCursor.h"

using namespace rar_bytes;
using orbica::ErrorCode;

namespace {

constexpr uint8_t TYPE_RAR = ARCHIVE::TYPE_RAR;

std::string Rar4Archive(const std::vector<Rar4File>& files, uint16_t mainFlags = 0, const std::string& afterMain = "")
{
    std::string archive = RAR4_MARKER + Rar4Main(mainFlags) + afterMain;
    for (const Rar4File& file : files)
        archive += Rar4FileBlock(file);
    return archive + Rar4End();
}

std::string Rar5Archive(const std::vector<Rar5File>& files, const std::string& afterMain = "")
{
    std::string archive = RAR5_SIGNATURE + Rar5Main() + afterMain;
    for (const Rar5File& file : files)
        archive += Rar5FileHeader(file);
    return archive + Rar5End();
}

const uint32_t WHEN = DosDateTime(2024, 5, 6, 7, 8, 10);
const std::string WHEN_HEX = Hex(LocalTimeHex(2024, 5, 6, 7, 8, 10));

TEST(RarListing, Rar4ListsFoldersAndFilesAndAgreesWith7z)
{
    ScratchFolder scratch;
    Rar4File folder{.name = "docs", .flags = 0x80E0, .attributes = 0x10};
    Rar4File readme{.name = "docs\\readme.txt", .data = "hello world\n"};
    Rar4File top{.name = "b.txt", .data = "abc"};
    const std::string path = scratch.Write("t.rar", Rar4Archive({folder, readme, top}));

    Listed listed = List(path, TYPE_RAR);
    ASSERT_TRUE(listed.ok) << listed.error.describe();
    const std::string readmeCrc = Hex(Crc32("hello world\n"));
    const std::string topCrc = Hex(Crc32("abc"));
    EXPECT_EQ(Flatten(listed.document),
              (std::vector<std::string>{"d docs 0 0 " + WHEN_HEX + " " + Hex(Crc32("")),
                                        "e docs/readme.txt 12 12 " + WHEN_HEX + " " + readmeCrc,
                                        "e b.txt 3 3 " + WHEN_HEX + " " + topCrc}));
    if (!HaveTool("7z") || !HaveTool("lsar"))
        GTEST_SKIP() << "7z or lsar missing";
    EXPECT_EQ(OurEntries(listed.document), SevenZipEntries(path));
    EXPECT_EQ(OurNames(listed.document), LsarEntries(path));
}

TEST(RarListing, FolderFlagIsTheFormatsOwnNotAUnixModeBit)
{
    ScratchFolder scratch;
    // 0100664 has bit 0x10 set: a permission bit on Unix, not a folder.
    Rar4File unixFile{.name = "src/tool.sh", .data = "#!/bin/sh\n", .hostOs = 3, .attributes = 0100664};
    Rar4File unixFolder{.name = "src/lib", .flags = 0x80E0, .hostOs = 3, .attributes = 040755};
    Rar4File dosFolder{.name = "OLD", .hostOs = 0, .attributes = 0x10};
    Listed rar4 = List(scratch.Write("u.rar", Rar4Archive({unixFile, unixFolder, dosFolder})), TYPE_RAR);
    ASSERT_TRUE(rar4.ok) << rar4.error.describe();
    EXPECT_EQ(Paths(rar4.document), (std::vector<std::string>{"d src", "e src/tool.sh", "d src/lib", "d OLD"}));

    Rar5File file5{.name = "bin/run", .data = "x", .attributes = 0100664, .hostOs = 1};
    Rar5File folder5{.name = "bin/etc", .fileFlags = 0x1, .attributes = 040755, .hostOs = 1};
    Listed rar5 = List(scratch.Write("u5.rar", Rar5Archive({file5, folder5})), TYPE_RAR);
    ASSERT_TRUE(rar5.ok) << rar5.error.describe();
    EXPECT_EQ(Paths(rar5.document), (std::vector<std::string>{"d bin", "e bin/run", "d bin/etc"}));
}

TEST(RarListing, Rar4NamesInEveryEncoding)
{
    struct Case {
        const char* what;
        std::string field;
        uint16_t flags;
        std::string expected;
    };
    // Packed UTF-16: "ü" as a low byte (kind 0), then "ber.txt" copied from
    // the 8-bit name (kind 3, length 5 + 2).
    const std::string packedUber = std::string("?ber.txt\0", 9) + std::string("\x00\x30\xFC\x05", 4);
    // U+65E5 with the shared high byte 0x65 (kind 1), then ".txt" copied.
    const std::string packedSun = std::string("?.txt\0", 6) + std::string("\x65\x70\xE5\x02", 4);
    const std::vector<Case> cases = {
        {"packed UTF-16, low bytes", packedUber, 0x8200, "\xC3\xBC" "ber.txt"},
        {"packed UTF-16, shared high byte", packedSun, 0x8200, "\xE6\x97\xA5.txt"},
        {"UTF-8 under the Unicode flag", "caf\xC3\xA9.txt", 0x8200, "caf\xC3\xA9.txt"},
        {"8-bit code page", "caf\xE9.txt", 0x8000, "caf\xC3\xA9.txt"},
        {"damaged packed name ends cleanly", std::string("ab\0", 3) + std::string("\x00\xFF", 2), 0x8200, ""},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rar4File file{.name = c.field, .data = "z", .flags = c.flags};
        Listed listed = List(scratch.Write("n.rar", Rar4Archive({file})), TYPE_RAR);
        if (c.expected.empty()) {
            EXPECT_FALSE(listed.ok); // nothing to name the entry with
            continue;
        }
        ASSERT_TRUE(listed.ok) << listed.error.describe();
        EXPECT_EQ(Paths(listed.document), std::vector<std::string>{"e " + c.expected});
    }
}

TEST(RarListing, StoredCommentsAreTakenPackedOnesLeftOut)
{
    ScratchFolder scratch;
    Rar4File file{.name = "f.txt", .data = "1"};
    // RAR 2.x: the comment block sits inside the main header.
    const std::string embedded = RAR4_MARKER + Rar4Main(0x0002, Rar4CommentBlock("old style")) + Rar4FileBlock(file);
    // RAR 3.x: a "CMT" sub-block after the main header, 8-bit or UTF-16.
    Rar4File cmt{.name = "CMT", .data = "new style", .type = 0x7A};
    Rar4File cmtWide{.name = "CMT", .data = std::string("w\0i\0d\0e\0", 8), .attributes = 1, .type = 0x7A};
    Rar4File cmtPacked{.name = "CMT", .data = "\x11\x22\x33", .method = 0x33, .type = 0x7A};
    Rar5File cmt5{.name = "CMT", .data = "fifth", .type = 3};

    struct Case {
        std::string archive;
        std::string comment;
    };
    const std::vector<Case> cases = {
        {embedded, "old style"},
        {Rar4Archive({file}, 0, Rar4FileBlock(cmt)), "new style"},
        {Rar4Archive({file}, 0, Rar4FileBlock(cmtWide)), "wide"},
        {Rar4Archive({file}, 0, Rar4FileBlock(cmtPacked)), ""},
        {Rar5Archive({Rar5File{.name = "f.txt", .data = "1"}}, Rar5FileHeader(cmt5)), "fifth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        Listed listed = List(scratch.Write("c.rar", c.archive), TYPE_RAR);
        ASSERT_TRUE(listed.ok) << listed.error.describe();
        EXPECT_EQ(Comment(listed.document), c.comment);
        EXPECT_EQ(Paths(listed.document), std::vector<std::string>{"e f.txt"}); // the comment is no entry
    }
}

TEST(RarListing, SizesAreSixtyFourBit)
{
    ScratchFolder scratch;
    const uint64_t big = (5ull << 30) + 7; // 5 GiB + 7
    Rar4File large{.name = "disk.img", .data = "tiny", .flags = 0x8100, .size = big};
    Listed rar4 = List(scratch.Write("l.rar", Rar4Archive({large})), TYPE_RAR);
    ASSERT_TRUE(rar4.ok) << rar4.error.describe();
    ASSERT_EQ(rar4.document.EntryCount(), 1u);
    EXPECT_EQ(rar4.document.GetNode(rar4.document.GetNode(0).children[0]).size, static_cast<int64_t>(big));

    Rar5File large5{.name = "disk.img", .data = "tiny", .size = big};
    Listed rar5 = List(scratch.Write("l5.rar", Rar5Archive({large5})), TYPE_RAR);
    ASSERT_TRUE(rar5.ok) << rar5.error.describe();
    EXPECT_EQ(rar5.document.GetNode(rar5.document.GetNode(0).children[0]).size, static_cast<int64_t>(big));
}

TEST(RarListing, Rar5ListsTimesCrcsAndAgreesWith7z)
{
    ScratchFolder scratch;
    // A FILETIME record wins over the header's own time (2021-01-02 03:04:06 UTC).
    const uint64_t fileTime = (1609556646ull + 11644473600ull) * 10'000'000ull;
    Rar5File folder{.name = "src", .fileFlags = 0x1, .attributes = 0x10};
    Rar5File main{.name = "src/main.c", .data = "int main(){}\n"};
    std::string fileTimeBytes;
    Put64(fileTimeBytes, fileTime);
    Rar5File precise{.name = "notes.txt", .data = "n", .extra = Rar5Extra(3, Vint(0x2) + fileTimeBytes)};
    const std::string path = scratch.Write("t5.rar", Rar5Archive({folder, main, precise}));

    Listed listed = List(path, TYPE_RAR);
    ASSERT_TRUE(listed.ok) << listed.error.describe();
    const std::string mainCrc = Hex(Crc32("int main(){}\n"));
    EXPECT_EQ(Flatten(listed.document),
              (std::vector<std::string>{"d src 0 0 0 0",
                                        "e src/main.c 13 13 " + Hex(1714979290) + " " + mainCrc,
                                        "e notes.txt 1 1 " + Hex(1609556646) + " " + Hex(Crc32("n"))}));
    if (!HaveTool("7z") || !HaveTool("lsar"))
        GTEST_SKIP() << "7z or lsar missing";
    EXPECT_EQ(OurEntries(listed.document), SevenZipEntries(path));
    EXPECT_EQ(OurNames(listed.document), LsarEntries(path));
}

TEST(RarListing, PartsContinuedFromAnotherVolumeAreNotListedTwice)
{
    ScratchFolder scratch;
    Rar4File continued{.name = "big.bin", .data = "tail", .flags = 0x8001};
    Rar4File own{.name = "own.txt", .data = "o"};
    Listed rar4 = List(scratch.Write("v.rar", Rar4Archive({continued, own})), TYPE_RAR);
    ASSERT_TRUE(rar4.ok);
    EXPECT_EQ(Paths(rar4.document), std::vector<std::string>{"e own.txt"});

    Rar5File continued5{.name = "big.bin", .data = "tail", .headerFlags = 0x8};
    Listed rar5 = List(scratch.Write("v5.rar", Rar5Archive({continued5, Rar5File{.name = "own.txt", .data = "o"}})),
                       TYPE_RAR);
    ASSERT_TRUE(rar5.ok);
    EXPECT_EQ(Paths(rar5.document), std::vector<std::string>{"e own.txt"});
}

TEST(RarListing, SelfExtractorsTruncatedDataAndMissingEndBlock)
{
    ScratchFolder scratch;
    Rar4File file{.name = "f.txt", .data = "payload"};
    const std::string plain = RAR4_MARKER + Rar4Main() + Rar4FileBlock(file);
    struct Case {
        const char* what;
        std::string archive;
    };
    const std::vector<Case> cases = {
        {"behind a program stub", std::string("MZ") + std::string(70000, '\x90') + plain + Rar4End()},
        {"RAR 5 behind a program stub", std::string(3000, '\0') + Rar5Archive({Rar5File{.name = "f.txt", .data = "x"}})},
        {"no end block (RAR 2.x)", plain},
        {"last file's data cut short", plain.substr(0, plain.size() - 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listed listed = List(scratch.Write("s.rar", c.archive), TYPE_RAR);
        EXPECT_TRUE(listed.ok) << listed.error.describe();
        EXPECT_EQ(Paths(listed.document), std::vector<std::string>{"e f.txt"});
    }
}

TEST(RarListing, DamagedHeadersEndTheListingAndKeepWhatCameBefore)
{
    const std::string good = Rar4FileBlock(Rar4File{.name = "first.txt", .data = "1"});
    std::string badCrc = Rar4FileBlock(Rar4File{.name = "second.txt", .data = "2"});
    badCrc[0] ^= 0x55;
    std::string shortFileBody(13, '\0');
    std::string nameTooLong = Rar4FileBlock(Rar4File{.name = "n.txt"});
    nameTooLong[26] = '\x40'; // NAME_SIZE 64 in a header that holds 5
    nameTooLong = Rar4Block(0x74, 0x8000, nameTooLong.substr(7));

    struct Case {
        const char* what;
        std::string tail;
        ErrorCode code;
    };
    const std::vector<Case> cases = {
        {"header CRC mismatch", badCrc, ErrorCode::Corrupt},
        {"HEAD_SIZE below the seven common bytes", Rar4Block(0x7A, 0, "", 5), ErrorCode::Corrupt},
        {"file header shorter than its fixed part", Rar4Block(0x74, 0x8000, shortFileBody), ErrorCode::Corrupt},
        {"name beyond its header", nameTooLong, ErrorCode::Corrupt},
        {"header cut by the end of the file", good.substr(0, 20), ErrorCode::Truncated},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listed listed = List(scratch.Write("d.rar", RAR4_MARKER + Rar4Main() + good + c.tail), TYPE_RAR);
        EXPECT_FALSE(listed.ok);
        EXPECT_EQ(listed.error.code, c.code) << listed.error.describe();
        EXPECT_EQ(Paths(listed.document), std::vector<std::string>{"e first.txt"});
    }
}

TEST(RarListing, Rar5RefusesMalformedNumbersAndAreas)
{
    const std::string good = Rar5FileHeader(Rar5File{.name = "first.txt", .data = "1"});
    // A header whose size field is eleven bytes long.
    const std::string longVint = std::string("\0\0\0\0", 4) + std::string(10, '\x80') + '\x01';
    // Extra area size larger than the header holds.
    std::string hugeExtra;
    {
        const std::string body = Vint(2) + Vint(0x1) + Vint(500) + Rar5FileFields(Rar5File{.name = "x"});
        const std::string sized = Vint(body.size()) + body;
        hugeExtra = Le32(Crc32(sized)) + sized;
    }
    std::string badCrc = Rar5FileHeader(Rar5File{.name = "second.txt", .data = "2"});
    badCrc[1] ^= 0x01;
    const std::string zeroSize = Le32(Crc32(std::string(1, '\0'))) + std::string(1, '\0') + std::string(6, '\0');
    const std::string recordPastArea =
        Rar5FileHeader(Rar5File{.name = "r.txt", .extra = Vint(9) + Vint(3) + Vint(2)});

    struct Case {
        const char* what;
        std::string tail;
        ErrorCode code;
    };
    const std::vector<Case> cases = {
        {"size field over ten bytes", longVint + std::string(8, '\0'), ErrorCode::Corrupt},
        {"extra area larger than its header", hugeExtra, ErrorCode::Corrupt},
        {"header CRC mismatch", badCrc, ErrorCode::Corrupt},
        {"header size 0", zeroSize, ErrorCode::Corrupt},
        {"extra record beyond the extra area", recordPastArea, ErrorCode::Corrupt},
        {"encrypted headers after the first file", Rar5Header(4, 0, Vint(0) + Vint(0) + Vint(15)),
         ErrorCode::Unsupported},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listed listed = List(scratch.Write("d5.rar", RAR5_SIGNATURE + Rar5Main() + good + c.tail), TYPE_RAR);
        EXPECT_FALSE(listed.ok);
        EXPECT_EQ(listed.error.code, c.code) << listed.error.describe();
        EXPECT_EQ(Paths(listed.document), std::vector<std::string>{"e first.txt"});
    }
}

TEST(RarListing, VintLimits)
{
    struct Case {
        std::string bytes;
        bool ok;
        uint64_t value;
    };
    const std::vector<Case> cases = {
        {std::string("\x7F", 1), true, 0x7F},
        {std::string("\x80\x01", 2), true, 0x80},
        {std::string(9, '\xFF') + '\x01', true, UINT64_MAX},
        {std::string(9, '\xFF') + '\x02', false, 0},       // 65 bits
        {std::string(10, '\x80') + '\x00', false, 0},      // eleven bytes
        {std::string("\x80\x80", 2), false, 0},            // runs off the end
    };
    for (const Case& c : cases) {
        orbica::ByteCursor cursor(c.bytes);
        uint64_t value = 0;
        EXPECT_EQ(Rar5HeaderReader::ReadVint(cursor, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(RarListing, ArchivesThatAreNotListings)
{
    ScratchFolder scratch;
    Rar4File cmt{.name = "CMT", .data = "only a comment", .type = 0x7A};
    struct Case {
        const char* what;
        std::string bytes;
        ErrorCode code;
        std::string comment;
    };
    const std::vector<Case> cases = {
        {"not a RAR file", "PK\x03\x04 not rar at all", ErrorCode::NotThisFormat, ""},
        {"no files, but a comment", Rar4Archive({}, 0, Rar4FileBlock(cmt)), ErrorCode::Ok, "only a comment"},
        {"RAR 4 headers encrypted", Rar4Archive({Rar4File{.name = "hidden"}}, 0x0080), ErrorCode::Unsupported, ""},
        {"RAR 5 headers encrypted", RAR5_SIGNATURE + Rar5Header(4, 0, Vint(0) + Vint(0) + Vint(15)) +
                                        std::string(64, '\xA5'),
         ErrorCode::Unsupported, ""},
        {"main header missing", RAR4_MARKER + Rar4FileBlock(Rar4File{.name = "f"}), ErrorCode::Corrupt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listed listed = List(scratch.Write("x.rar", c.bytes), TYPE_RAR);
        EXPECT_FALSE(listed.ok);
        if (c.code != ErrorCode::Ok) {
            EXPECT_EQ(listed.error.code, c.code) << listed.error.describe();
        }
        EXPECT_EQ(listed.document.EntryCount(), 0u);
        EXPECT_EQ(Comment(listed.document), c.comment);
    }
}

} // namespace
