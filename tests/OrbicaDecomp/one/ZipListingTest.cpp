// Zip listings against unzip's own reading of the central directory, and
// the hostile and odd archives a scanner meets.
#include "DecompTestSupport.h"

#include "OrbicaDecomp/zip/CZipDirectory.h"
#include "OrbicaDecomp/ListingXml.h"

#include <ctime>
#include <iomanip>
#include <map>
#include <sstream>

using namespace decomptest;

namespace {

// What unzip says of one entry. The sizes start at -1, so a figure missing from unzip's output
// shows up as a mismatch instead of passing for an empty member.
struct PeerEntry {
    int64_t size = -1;
    int64_t packedSize = -1;
    uint32_t crc = 0;
    int64_t time = 0; // UT modification time when present, else the DOS time (UTC here)
};

// timegm takes the fields as UTC whatever the process's own zone. Text that does not parse gives
// -2, which stays apart from 0, the value UnzipEntries takes to mean that no time has been read
// yet.
int64_t ParseUnzipTime(const std::string& text)
{
    // "2026 Dec 19 01:23:05"
    std::tm fields{};
    std::istringstream in(text);
    in >> std::get_time(&fields, "%Y %b %d %H:%M:%S");
    return in.fail() ? -2 : static_cast<int64_t>(timegm(&fields));
}

std::string AfterColon(const std::string& line)
{
    // The first colon ends the label, so the colons inside a time are kept. In a line without a
    // colon, npos + 1 wraps to 0 and the whole line comes back less its leading spaces.
    const size_t colon = line.find(':');
    const size_t start = line.find_first_not_of(' ', colon + 1);
    return start == std::string::npos ? "" : line.substr(start);
}

// The entries as "unzip -Z -v" reports them, by stored name.
std::map<std::string, PeerEntry> UnzipEntries(const std::string& folder, const std::string& archive)
{
    std::string text;
    // The exit status is not looked at. If unzip prints no entries, the map stays empty and
    // ExpectAgreesWithUnzip stops on that. The single quotes are for the shell, so the archive
    // name must not hold one itself.
    RunShell(folder, "unzip -Z -v '" + archive + "'", &text);
    std::map<std::string, PeerEntry> entries;
    std::istringstream in(text);
    std::string line, name;
    // Stays set from an entry's heading until its name turns up, because blank lines and a remark
    // can stand between the two.
    bool expectName = false;
    while (std::getline(in, line)) {
        if (line.rfind("Central directory entry #", 0) == 0) {
            std::getline(in, line); // dashes
            expectName = true;
            continue;
        }
        if (expectName && line.find("There are an extra") != std::string::npos)
            continue; // unzip's remark on the local header's place, not a name
        if (expectName && !line.empty()) {
            name = line.substr(line.find_first_not_of(' '));
            // Without the replacement name, the figures of a second "dup.txt" would overwrite
            // those of the first. The later ones go to a throwaway key instead, which
            // ExpectAgreesWithUnzip passes over by its leading 0x7F.
            if (entries.count(name))
                name = "\x7F later duplicate"; // the listing keeps the first of equal names
            entries[name] = PeerEntry();
            expectName = false;
            continue;
        }
        // Lines above the first entry describe the archive as a whole and belong to no entry.
        if (name.empty())
            continue;
        PeerEntry& entry = entries[name];
        // "uncompressed size:" contains "compressed size:", so the two leading spaces are what
        // tell the packed size from the full one. A DOS time is taken just while no time is set
        // and a UT time overwrites it, so UT wins in either order. Of the UT lines only one marked
        // UTC counts, cut to the 20 characters of "2026 Dec 19 01:23:05" to drop the zone after
        // it.
        if (line.find("32-bit CRC value (hex):") != std::string::npos)
            entry.crc = static_cast<uint32_t>(std::stoul(AfterColon(line), nullptr, 16));
        else if (line.find("  compressed size:") != std::string::npos)
            entry.packedSize = std::stoll(AfterColon(line));
        else if (line.find("uncompressed size:") != std::string::npos)
            entry.size = std::stoll(AfterColon(line));
        else if (line.find("(DOS date/time):") != std::string::npos && entry.time == 0)
            entry.time = ParseUnzipTime(AfterColon(line));
        else if (line.find("(UT extra field modtime):") != std::string::npos && line.find(" UTC") != std::string::npos)
            entry.time = ParseUnzipTime(AfterColon(line).substr(0, 20));
    }
    return entries;
}

// A stored name as the listing shows it: empty and "." components dropped.
std::string Normalised(const std::string& name)
{
    std::vector<std::string> components;
    CExtract::SplitMemberPath(name, "/", &components);
    std::string joined;
    for (const std::string& component : components)
        joined += (joined.empty() ? "" : "/") + component;
    // The trailing slash marks a folder and is put back after the split: "./docs/" gives "docs/",
    // while "./" has no components left and gives "/". The name must not be empty, since back()
    // needs a character.
    return name.back() == '/' ? joined + "/" : joined;
}

class ZipListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // DOS times carry no zone. With the process in UTC, they can be compared with what
        // ParseUnzipTime makes of unzip's text, and with the fixed second counts in the tests.
        UseUtc();
        if (!HaveProgram("zip") || !HaveProgram("unzip"))
            GTEST_SKIP() << "zip or unzip is not installed";
    }

    // Every entry of the listing agrees with unzip, and the other way round.
    void ExpectAgreesWithUnzip(const std::string& archive, const ListingDocument& document)
    {
        // The loop below goes through unzip's entries and looks each one up in the listing. A
        // folder that the listing makes up from a member's path has no record in the archive and
        // so needs no partner here.
        const auto peer = UnzipEntries(dir.path(), archive);
        const auto ours = Flatten(document);
        // An empty map would let the loop pass without comparing anything. A failed ASSERT leaves
        // just this helper, and the calling test goes on.
        ASSERT_FALSE(peer.empty());
        for (const auto& [name, expected] : peer) {
            if (name.find('^') != std::string::npos || name[0] == '\x7F')
                continue; // unzip shows control characters as "^A"; checked on our side below
            if (Normalised(name) == "/")
                continue; // "./": the archive's own top folder, not listed
            const FlatEntry* entry = FindEntry(ours, Normalised(name));
            ASSERT_NE(entry, nullptr) << name;
            EXPECT_EQ(entry->size, expected.size) << name;
            // For folders, size and time are compared but not packed size and CRC.
            if (entry->path.back() != '/') {
                EXPECT_EQ(entry->packedSize, expected.packedSize) << name;
                EXPECT_EQ(entry->crc, expected.crc) << name;
            }
            EXPECT_EQ(entry->time, expected.time) << name;
        }
    }

    // Runs a script inside the scratch folder, so the bare file names in it land where dir.file()
    // finds them. A second call overwrites make.py. The check is an EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    std::string Python(const std::string& script)
    {
        WriteFile(dir.file("make.py"), script);
        std::string output;
        EXPECT_EQ(RunShell(dir.path(), std::string(PYTHON) + " make.py", &output), 0) << output;
        return output;
    }

    ScratchDir dir;
};

} // namespace

