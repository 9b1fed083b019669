// gzip-compressed and plain tar listings against bsdtar and 7z, and the
// headers and records that hostile or odd files carry.
#include "DecompTestSupport.h"

#include "OrbicaDecomp/DecompOutput.h"
#include "OrbicaDecomp/tar/CTarWalker.h"

#include <map>
#include <sstream>

using namespace decomptest;
using orbica::ErrorCode;

namespace {

// name -> size as "bsdtar -tvf" prints them (names without blanks).
std::map<std::string, int64_t> BsdtarEntries(const std::string& folder, const std::string& archive)
{
    std::string text;
    RunShell(folder, "bsdtar -tvf '" + archive + "'", &text);
    std::map<std::string, int64_t> entries;
    std::istringstream in(text);
    std::string mode, links, owner, group, size, month, day, clock, name;
    while (in >> mode >> links >> owner >> group >> size >> month >> day >> clock >> name)
        entries[name] = std::stoll(size);
    return entries;
}

// Path -> "Modified" of "7z l -slt".
std::map<std::string, std::string> SevenZipTimes(const std::string& folder, const std::string& archive)
{
    std::string text;
    RunShell(folder, "7z l -slt '" + archive + "'", &text);
    std::map<std::string, std::string> times;
    std::istringstream in(text);
    std::string line, path;
    while (std::getline(in, line)) {
        if (line.rfind("Path = ", 0) == 0)
            path = line.substr(7);
        else if (line.rfind("Modified = ", 0) == 0 && !path.empty())
            times[path] = line.substr(11, 19);
    }
    return times;
}

std::string FormatUtc(int64_t time)
{
    const time_t value = static_cast<time_t>(time);
    std::tm fields{};
    gmtime_r(&value, &fields);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &fields);
    return buffer;
}

std::string Strip(const std::string& path) { return path.back() == '/' ? path.substr(0, path.size() - 1) : path; }

class GzipTarListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseUtc();
        if (!HaveProgram("tar") || !HaveProgram("gzip"))
            GTEST_SKIP() << "tar or gzip is not installed";
    }
    void Python(const std::string& script)
    {
        WriteFile(dir.file("make.py"), script);
        std::string output;
        ASSERT_EQ(RunShell(dir.path(), std::string(PYTHON) + " make.py", &output), 0) << output;
    }
    ScratchDir dir;
};

const std::string LONG_FOLDER = "src/" + std::string(90, 'f') + "/" + std::string(40, 'g');
const std::string LONG_FILE = std::string(120, 'n') + ".txt";

} // namespace

TEST_F(GzipTarListing, LongNamesOfEachFormatAgreeWithBsdtarAnd7z)
{
    if (!HaveProgram("bsdtar") || !HaveProgram("7z"))
        GTEST_SKIP() << "bsdtar or 7z is not installed";
    ASSERT_EQ(RunShell(dir.path(), "mkdir -p tree/'" + LONG_FOLDER + "' && cd tree && echo int > src/a.c && "
                                   "seq 1 30000 > src/big.txt && echo deep > '" + LONG_FOLDER + "/short.txt' && "
                                   "echo long > src/'" + LONG_FILE + "' && "
                                   "touch -d '2022-05-06 07:08:09' src/a.c && "
                                   "tar --format=gnu -cf ../gnu.tar src && tar --format=pax -cf ../pax.tar src && "
                                   "tar --format=ustar -cf ../ustar.tar --exclude='" + LONG_FILE + "' src && "
                                   "cd .. && for f in gnu pax ustar; do gzip -N -k $f.tar; done"),
              0);
    for (const std::string format : {"gnu", "pax", "ustar"}) {
        for (const std::string& archive : {format + ".tar", format + ".tar.gz"}) {
            ListingDocument document;
            ASSERT_TRUE(List(dir.file(archive), ARCHIVE::TYPE_GZIP_TAR, document)) << archive;
            const auto ours = Flatten(document);
            const auto peer = BsdtarEntries(dir.path(), archive);
            ASSERT_FALSE(peer.empty()) << archive;
            EXPECT_EQ(ours.size(), peer.size()) << archive;
            for (const auto& [name, size] : peer) {
                const FlatEntry* entry = FindEntry(ours, name);
                ASSERT_NE(entry, nullptr) << archive << ": " << name;
                EXPECT_EQ(entry->size, size) << archive << ": " << name;
            }
            const auto times = SevenZipTimes(dir.path(), archive);
            for (const FlatEntry& entry : ours) {
                auto it = times.find(Strip(entry.path));
                if (it != times.end()) {
                    EXPECT_EQ(FormatUtc(entry.time), it->second) << archive << ": " << entry.path;
                }
            }
            const FlatEntry* source = FindEntry(ours, "src/a.c");
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(source->time, 1651820889);
            EXPECT_NE(FindEntry(ours, LONG_FOLDER + "/short.txt"), nullptr) << archive;
        }
    }
}

