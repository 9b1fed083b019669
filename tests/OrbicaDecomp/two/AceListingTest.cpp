// The ACE lister on archives built byte by byte after the layout of the ACE
// 1.2 technical note (no tool here creates ACE archives, and none of the
// Debian peers lists them: lsar 1.10 shows no entries, unace 1.2 rejects
// files with ADDSIZE).
#include "ListingTestSupport.h"

#include <zlib.h>

using namespace listing_test;
using orbica::ErrorCode;

namespace {

constexpr uint8_t TYPE_ACE = ARCHIVE::TYPE_ACE;

// ACE's CRC-32 has no final inversion.
uint32_t AceCrc(const std::string& bytes)
{
    return ~static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string AceHeader(uint8_t type, uint16_t flags, const std::string& body)
{
    std::string typed;
    Put8(typed, type);
    Put16(typed, flags);
    typed += body;
    return Le16(AceCrc(typed) & 0xFFFF) + Le16(static_cast<uint32_t>(typed.size())) + typed;
}

std::string AceMain(uint8_t host = 2, uint16_t flags = 0x0100, const std::string& tail = "")
{
    std::string body = "**ACE**";
    Put8(body, 20);   // version to extract
    Put8(body, 20);   // version that created
    Put8(body, host);
    Put8(body, 0);    // volume
    Put32(body, DosDateTime(2020, 1, 1, 0, 0, 0));
    body += std::string(8, '\0');
    return AceHeader(0, flags, body + tail);
}

struct AceFile {
    std::string name;
    std::string data;
    uint32_t attributes = 0x20;
    uint32_t dosTime = DosDateTime(2005, 6, 7, 8, 9, 10);
    uint16_t flags = 0x0001; // ADDSIZE
    uint64_t size = UINT64_MAX;
    int fixedSizeOverride = -1; // header shorter than its fixed part
};

std::string AceFileHeader(const AceFile& f)
{
    const bool wide = f.flags & 0x0004;
    const uint64_t size = f.size == UINT64_MAX ? f.data.size() : f.size;
    std::string body;
    if (wide) {
        Put64(body, f.data.size());
        Put64(body, size);
    } else {
        Put32(body, static_cast<uint32_t>(f.data.size()));
        Put32(body, static_cast<uint32_t>(size));
    }
    Put32(body, f.dosTime);
    Put32(body, f.attributes);
    Put32(body, AceCrc(f.data));
    Put32(body, 0); // stored
    Put16(body, 0);
    Put16(body, static_cast<uint32_t>(f.name.size()));
    body += f.name;
    if (f.fixedSizeOverride >= 0)
        body.resize(static_cast<size_t>(f.fixedSizeOverride));
    return AceHeader(1, f.flags, body) + f.data;
}

std::string AceArchive(const std::vector<AceFile>& files, uint8_t host = 2)
{
    std::string archive = AceMain(host);
    for (const AceFile& f : files)
        archive += AceFileHeader(f);
    return archive;
}

TEST(AceListing, ListsFoldersAndFiles)
{
    const std::string when = Hex(LocalTimeHex(2005, 6, 7, 8, 9, 10));
    AceFile folder{.name = "docs", .attributes = 0x10};
    AceFile inner{.name = "docs\\a.txt", .data = "alpha\n"};
    AceFile top{.name = "b.txt", .data = "beta"};
    // A recovery record (type 2) between files is stepped over by its size.
    const std::string recovery = AceHeader(2, 0x0001, Le32(5) + std::string(4, '\0')) + "RRRRR";
    ScratchFolder scratch;
    const std::string path =
        scratch.Write("t.ace", AceMain() + AceFileHeader(folder) + AceFileHeader(inner) + recovery + AceFileHeader(top));
    Listed listed = List(path, TYPE_ACE);
    ASSERT_TRUE(listed.ok) << listed.error.describe();
    EXPECT_EQ(Flatten(listed.document),
              (std::vector<std::string>{"d docs 0 0 " + when + " " + Hex(AceCrc("")),
                                        "e docs/a.txt 6 6 " + when + " " + Hex(AceCrc("alpha\n")),
                                        "e b.txt 4 4 " + when + " " + Hex(AceCrc("beta"))}));
}

TEST(AceListing, FolderFlagFollowsTheHostsAttributes)
{
    struct Case {
        const char* what;
        uint8_t host;
        uint32_t attributes;
        const char* kind;
    };
    const std::vector<Case> cases = {
        {"Win32 folder attribute", 2, 0x10, "d"},
        {"Win32 file", 2, 0x20, "e"},
        {"Unix mode 0100664 (bit 0x10 is a permission)", 3, 0100664, "e"},
        {"Unix folder mode", 3, 040755, "d"},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listed listed = List(scratch.Write("h.ace", AceArchive({{.name = "entry", .attributes = c.attributes}}, c.host)),
                             TYPE_ACE);
        ASSERT_TRUE(listed.ok) << listed.error.describe();
        EXPECT_EQ(Paths(listed.document), std::vector<std::string>{std::string(c.kind) + " entry"});
    }
}

TEST(AceListing, SizesTimesAndSelfExtractors)
{
    ScratchFolder scratch;
    const uint64_t big = (6ull << 30) + 1;
    AceFile large{.name = "disk.img", .data = "tiny", .flags = 0x0005, .size = big};
    AceFile untimed{.name = "untimed", .dosTime = 0};
    AceFile badTime{.name = "bad-time", .dosTime = DosDateTime(2005, 2, 30, 8, 9, 10)};
    AceFile continued{.name = "rest-of-volume", .data = "x", .flags = 0x1001};
    const std::string archive = AceArchive({large, untimed, badTime, continued});
    // A program stub holding a decoy signature whose header does not check out.
    const std::string stub = "MZ" + std::string(5000, '\x90') + "1234567**ACE**" + std::string(100, '\0');
    Listed listed = List(scratch.Write("sfx.exe", stub + archive), TYPE_ACE);
    ASSERT_TRUE(listed.ok) << listed.error.describe();
    EXPECT_EQ(Flatten(listed.document),
              (std::vector<std::string>{"e disk.img " + std::to_string(big) + " 4 " +
                                            Hex(LocalTimeHex(2005, 6, 7, 8, 9, 10)) + " " + Hex(AceCrc("tiny")),
                                        "e untimed 0 0 0 " + Hex(AceCrc("")), "e bad-time 0 0 0 " + Hex(AceCrc(""))}));
}

TEST(AceListing, DamagedHeadersFailAndKeepWhatCameBefore)
{
    const std::string first = AceFileHeader({.name = "first.txt", .data = "1"});
    std::string badCrc = AceFileHeader({.name = "second.txt", .data = "2"});
    badCrc[0] ^= 0x10;
    std::string nameTooLong = AceFileHeader({.name = "n.txt"});
    {
        // FNAME_SIZE 200 in a header that holds 5 bytes of name, CRC made good.
        std::string typed = nameTooLong.substr(4);
        typed[30] = '\xC8';
        nameTooLong = Le16(AceCrc(typed) & 0xFFFF) + Le16(static_cast<uint32_t>(typed.size())) + typed;
    }
    struct Case {
        const char* what;
        std::string tail;
        ErrorCode code;
    };
    const std::vector<Case> cases = {
        {"header CRC mismatch", badCrc, ErrorCode::Corrupt},
        {"file header shorter than its fixed part", AceFileHeader({.name = "s", .fixedSizeOverride = 20}),
         ErrorCode::Corrupt},
        {"HEAD_SIZE below type and flags", Le16(0) + Le16(2) + "\x01\x00", ErrorCode::Corrupt},
        {"name beyond its header", nameTooLong, ErrorCode::Corrupt},
        {"header cut by the end of the file", AceFileHeader({.name = "cut.txt"}).substr(0, 12), ErrorCode::Truncated},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listed listed = List(scratch.Write("d.ace", AceMain() + first + c.tail), TYPE_ACE);
        EXPECT_FALSE(listed.ok);
        EXPECT_EQ(listed.error.code, c.code) << listed.error.describe();
        EXPECT_EQ(Paths(listed.document), std::vector<std::string>{"e first.txt"});
    }
}

TEST(AceListing, ResultWhenNothingCouldBeListed)
{
    ScratchFolder scratch;
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"archive without entries", AceMain(), true},
        {"packed archive comment is passed over", AceMain(2, 0x0102, Le16(3) + "xyz") +
                                                      AceFileHeader({.name = "f", .data = "1"}), true},
        {"every entry failed", AceArchive({{.name = "\\"}, {.name = ""}}), false},
        {"not an ACE archive", "just text, no signature anywhere in here", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Listed listed = List(scratch.Write("r.ace", c.bytes), TYPE_ACE);
        EXPECT_EQ(listed.ok, c.ok) << listed.error.describe();
    }
}

} // namespace