TEST_F(ZipListing, FoldersTimesAndCommentAgreeWithUnzip)
{
    // The -z option reads the archive comment from standard input, which the echo supplies. The -X
    // option leaves out the extra fields, so nox.zip has DOS times alone, and as it is given two
    // file names and no folder, "docs/" gets no record in it.
    ASSERT_EQ(RunShell(dir.path(), "mkdir -p tree/docs/deep tree/empty && echo hello > tree/docs/readme.txt && "
                              "seq 1 5000 > tree/docs/deep/numbers.txt && echo x > tree/top.txt && "
                              "touch -d '2021-03-04 05:06:07' tree/top.txt && "
                              "cd tree && echo 'the archive comment' | zip -q -r -z ../tree.zip . && "
                              "zip -q -X ../nox.zip top.txt docs/readme.txt"),
              0);
    ListingDocument document;
    ASSERT_TRUE(List(dir.file("tree.zip"), ARCHIVE::TYPE_ZIP, document));
    ExpectAgreesWithUnzip("tree.zip", document);
    std::string comment;
    EXPECT_TRUE(CExtract::GetArchiveComments(&document, comment));
    EXPECT_EQ(comment, "the archive comment");
    const auto entries = Flatten(document);
    const FlatEntry* top = FindEntry(entries, "top.txt");
    ASSERT_NE(top, nullptr);
    // This is 2021-03-04 05:06:07 UTC. The odd second proves the source, since DOS time counts in
    // steps of two seconds and cannot hold it.
    EXPECT_EQ(top->time, 1614834367); // from the "UT" block
    EXPECT_NE(FindEntry(entries, "empty/"), nullptr);

    // Without "UT" blocks the DOS time is read; an entry below a folder that
    // has no entry of its own still gets its folder.
    ASSERT_TRUE(List(dir.file("nox.zip"), ARCHIVE::TYPE_ZIP, document));
    ExpectAgreesWithUnzip("nox.zip", document);
    const auto plain = Flatten(document);
    ASSERT_NE(FindEntry(plain, "docs/"), nullptr);
    EXPECT_EQ(FindEntry(plain, "docs/")->size, 0);
    EXPECT_EQ(FindEntry(plain, "top.txt")->time, 1614834368); // DOS time: zip rounds up to even seconds
}