TEST_F(GzipTarListing, WalksAcrossWindowsAndEndsAtTheEndOfArchiveRecord)
{
    ASSERT_EQ(RunShell(dir.path(), "mkdir -p t/src && seq 1 9000 > t/src/first.txt && echo a > t/src/a.c && "
                                   "head -c 100000 /dev/urandom > t/src/noise.bin && echo z > t/src/z.txt && "
                                   "cd t && tar --format=gnu --no-recursion -cf ../big.tar src/ src/first.txt src/a.c "
                                   "src/noise.bin src/z.txt && cd .. && gzip -k big.tar && "
                                   "tar --format=gnu -cf empty.tar --files-from /dev/null && gzip -k empty.tar"),
              0);
    for (const char* name : {"big.tar.gz", "big.tar"}) {
        ListingDocument document;
        ASSERT_TRUE(List(dir.file(name), ARCHIVE::TYPE_GZIP_TAR, document)) << name;
        const auto entries = Flatten(document);
        ASSERT_EQ(entries.size(), 5u) << name;
        EXPECT_EQ(entries[0].path, "src/");
        EXPECT_EQ(entries[1].path, "src/first.txt");
        EXPECT_EQ(entries[3].size, 100000);
        EXPECT_EQ(entries[4].path, "src/z.txt");
    }
    // An archive of no entries is a valid, empty listing, compressed or not.
    for (const char* name : {"empty.tar.gz", "empty.tar"}) {
        ListingDocument document;
        ListContext context;
        EXPECT_TRUE(List(dir.file(name), ARCHIVE::TYPE_GZIP_TAR, document, &context)) << name;
        EXPECT_EQ(document.EntryCount(), 0u) << name;
    }
}

TEST_F(GzipTarListing, CompressedDataThatIsNoTarListsItsOneMemberAsGzipDoes)
{
    // small holds less than a tar record; large fails the header checksum;
    // unnamed.gz has no stored name (the file's name stands in).
    ASSERT_EQ(RunShell(dir.path(), "echo 'just some text' > small && gzip -k small && "
                                   "seq 1 100000 > large && gzip -k large && gzip -n -c large > unnamed.gz"),
              0);
    struct Case {
        const char* file;
        const char* member;
    };
    for (const Case& c : {Case{"small.gz", "small"}, Case{"large.gz", "large"}, Case{"unnamed.gz", "unnamed"}}) {
        SCOPED_TRACE(c.file);
        ListingDocument document;
        ListContext context;
        ASSERT_TRUE(List(dir.file(c.file), ARCHIVE::TYPE_GZIP_TAR, document, &context)) << context.error.describe();
        const auto entries = Flatten(document);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].path, c.member);
        // "method crc date time compressed uncompressed ratio name"
        std::string peer;
        RunShell(dir.path(), std::string("gzip -lv ") + c.file + " | tail -1", &peer);
        std::istringstream fields(peer);
        std::string method, crc, month, day, clock, ratio;
        int64_t compressed = 0, uncompressed = 0;
        fields >> method >> crc >> month >> day >> clock >> compressed >> uncompressed >> ratio;
        EXPECT_EQ(entries[0].crc, std::stoul(crc, nullptr, 16));
        EXPECT_EQ(entries[0].packedSize, compressed);
        EXPECT_EQ(entries[0].size, uncompressed);
    }
}

