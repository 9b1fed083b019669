// Our files against two independent readers and writers of the format:
// python3-olefile (strict: any structural defect fails) and libgsf's gsf.
#include "platform/storage/CompoundFile.h"
#include "platform/storage/StorageStream.h"
#include "tests/platform/storage/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

using namespace orbica;
using namespace orbica::storage;
using namespace orbica::storage::test;

namespace {

const std::string PYTHON = "/usr/bin/python3";
// The build supplies the source folder, so the script is found whatever directory the test runs
// from.
const std::string OLEFILE_LIST = std::string(ORBICA_SOURCE_DIR) + "/tests/platform/storage/olefile_list.py";

// The common CRC-32, as zlib computes it: bits taken lowest first, a start value of all ones and
// the result inverted. It has to agree bit for bit with the checksum in the olefile listing, so
// neither constant can change alone. The text "123456789" gives cbf43926, and an empty stream
// gives 00000000.
uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // Subtracting the low bit from zero gives a mask of all ones when that bit is 1 and zero
        // when it is 0, so the polynomial is mixed in only when a 1 is shifted out. Eight turns
        // use up one byte.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The olefile listing format for one of our trees.
std::set<std::string> ExpectedListing(const Tree& tree)
{
    // A set, because the reader may list elements in another order than the tree holds them; only
    // the content of the lines is compared.
    std::set<std::string> lines;
    for (const auto& [path, bytes] : tree) {
        // A trailing slash marks a storage in a Tree. The listing has neither slash nor size for
        // it: "Objects/Inner/" becomes "storage", a tab and "Objects/Inner".
        if (!path.empty() && path.back() == '/') {
            lines.insert("storage\t" + path.substr(0, path.size() - 1));
            continue;
        }
        // Eight digits and the closing zero fit easily. The padding to eight digits matters, as
        // the lines are compared as text.
        char crc[16];
        std::snprintf(crc, sizeof(crc), "%08x", Crc32(bytes));
        lines.insert("stream\t" + path + "\t" + std::to_string(bytes.size()) + "\t" + crc);
    }
    return lines;
}

// Cuts a program's output into the same kind of set that ExpectedListing builds, so the two
// compare directly. A last line without a newline still counts.
std::set<std::string> Lines(const std::string& text)
{
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

void SkipWithoutOlefile()
{
    if (RunCommand(PYTHON + " -c 'import olefile' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-olefile is not installed";
}

// A file that uses every structure we write: mini and regular streams, a
// directory of many sectors, nested storages, non-ASCII names.
Tree WriteRichFile(const std::string& path, size_t bigStreamBytes, int version = CompoundFile::DEFAULT_VERSION)
{
    Error error;
    auto file = CompoundFile::Create(path, &error, version);
    EXPECT_TRUE(file) << error.describe();
    Storage root = file->root();
    Tree tree;
    // Writes one stream and records the same bytes in the tree, which is what the readers are
    // later held to. A failed ASSERT leaves only this lambda, before the tree is touched. Putting
    // a name a second time, as with col-7.xml below, counts on createStream replacing the old
    // content.
    auto put = [&](Storage storage, const std::string& prefix, const std::string& name, std::string bytes) {
        auto stream = storage.createStream(name, &error);
        ASSERT_TRUE(stream) << error.describe();
        ASSERT_TRUE(stream->write(bytes).ok());
        tree[prefix + name] = std::move(bytes);
    };
    put(root, "", "categories", "<?xml version=\"1.0\"?><a/>");
    // Sizes run from 150 to 9000 bytes across the format's 4096-byte limit for mini streams:
    // col-27 with 4050 bytes is still a mini stream, col-28 with 4200 has sectors of its own.
    // Sixty entries of 128 bytes also fill 15 directory sectors in version 3, where a sector holds
    // four.
    for (int i = 1; i <= 60; ++i)
        put(root, "", "col-" + std::to_string(i) + ".xml", PatternBytes(size_t(i) * 150, unsigned(i)));
    put(root, "", "img1-2-3", PatternBytes(bigStreamBytes, 99));
    // Exactly 4096 bytes is the smallest size that no longer goes into the mini stream.
    put(root, "", "Übersicht ñ Ωμέγα", PatternBytes(4096, 5));
    Storage sub = root.createStorage("Objects");
    // Storages stand in the tree as a path with a trailing slash and no bytes, the form that
    // ExpectedListing recognises.
    tree["Objects/"] = "";
    Storage inner = sub.createStorage("Inner");
    tree["Objects/Inner/"] = "";
    // The name starts with a control character, which the readers must pass through unchanged. The
    // escape ends before the S because S is no hexadecimal digit.
    put(sub, "Objects/", "\x05SummaryInformation", PatternBytes(400, 6));
    put(inner, "Objects/Inner/", "Contents", PatternBytes(9000, 7));
    EXPECT_TRUE(file->commit().ok());
    // A second commit that changes a little, so that the file has been
    // through copy-on-write and sector reuse before the readers see it.
    put(root, "", "col-7.xml", PatternBytes(3000, 77));
    EXPECT_TRUE(root.destroyElement("col-8.xml").ok());
    tree.erase("col-8.xml");
    EXPECT_TRUE(file->commit().ok());
    return tree;
}

// A library's life in a file with the zone: small streams and a catalogue
// churned at its start by many small commits, large streams past it, one
// stream grown a piece at a time and one that grows large in a later commit
// (both move out of the zone).
Tree WriteZonedFile(const std::string& path, int version)
{
    Error error;
    auto file = CompoundFile::Create(path, &error, version);
    EXPECT_TRUE(file) << error.describe();
    Storage root = file->root();
    Tree tree;
    auto put = [&](const std::string& name, std::string bytes) {
        auto stream = root.createStream(name, &error);
        ASSERT_TRUE(stream && stream->write(bytes).ok()) << error.describe();
        tree[name] = std::move(bytes);
    };
    // A newly opened stream stands at its start, so the seek is needed; without it the write would
    // overwrite the first bytes while the tree recorded an addition.
    auto append = [&](const std::string& name, const std::string& bytes) {
        auto stream = root.openStream(name, OpenMode::ReadWrite, &error);
        ASSERT_TRUE(stream && stream->seek(0, SeekOrigin::End).ok()) << error.describe();
        ASSERT_TRUE(stream->write(bytes).ok());
        tree[name] += bytes;
    };
    // These sizes go from 300 to 1280 bytes, so all fifty are mini streams.
    for (int i = 0; i < 50; ++i)
        put("thu-" + std::to_string(i), PatternBytes(300 + size_t(i) * 20, unsigned(i)));
    put("col-1.xml", PatternBytes(6000, 1));
    put("img-1", PatternBytes(size_t(2) << 20, 2));
    put("thu-big", PatternBytes(5000, 3));
    // Thirty further pieces bring the stream from 5000 to 155000 bytes before the first commit.
    for (unsigned record = 0; record < 30; ++record)
        append("thu-big", PatternBytes(5000, record + 10));
    put("categories", PatternBytes(9000, 4));
    EXPECT_TRUE(file->commit().ok());
    // Each round replaces the catalogue, which grows from 9000 to 10100 bytes, changes one small
    // stream and commits. The small streams are thu-0, thu-3 and so on to thu-33; 7 is no multiple
    // of 3, so destroying thu-7 in round 8 never takes away a stream that a later round opens.
    for (unsigned round = 0; round < 12; ++round) {
        put("categories", PatternBytes(9000 + round * 100, round + 20));
        auto stream = root.openStream("thu-" + std::to_string(round * 3), OpenMode::ReadWrite, &error);
        EXPECT_TRUE(stream && stream->write(PatternBytes(100, round + 40)).ok()) << error.describe();
        // The write covers the first 100 bytes and leaves the length alone, since the shortest of
        // these streams has 300.
        tree["thu-" + std::to_string(round * 3)].replace(0, 100, PatternBytes(100, round + 40));
        if (round == 5)
            append("col-1.xml", PatternBytes(300000, 5)); // committed sectors in the zone move out
        if (round == 8) {
            EXPECT_TRUE(root.destroyElement("thu-7").ok());
            tree.erase("thu-7");
        }
        EXPECT_TRUE(file->commit().ok());
    }
    return tree;
}

} // namespace

TEST(Interop, FilesWithTheZoneReadEverywhere)
{
    const bool olefile = RunCommand(PYTHON + " -c 'import olefile' 2>/dev/null") == 0;
    const bool gsf = HaveProgram("gsf");
    // One reader is enough to make the test worthwhile; each part below runs only if its program
    // is there.
    if (!olefile && !gsf)
        GTEST_SKIP() << "neither python3-olefile nor gsf is installed";
    for (const int version : {3, 4}) {
        SCOPED_TRACE("version " + std::to_string(version));
        ScratchFolder folder;
        const std::string path = folder.file("zoned.cds");
        const Tree tree = WriteZonedFile(path, version);
        // The zone is 128 sectors: 512 KiB in version 4 and 64 KiB in version 3. With the 2 MiB of
        // img-1 behind it the file must have at least 2621440 or 2162688 bytes.
        EXPECT_GE(std::filesystem::file_size(path), (128u << (version == 4 ? 12 : 9)) + (2u << 20))
            << "the large streams start past the zone";
        // Our own reader goes first, so that a failure here can be told from a disagreement with
        // the other programs.
        EXPECT_EQ(DumpFile(path), tree);
        if (olefile) {
            std::string output;
            ASSERT_EQ(RunCommand(PYTHON + " " + ShellQuote(OLEFILE_LIST) + " " + ShellQuote(path), &output), 0);
            EXPECT_EQ(Lines(output), ExpectedListing(tree));
        }
        if (gsf) {
            // This tree has no storages, so each name is a stream that gsf can print.
            for (const auto& [name, bytes] : tree) {
                std::string read;
                ASSERT_EQ(RunCommand("gsf cat " + ShellQuote(path) + " " + ShellQuote(name), &read), 0) << name;
                EXPECT_EQ(read, bytes) << name;
            }
        }
    }
}

TEST(Interop, OlefileReadsWhatWeWrite)
{
    SkipWithoutOlefile();
    ScratchFolder folder;
    // The header has room for 109 FAT sectors. In version 3 each maps 128 sectors of 512 bytes, so
    // they reach just under 7 MiB, while 8 MiB of data is 16384 sectors and needs 128 FAT sectors.
    // The others must be found through DIFAT sectors, which the two small cases do without.
    struct Case {
        const char* name;
        size_t bigStream; // 8 MB needs more FAT sectors than the header lists
        int version;
    } cases[] = {{"small.cds", 70000, 3}, {"difat.cds", 8u << 20, 3}, {"small-v4.cds", 70000, 4}};
    for (const Case& c : cases) {
        const std::string path = folder.file(c.name);
        const Tree tree = WriteRichFile(path, c.bigStream, c.version);
        std::string output;
        ASSERT_EQ(RunCommand(PYTHON + " " + ShellQuote(OLEFILE_LIST) + " " + ShellQuote(path), &output), 0)
            << c.name;
        EXPECT_EQ(Lines(output), ExpectedListing(tree)) << c.name;
    }
}

TEST(Interop, GsfListsAndDumpsWhatWeWrite)
{
    if (!HaveProgram("gsf"))
        GTEST_SKIP() << "gsf is not installed";
    for (const int version : {3, 4}) {
        SCOPED_TRACE("version " + std::to_string(version));
        ScratchFolder folder;
        const std::string path = folder.file("gsf.cds");
        const Tree tree = WriteRichFile(path, 300000, version);
        std::string listing;
        ASSERT_EQ(RunCommand("gsf list " + ShellQuote(path), &listing), 0);
        for (const auto& [name, bytes] : tree) {
            if (name.back() == '/')
                continue;
            // The space before the size and the newline after the name pin both ends: a size of
            // 150 is not found inside 9150, nor a name inside a longer one.
            EXPECT_NE(listing.find(" " + std::to_string(bytes.size()) + " " + name + "\n"), std::string::npos)
                << name << " missing from:\n" << listing;
        }
        // A large stream, one replaced in the second commit, one inside nested storages and a
        // small one.
        for (const std::string name : {"img1-2-3", "col-7.xml", "Objects/Inner/Contents", "categories"}) {
            std::string bytes;
            ASSERT_EQ(RunCommand("gsf cat " + ShellQuote(path) + " " + ShellQuote(name), &bytes), 0);
            EXPECT_EQ(bytes, tree.at(name)) << name;
        }
        std::string dump;
        ASSERT_EQ(RunCommand("gsf dump " + ShellQuote(path) + " categories", &dump), 0);
        EXPECT_NE(dump.find("3c 3f 78 6d 6c"), std::string::npos) << dump; // "<?xml"
    }
}

TEST(Interop, WeReadWhatGsfWrites)
{
    if (!HaveProgram("gsf"))
        GTEST_SKIP() << "gsf is not installed";
    ScratchFolder folder;
    const std::string source = folder.file("tree");
    // Both folders must exist before the files are written into them; they become the storages of
    // the compound file.
    std::filesystem::create_directories(source + "/ObjectPool/_1");
    Tree expected;
    // The sizes 4095 and 4096 lie on either side of the mini stream limit, and the empty stream
    // has no data to point at.
    const struct {
        const char* path;
        size_t size;
    } files[] = {{"categories", 10},       {"big", 200000},          {"edge", 4096},
                 {"mini", 4095},           {"empty", 0},             {"ObjectPool/_1/Ole", 20},
                 {"ObjectPool/Contents", 70000}};
    for (size_t i = 0; i < std::size(files); ++i) {
        expected[files[i].path] = PatternBytes(files[i].size, unsigned(i + 40));
        WriteWholeFile(source + "/" + files[i].path, expected[files[i].path]);
    }
    expected["ObjectPool/"] = "";
    expected["ObjectPool/_1/"] = "";
    const std::string path = folder.file("made-by-gsf.ole");
    // gsf runs inside the source folder so that the arguments, and with them the element names,
    // are relative: "big" and not a whole path.
    ASSERT_EQ(RunCommand("cd " + ShellQuote(source) + " && gsf createole " + ShellQuote(path) +
                         " categories big edge mini empty ObjectPool >/dev/null 2>&1"),
              0);
    EXPECT_EQ(DumpFile(path), expected);
    // And we can change it: the result still satisfies olefile.
    {
        Error error;
        auto file = CompoundFile::Open(path, OpenMode::ReadWrite, &error);
        ASSERT_TRUE(file) << error.describe();
        Storage root = file->root();
        auto stream = root.openStream("big", OpenMode::ReadWrite);
        ASSERT_TRUE(stream);
        // The seven new bytes replace bytes 100000 to 100006 in the middle of the stream, so its
        // size stays 200000.
        ASSERT_TRUE(stream->seek(100000, SeekOrigin::Begin).ok());
        ASSERT_TRUE(stream->write("changed").ok());
        expected["big"].replace(100000, 7, "changed");
        ASSERT_TRUE(root.destroyElement("mini").ok());
        expected.erase("mini");
        ASSERT_TRUE(file->commit().ok());
    }
    // The block above has ended, so the writer is closed and this reads what the commit left on
    // disk.
    EXPECT_EQ(DumpFile(path), expected);
    if (RunCommand(PYTHON + " -c 'import olefile' 2>/dev/null") == 0) {
        std::string output;
        ASSERT_EQ(RunCommand(PYTHON + " " + ShellQuote(OLEFILE_LIST) + " " + ShellQuote(path), &output), 0);
        EXPECT_EQ(Lines(output), ExpectedListing(expected));
    }
}

TEST(Interop, ReadsAndChangesVersion4Files)
{
    SkipWithoutOlefile();
    ScratchFolder folder;
    const std::string path = folder.file("v4.cfb");
    const std::string writer = std::string(ORBICA_SOURCE_DIR) + "/tests/platform/storage/write_v4.py";
    ASSERT_EQ(RunCommand(PYTHON + " " + ShellQuote(writer) + " " + ShellQuote(path)), 0);
    Error error;
    auto file = CompoundFile::Open(path, OpenMode::ReadOnly, &error);
    ASSERT_TRUE(file) << error.describe();
    EXPECT_EQ(file->version(), 4);
    // What the script wrote is not spelled out here: our reading is the expectation that olefile
    // must confirm, and the count of three below keeps two empty listings from passing as
    // agreement.
    const Tree tree = DumpTree(file->root());
    std::string output;
    ASSERT_EQ(RunCommand(PYTHON + " " + ShellQuote(OLEFILE_LIST) + " " + ShellQuote(path), &output), 0);
    EXPECT_EQ(Lines(output), ExpectedListing(tree));
    EXPECT_EQ(tree.size(), 3u);
    file.reset();

    // Changed in place, it stays a valid version 4 file.
    file = CompoundFile::Open(path, OpenMode::ReadWrite, &error);
    ASSERT_TRUE(file) << error.describe();
    Storage root = file->root();
    Tree changed = tree;
    // The sizes are multiples of 997: none for added-0, up to 3988 for added-4 in the mini stream,
    // and from 4985 for added-5 in regular sectors.
    for (int i = 0; i < 40; ++i) { // more than one directory sector of 32 entries
        const std::string name = "added-" + std::to_string(i);
        changed[name] = PatternBytes(size_t(i) * 997, unsigned(i));
        auto stream = root.createStream(name, &error);
        ASSERT_TRUE(stream && stream->write(changed[name]).ok()) << error.describe();
    }
    ASSERT_TRUE(root.destroyElement("Big").ok());
    changed.erase("Big");
    ASSERT_TRUE(file->commit().ok());
    file.reset();
    file = CompoundFile::Open(path, OpenMode::ReadOnly, &error);
    ASSERT_TRUE(file) << error.describe();
    EXPECT_EQ(file->version(), 4);
    EXPECT_EQ(DumpTree(file->root()), changed);
    ASSERT_EQ(RunCommand(PYTHON + " " + ShellQuote(OLEFILE_LIST) + " " + ShellQuote(path), &output), 0);
    EXPECT_EQ(Lines(output), ExpectedListing(changed));
}