TEST_F(ZipListing, MembersOfAnyMethodAndOddNamesAreListedAsData)
{
    Python(R"PY(
import zipfile
with zipfile.ZipFile('odd.zip', 'w') as z:
    z.writestr(zipfile.ZipInfo('lzma.bin', (2020, 1, 2, 3, 4, 6)), b'L' * 5000, compress_type=zipfile.ZIP_LZMA)
    z.writestr(zipfile.ZipInfo('bzip2.bin', (2020, 1, 2, 3, 4, 6)), b'B' * 5000, compress_type=zipfile.ZIP_BZIP2)
    z.writestr('long/' + 'n' * 300 + '.txt', b'long')
    z.writestr('dup.txt', b'first')
    z.writestr('../escape/evil.txt', b'evil')
    z.writestr('/abs/root.txt', b'abs')
    z.writestr('ctl\x01\x1fname.txt', b'c')
    z.writestr('caf\u00e9/\u65e5\u672c.txt', b'utf8')
    z.writestr('a<b>&c.txt', b'markup')
import warnings
warnings.simplefilter('ignore')
with zipfile.ZipFile('odd.zip', 'a') as z:
    z.writestr('dup.txt', b'second, longer')
)PY");
    ListingDocument document;
    ASSERT_TRUE(List(dir.file("odd.zip"), ARCHIVE::TYPE_ZIP, document));
    const auto entries = Flatten(document);
    const FlatEntry* lzma = FindEntry(entries, "lzma.bin");
    const FlatEntry* bzip2 = FindEntry(entries, "bzip2.bin");
    ASSERT_NE(lzma, nullptr);
    ASSERT_NE(bzip2, nullptr);
    EXPECT_EQ(lzma->size, 5000);
    EXPECT_EQ(bzip2->size, 5000);
    EXPECT_NE(FindEntry(entries, "long/" + std::string(300, 'n') + ".txt"), nullptr);
    // The ".." stays in the listed name, whereas the leading slash of "/abs/root.txt" goes, as it
    // is just an empty first component.
    EXPECT_NE(FindEntry(entries, "../escape/evil.txt"), nullptr);
    EXPECT_NE(FindEntry(entries, "abs/root.txt"), nullptr);
    EXPECT_NE(FindEntry(entries, "caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC.txt"), nullptr);
    EXPECT_NE(FindEntry(entries, "a<b>&c.txt"), nullptr);
    // FindEntry gives back a single match, so a repeated name has to be counted by hand. The sizes
    // then tell which record was kept: "first" has 5 bytes and "second, longer" has 14.
    int duplicates = 0;
    for (const FlatEntry& entry : entries)
        duplicates += entry.path == "dup.txt";
    EXPECT_EQ(duplicates, 1);
    EXPECT_EQ(FindEntry(entries, "dup.txt")->size, 5); // the first of the two
    ExpectAgreesWithUnzip("odd.zip", document);

    std::string xml;
    ASSERT_TRUE(WriteListingXml(document, xml).ok());
    // XML 1.0 cannot hold the control characters 0x01 and 0x1F, so each is written as U+FFFD, the
    // bytes EF BF BD. Two in the name give two replacements.
    EXPECT_NE(xml.find("<f>ctl\xEF\xBF\xBD\xEF\xBF\xBDname.txt</f>"), std::string::npos);
    ListingDocument reread;
    // Reading the text back also shows that the markup in "a<b>&c.txt" was escaped, since a bare
    // "<" or "&" would break the XML.
    EXPECT_TRUE(ReadListingXml(xml, reread).ok());
}