TEST_F(GzipTarListing, TheTopFolderOfTarDotIsNotListed)
{
    ASSERT_EQ(RunShell(dir.path(), "mkdir -p t/d && echo x > t/d/a.txt && cd t && tar czf ../dot.tgz ."), 0);
    ListingDocument document;
    ASSERT_TRUE(List(dir.file("dot.tgz"), ARCHIVE::TYPE_GZIP_TAR, document));
    const auto entries = Flatten(document);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, "d/");
    EXPECT_EQ(entries[1].path, "d/a.txt");
    EXPECT_EQ(BsdtarEntries(dir.path(), "dot.tgz").count("./d/a.txt"), 1u);
}

TEST_F(GzipTarListing, GzipHeaderFieldsAreSkippedOrRefused)
{
    // A tar compressed by zlib, wrapped in hand-made gzip headers.
    Python(R"PY(
import io, tarfile, zlib, struct
buf = io.BytesIO()
with tarfile.open(fileobj=buf, mode='w', format=tarfile.GNU_FORMAT) as t:
    info = tarfile.TarInfo('dir\\inner.txt'); data = b'payload'
    info.size = len(data); info.mtime = 1600000000
    t.addfile(info, io.BytesIO(data))
c = zlib.compressobj(9, zlib.DEFLATED, -15)
body = c.compress(buf.getvalue()) + c.flush()
trailer = struct.pack('<II', zlib.crc32(buf.getvalue()), len(buf.getvalue()))
def gz(flags, fields):
    return b'\x1f\x8b\x08' + bytes([flags]) + b'\0\0\0\0\0\x03' + fields + body + trailer
extra = struct.pack('<H', 6) + b'AB\x02\0xy'
open('all.tgz', 'wb').write(gz(0x02 | 0x04 | 0x08 | 0x10, extra + b'name.tar\0a comment\0' + b'\x12\x34'))
open('lf.tgz', 'wb').write(gz(0x08 | 0x10, b'name\nthe comment\0'))
open('encrypted.tgz', 'wb').write(gz(0x20, b''))
open('method.tgz', 'wb').write(b'\x1f\x8b\x07' + gz(0, b'')[3:])
open('cut.tgz', 'wb').write(gz(0x10, b'')[:10] + b'comment without end')
)PY");
    struct Case {
        const char* name;
        bool listed;
        const char* comment;
    };
    const Case cases[] = {
        {"all.tgz", true, "a comment"},   {"lf.tgz", true, "the comment"}, {"encrypted.tgz", false, nullptr},
        {"method.tgz", false, nullptr},   {"cut.tgz", false, nullptr},
    };
    for (const Case& c : cases) {
        ListingDocument document;
        EXPECT_EQ(List(dir.file(c.name), ARCHIVE::TYPE_GZIP_TAR, document), c.listed) << c.name;
        std::string comment;
        EXPECT_EQ(CExtract::GetArchiveComments(&document, comment), c.comment != nullptr) << c.name;
        if (c.comment) {
            EXPECT_EQ(comment, c.comment) << c.name;
        }
        if (c.listed) {
            const auto entries = Flatten(document);
            ASSERT_EQ(entries.size(), 2u) << c.name; // a backslash splits the name too
            EXPECT_EQ(entries[1].path, "dir/inner.txt");
            EXPECT_EQ(entries[1].time, 1600000000);
        }
    }
}

TEST_F(GzipTarListing, TarAsTheFirstMemberOfAZip)
{
    if (!HaveProgram("zip"))
        GTEST_SKIP() << "zip is not installed";
    ASSERT_EQ(RunShell(dir.path(), "mkdir d && seq 1 3000 > d/n.txt && tar -cf inner.tar d && "
                                   "zip -q deflated.zip inner.tar && zip -q -0 stored.zip inner.tar"),
              0);
    std::string messages;
    ARCHIVE::SetDecompOutputHook([](std::string_view text, void* context) {
        static_cast<std::string*>(context)->append(text);
    }, &messages);
    ListingDocument document;
    EXPECT_TRUE(List(dir.file("deflated.zip"), ARCHIVE::TYPE_GZIP_TAR, document));
    EXPECT_NE(FindEntry(Flatten(document), "d/n.txt"), nullptr);
    EXPECT_FALSE(List(dir.file("stored.zip"), ARCHIVE::TYPE_GZIP_TAR, document));
    ARCHIVE::SetDecompOutputHook(nullptr, nullptr);
    EXPECT_EQ(messages, "unstore not supported,\tuse\tunzip to extract\n");
}