TEST_F(ZipListing, AnEmptyArchiveIsAValidEmptyListing)
{
    // Closing an archive without members writes the end record alone, with the comment behind it
    // in the second file. There is no central directory record to start a walk from.
    Python(R"PY(
import zipfile
zipfile.ZipFile('empty.zip', 'w').close()
with zipfile.ZipFile('commented.zip', 'w') as z:
    z.comment = b'only a comment'
)PY");
    ListingDocument document;
    EXPECT_TRUE(List(dir.file("empty.zip"), ARCHIVE::TYPE_ZIP, document));
    EXPECT_EQ(document.EntryCount(), 0u);
    EXPECT_TRUE(List(dir.file("commented.zip"), ARCHIVE::TYPE_ZIP, document));
    std::string comment;
    EXPECT_TRUE(CExtract::GetArchiveComments(&document, comment));
    EXPECT_EQ(comment, "only a comment");
}

// In the end record, the two 16-bit entry counts stand at offsets 8 and 10, and the directory's
// start at 16. A central record has 46 fixed bytes before its name, so with the 7 bytes of
// "one.txt" the second record begins at cd + 53. Its signature is overwritten in place, which
// leaves all other offsets right.
TEST_F(ZipListing, DamagedDirectoriesEndTheWalkWithoutRepeatsOrLoops)
{
    // Two entries, then: an end record claiming 65535 entries, a central
    // directory cut short, and a file that is no zip at all.
    Python(R"PY(
import struct, zipfile
with zipfile.ZipFile('two.zip', 'w') as z:
    z.writestr('one.txt', b'1')
    z.writestr('two.txt', b'22')
data = bytearray(open('two.zip', 'rb').read())
eocd = data.rfind(b'PK\x05\x06')
count = bytearray(data)
struct.pack_into('<HH', count, eocd + 8, 0xFFFF, 0xFFFF)
open('count.zip', 'wb').write(count)
cd = struct.unpack_from('<I', data, eocd + 16)[0]
cut = bytearray(data)
cut[cd + 46 + 7:cd + 46 + 7 + 4] = b'JUNK'   # second central record's signature
open('cut.zip', 'wb').write(cut)
open('none.zip', 'wb').write(b'PK\x03\x04 not really a zip')
)PY");
    for (const char* name : {"count.zip", "cut.zip"}) {
        ListingDocument document;
        ListContext context;
        EXPECT_FALSE(List(dir.file(name), ARCHIVE::TYPE_ZIP, document, &context)) << name;
        EXPECT_FALSE(context.error.ok()) << name;
        const auto entries = Flatten(document);
        // Entries read before the damage stay in the document although List fails. In count.zip
        // both records are good and the walk fails looking for a third; in cut.zip it fails at the
        // second.
        ASSERT_EQ(entries.size(), std::string(name) == "count.zip" ? 2u : 1u) << name;
        EXPECT_EQ(entries[0].path, "one.txt") << name;
    }
    ListingDocument document;
    EXPECT_FALSE(List(dir.file("none.zip"), ARCHIVE::TYPE_ZIP, document));
    EXPECT_EQ(document.EntryCount(), 0u);
    EXPECT_FALSE(List(dir.file("missing.zip"), ARCHIVE::TYPE_ZIP, document));
}

// Each record of long.zip takes 46 + 139 = 185 bytes, so 30000 of them make 5550000 bytes, more
// than one 4 MiB block. In extra.zip the added block claims 0xFFF0 bytes but has 2. The record's
// extra length and the directory size in the end record both grow by 6 to match, so the block's
// own length is the one thing out of order.
TEST_F(ZipListing, DirectoriesAcrossReadBlocksAndBehindOtherDataListInFull)
{
    // A directory of over 4 MiB is read in several blocks, records crossing
    // their edges; the same archive behind other data (a self-extractor) lists
    // the same. An extra block stepping past the end of the file makes its
    // record unreadable, as minizip has it (the walk ends there).
    Python(R"PY(
import struct, zipfile
with zipfile.ZipFile('long.zip', 'w') as z:
    for i in range(30000):
        z.writestr('folder%02d/%s%06d.txt' % (i % 50, 'n' * 120, i), b'x' * (i % 3))
data = open('long.zip', 'rb').read()
open('behind.zip', 'wb').write(b'MZ' + b'\0' * 4097 + data)
with zipfile.ZipFile('two.zip', 'w') as z:
    z.writestr('one.txt', b'1')
    z.writestr('two.txt', b'22')
data = bytearray(open('two.zip', 'rb').read())
eocd = data.rfind(b'PK\x05\x06')
cd = struct.unpack_from('<I', data, eocd + 16)[0]
second = cd + 46 + 7
extra = struct.pack('<HHH', 0x6666, 0xFFF0, 0)
data[second + 30:second + 32] = struct.pack('<H', len(extra))
data[second + 46 + 7:second + 46 + 7] = extra
struct.pack_into('<I', data, data.rfind(b'PK\x05\x06') + 12, struct.unpack_from('<I', data, data.rfind(b'PK\x05\x06') + 12)[0] + len(extra))
open('extra.zip', 'wb').write(data)
)PY");
    ListingDocument plain;
    ASSERT_TRUE(List(dir.file("long.zip"), ARCHIVE::TYPE_ZIP, plain));
    // 30000 members plus the 50 folders made up from their paths, folder00 to folder49.
    EXPECT_EQ(plain.EntryCount(), 30050u);
    const auto flat = Flatten(plain);
    const FlatEntry* last = FindEntry(flat, "folder49/" + std::string(120, 'n') + "029999.txt");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->size, 29999 % 3);
    ListingDocument behind;
    // The 4099 bytes in front are not counted in the offsets stored in the archive, so the reader
    // has to work out the shift itself.
    ASSERT_TRUE(List(dir.file("behind.zip"), ARCHIVE::TYPE_ZIP, behind));
    std::string plainXml, behindXml;
    ASSERT_TRUE(WriteListingXml(plain, plainXml).ok());
    ASSERT_TRUE(WriteListingXml(behind, behindXml).ok());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on a failure, and they
    // run to megabytes.
    EXPECT_TRUE(plainXml == behindXml);

    ListingDocument document;
    ListContext context;
    EXPECT_FALSE(List(dir.file("extra.zip"), ARCHIVE::TYPE_ZIP, document, &context));
    // Records are counted from 0, so record 1 is that of "two.txt".
    EXPECT_NE(context.error.describe().find("record 1 unreadable"), std::string::npos) << context.error.describe();
    const auto entries = Flatten(document);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, "one.txt");
}