TEST_F(GzipTarListing, DamagedAndLargeRecordsKeepTheWalkInStep)
{
    // A record with a wrong checksum between two good entries; a GNU base-256
    // size beyond 4 GiB with its data missing; a pax size and time.
    Python(R"PY(
import io, tarfile, gzip
def tar(entries):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode='w', format=tarfile.GNU_FORMAT) as t:
        for name, data in entries:
            info = tarfile.TarInfo(name); info.size = len(data); info.mtime = 1500000000
            t.addfile(info, io.BytesIO(data))
    return bytearray(buf.getvalue())
damaged = tar([('one.txt', b'1' * 600), ('two.txt', b'2'), ('three.txt', b'3')])
damaged[1536 + 148:1536 + 156] = b'0000000\0'   # two.txt's header: wrong checksum
open('damaged.tar.gz', 'wb').write(gzip.compress(bytes(damaged)))
head = tar([('huge.bin', b'')])[:512]
size = (5 << 30).to_bytes(11, 'big')
head[124:136] = b'\x80' + size
head[148:156] = b'        '
head[148:156] = ('%06o\0 ' % sum(head)).encode()
open('huge.tar', 'wb').write(bytes(head) + b'\0' * 1024)
buf = io.BytesIO()
with tarfile.open(fileobj=buf, mode='w', format=tarfile.PAX_FORMAT) as t:
    info = tarfile.TarInfo('pax.txt'); info.size = 3; info.mtime = 1234567890.5
    info.pax_headers = {'comment': 'x'}
    t.addfile(info, io.BytesIO(b'abc'))
open('pax.tgz', 'wb').write(gzip.compress(buf.getvalue()))
)PY");
    ListingDocument document;
    ASSERT_TRUE(List(dir.file("damaged.tar.gz"), ARCHIVE::TYPE_GZIP_TAR, document));
    auto entries = Flatten(document);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, "one.txt");
    EXPECT_EQ(entries[1].path, "three.txt");

    ASSERT_TRUE(List(dir.file("huge.tar"), ARCHIVE::TYPE_GZIP_TAR, document));
    entries = Flatten(document);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, int64_t{5} << 30);

    ASSERT_TRUE(List(dir.file("pax.tgz"), ARCHIVE::TYPE_GZIP_TAR, document));
    entries = Flatten(document);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, "pax.txt");
    EXPECT_EQ(entries[0].time, 1234567890);
}

TEST_F(GzipTarListing, DecodingIsBoundedAndCancellable)
{
    ASSERT_EQ(RunShell(dir.path(), "mkdir d && head -c 3000000 /dev/zero > d/zeros && echo e > d/end.txt && "
                                   "tar -czf big.tgz d"),
              0);
    ListingDocument document;
    ListContext bounded;
    bounded.maxDecodedBytes = 1 << 20;
    EXPECT_FALSE(List(dir.file("big.tgz"), ARCHIVE::TYPE_GZIP_TAR, document, &bounded));
    EXPECT_EQ(bounded.error.code, ErrorCode::OutOfMemory);

    std::atomic<bool> cancel{true};
    ListContext cancelled;
    cancelled.cancel = &cancel;
    EXPECT_FALSE(List(dir.file("big.tgz"), ARCHIVE::TYPE_GZIP_TAR, document, &cancelled));
    EXPECT_EQ(cancelled.error.code, ErrorCode::Cancelled);

    ListContext unbounded;
    EXPECT_TRUE(List(dir.file("big.tgz"), ARCHIVE::TYPE_GZIP_TAR, document, &unbounded));
    EXPECT_NE(FindEntry(Flatten(document), "d/end.txt"), nullptr);
}

TEST(TarWalker, NumbersReadOctalTextAndBase256)
{
    struct Case {
        std::string field;
        uint64_t expected;
    };
    const Case cases[] = {
        {std::string("00000000012\0", 12), 10},
        {std::string("  777 \0\0\0\0\0\0", 12), 511},
        {std::string("77777777777\0", 12), 8589934591},
        {std::string("\x80\0\0\0\0\0\0\x01\0\0\0\0", 12), uint64_t{1} << 32},
        {std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12), 0}, // negative: not a size
        {std::string(12, '\0'), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTarWalker::ParseNumber(reinterpret_cast<const uint8_t*>(c.field.data()), c.field.size()),
                  c.expected);
}