TEST(ZipDirectoryFields, ExtendedTimestampIsFoundBehindLargeBlocksAndOnlyInsideItsBlock)
{
    UseUtc();
    // The braces build a string of exactly two characters, zero bytes included. The low byte comes
    // first: le16(0x5455) gives 0x55 0x54, the letters "UT".
    auto le16 = [](uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    auto le32 = [&](uint32_t v) { return le16(static_cast<uint16_t>(v)) + le16(static_cast<uint16_t>(v >> 16)); };
    struct Case {
        const char* name;
        std::string extra;
        int64_t modification;
        int64_t access;
    };
    // A foreign block of 300 bytes. A length cut to 8 bits would be 44, and the search would go on
    // from the middle of the filler.
    const std::string big = le16(0x7875) + le16(300) + std::string(300, 'x');
    // The byte after a UT header holds flags: bit 0 for a modification time, bit 1 for an access
    // time. In the third case both are flagged, but 5 bytes have room for the flags and one time,
    // so the 6 behind them lies outside the block and is not read. In the fourth, the block claims
    // 40 bytes, yet the time that is really there still counts.
    const Case cases[] = {
        {"modification only", le16(0x5455) + le16(5) + "\x01" + le32(1000000000), 1000000000, 7},
        {"behind a 300-byte block", big + le16(0x5455) + le16(9) + "\x03" + le32(5) + le32(6), 5, 6},
        {"flagged access time missing", le16(0x5455) + le16(5) + "\x03" + le32(5) + le32(6), 5, 7},
        {"block longer than the field", le16(0x5455) + le16(40) + "\x01" + le32(9), 9, 7},
        {"no UT block", big, 7, 7},
        {"truncated header", std::string("UT\x05", 3), 7, 7},
    };
    for (const Case& c : cases) {
        // The value 7 stands for "left alone" and differs from all the times in the blocks. No
        // case flags a creation time, so that one must keep it throughout.
        int64_t modification = 7, access = 7, creation = 7;
        CZipDirectory::ApplyExtendedTimestamp(reinterpret_cast<const uint8_t*>(c.extra.data()), c.extra.size(),
                                              modification, access, creation);
        EXPECT_EQ(modification, c.modification) << c.name;
        EXPECT_EQ(access, c.access) << c.name;
        EXPECT_EQ(creation, 7) << c.name;
    }
}

TEST(ZipDirectoryFields, AttributesComeFromUnixAndDosBits)
{
    struct Case {
        uint32_t external;
        uint32_t attributes;
    };
    // The upper 16 bits are the Unix mode, the low byte the DOS attributes. Bit 0x80 is set in
    // every result. Bit 0x10 comes from the DOS directory bit or the Unix file type, and 0x01 from
    // the DOS read-only bit or a missing owner write bit. So 0x00000010, whose mode is 0, gives
    // 0x80 + 0x10 + 0x01 = 0x91, while 0x00800000 has the write bit and gives 0x80.
    const Case cases[] = {
        {0x41ED0000, 0x90},        // drwxr-xr-x
        {0x81A40000, 0x80},        // -rw-r--r--
        {0x81240000, 0x81},        // -r--r--r--: owner may not write
        {0x00000010, 0x91},        // MS-DOS directory, no Unix bits
        {0x00800027, 0xA7},        // archive, hidden, system, read-only
        {0x00800000, 0x80},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CZipDirectory::AttributesFromExternal(c.external), c.attributes) << std::hex << c.external;
}

TEST_F(ZipListing, FolderEntriesFollowTheirAttributes)
{
    Python(R"PY(
import zipfile
with zipfile.ZipFile('dirs.zip', 'w') as z:
    z.writestr('real/', b'')                  # directory bits set by zipfile
    info = zipfile.ZipInfo('plain/')
    info.external_attr = 0o100644 << 16       # a "folder" name without directory bits
    z.writestr(info, b'')
)PY");
    ListingDocument document;
    ASSERT_TRUE(List(dir.file("dirs.zip"), ARCHIVE::TYPE_ZIP, document));
    const auto entries = Flatten(document);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, "real/");
    // The mode says regular file, so the entry is listed as a file and loses its slash.
    EXPECT_EQ(entries[1].path, "plain");
}

TEST_F(ZipListing, Zip64SizesComeFromTheExtraFieldAsUnzipReadsThem)
{
    // zip -fz: every record carries a zip64 block, holding only the sizes
    // whose 32-bit fields are all ones. big.zip is written here: members of
    // more than 4 GiB (no data; only the central directory is read), one
    // with the uncompressed size alone in its block, one with both.
    ASSERT_EQ(RunShell(dir.path(), "mkdir d && echo hello > a.txt && seq 1 3000 > d/b.txt && zip -q -fz z64.zip a.txt d/b.txt"),
              0);
    Python(R"PY(
import struct, zlib
GIB4 = 1 << 32
members = [(b'huge.bin', 0x1234, GIB4 + 5, 1000), (b'both.bin', 0x5678, 3 * GIB4, GIB4 + 7)]
local, central = b'', b''
for name, crc, size, packed in members:
    extra_fields = [size] + ([packed] if packed >= 0xFFFFFFFF else [])
    extra = struct.pack('<HH', 1, 8 * len(extra_fields)) + b''.join(struct.pack('<Q', v) for v in extra_fields)
    packed32 = 0xFFFFFFFF if packed >= 0xFFFFFFFF else packed
    offset = len(local)
    local += struct.pack('<IHHHHHIIIHH', 0x04034B50, 45, 0, 0, 0, 0x21, crc, 0, 0, len(name), 0) + name
    central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 45, 45, 0, 0, 0, 0x21, crc, packed32, 0xFFFFFFFF,
                           len(name), len(extra), 0, 0, 0, 0o100644 << 16, offset) + name + extra
end = struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, len(members), len(members), len(central), len(local), 0)
open('big.zip', 'wb').write(local + central + end)
)PY");
    // Both archives go through the same helper, so the trace names the one that failed.
    for (const char* name : {"z64.zip", "big.zip"}) {
        SCOPED_TRACE(name);
        ListingDocument document;
        ASSERT_TRUE(List(dir.file(name), ARCHIVE::TYPE_ZIP, document));
        ExpectAgreesWithUnzip(name, document);
    }
    ListingDocument document;
    ASSERT_TRUE(List(dir.file("big.zip"), ARCHIVE::TYPE_ZIP, document));
    const auto entries = Flatten(document);
    ASSERT_NE(FindEntry(entries, "huge.bin"), nullptr);
    // In huge.bin the packed size 1000 fits its 32-bit field, so the zip64 block holds one 8-byte
    // value. In both.bin it holds two, the uncompressed size first. A reader expecting both values
    // each time would run past the end of the first block.
    EXPECT_EQ(FindEntry(entries, "huge.bin")->size, (int64_t(1) << 32) + 5);
    EXPECT_EQ(FindEntry(entries, "huge.bin")->packedSize, 1000);
    EXPECT_EQ(FindEntry(entries, "both.bin")->packedSize, (int64_t(1) << 32) + 7);
    // The listing's text holds the 64-bit size.
    std::string xml;
    ASSERT_TRUE(WriteListingXml(document, xml).ok());
    // 4294967296 + 5. Cut to 32 bits, it would be written as 5.
    EXPECT_NE(xml.find("<h>4294967301</h>"), std::string::npos);

    // A folder made up from a member's path carries no CRC or packed size of it.
    ASSERT_TRUE(List(dir.file("z64.zip"), ARCHIVE::TYPE_ZIP, document));
    const FlatEntry* folder = FindEntry(Flatten(document), "d/");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->crc, 0u);
    EXPECT_EQ(folder->packedSize, 0);
}

// The zip64 end record has its two 64-bit entry counts at offsets 24 and 32. With both at 2^64 -
// 1, the walk must be bounded by the bytes in the file and not by the count, which would also turn
// into -1 in a signed 64-bit variable.
TEST_F(ZipListing, AZip64EndRecordClaimingMoreEntriesThanTheFileHoldsIsDamaged)
{
    ASSERT_EQ(RunShell(dir.path(), "echo hello > a.txt && echo two > b.txt && zip -q -fz z64.zip a.txt b.txt"), 0);
    Python(R"PY(
import struct
data = bytearray(open('z64.zip', 'rb').read())
end64 = data.find(b'PK\x06\x06')
assert end64 > 0
struct.pack_into('<QQ', data, end64 + 24, 2**64 - 1, 2**64 - 1)
open('claims.zip', 'wb').write(data)
)PY");
    ListingDocument document;
    ListContext context;
    EXPECT_FALSE(List(dir.file("claims.zip"), ARCHIVE::TYPE_ZIP, document, &context));
    EXPECT_EQ(context.error.code, orbica::ErrorCode::Corrupt) << context.error.describe();
    EXPECT_NE(context.error.describe().find("damaged"), std::string::npos) << context.error.describe();
    EXPECT_EQ(Flatten(document).size(), 2u); // what was read stays
}

TEST_F(ZipListing, FoldersTheOtherListersShowThem)
{
    // bsdtar writes "./" names; jar writes a folder entry after its members;
    // made-up folders carry no member's CRC or packed size.
    ASSERT_EQ(RunShell(dir.path(), "mkdir -p t/d && echo hello > t/d/a.txt && cd t && bsdtar --format zip -cf ../dot.zip ."),
              0);
    Python(R"PY(
import zipfile
with zipfile.ZipFile('late.zip', 'w') as z:
    z.writestr(zipfile.ZipInfo('META-INF/MANIFEST.MF', (2020, 1, 2, 3, 4, 6)), b'Manifest-Version: 1.0\n')
    folder = zipfile.ZipInfo('META-INF/', (2021, 5, 6, 7, 8, 10))
    folder.external_attr = (0o40755 << 16) | 0x10
    z.writestr(folder, b'')
)PY");
    ListingDocument document;
    ASSERT_TRUE(List(dir.file("dot.zip"), ARCHIVE::TYPE_ZIP, document));
    ExpectAgreesWithUnzip("dot.zip", document);
    auto entries = Flatten(document);
    // The archive's "./" record has no name left once its dot is dropped, so just the folder and
    // its file remain.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, "d/");
    EXPECT_EQ(entries[1].path, "d/a.txt");

    ASSERT_TRUE(List(dir.file("late.zip"), ARCHIVE::TYPE_ZIP, document));
    entries = Flatten(document);
    const FlatEntry* folder = FindEntry(entries, "META-INF/");
    ASSERT_NE(folder, nullptr);
    // 2021-05-06 07:08:10 UTC. The member comes first, so "META-INF/" is already known from its
    // path when the folder's own record arrives, and that record's time must still be taken over.
    EXPECT_EQ(folder->time, 1620284890); // the folder's own entry, not its member's
    EXPECT_EQ(folder->crc, 0u);
    EXPECT_EQ(folder->packedSize, 0);
}

TEST_F(ZipListing, NtfsTimesOfSevenZipZipsAgreeWith7z)
{
    if (!HaveProgram("7z"))
        GTEST_SKIP() << "7z is not installed";
    // 7-Zip keeps the exact time in an NTFS block; its DOS time is rounded up
    // to even seconds.
    ASSERT_EQ(RunShell(dir.path(), "echo x > odd.txt && touch -d '2021-03-04 05:06:07' odd.txt && "
                                   "7z a -tzip seven.zip odd.txt >/dev/null"),
              0);
    std::string peer;
    // The last "Modified" line belongs to the single member. The comparison below takes 30
    // characters, 11 for the label and 19 for the time, so fractions of a second that 7z may print
    // do not matter.
    RunShell(dir.path(), "7z l -slt seven.zip | grep '^Modified = ' | tail -1", &peer);
    // Makes sure that 7z itself kept the odd second; otherwise the check on the listing would have
    // nothing to rest on.
    ASSERT_EQ(peer.substr(0, 30), "Modified = 2021-03-04 05:06:07");
    ListingDocument document;
    ASSERT_TRUE(List(dir.file("seven.zip"), ARCHIVE::TYPE_ZIP, document));
    const auto entries = Flatten(document);
    ASSERT_EQ(entries.size(), 1u);
    // The same instant as 05:06:07 above. Falling back to the rounded DOS time would give
    // 1614834368.
    EXPECT_EQ(entries[0].time, 1614834367);
}
