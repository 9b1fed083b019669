// Large compound files, kept sparse so that the disk is not filled: a
// version 4 file whose streams pass 4 GiB goes through a whole life (create,
// commit, reopen, read, change), and a small commit costs the disk about the
// same in a large file as in a small one.
#include "platform/storage/CompoundFile.h"
#include "platform/storage/CountingFileIo.h"
#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/StorageStream.h"
#include "tests/platform/storage/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace orbica;
using namespace orbica::storage;
using namespace orbica::storage::test;

namespace {

constexpr uint64_t MiB = uint64_t(1) << 20;
constexpr uint64_t GiB = uint64_t(1) << 30;

std::unique_ptr<StorageStream> MustCreateStream(Storage storage, const std::string& name)
{
    Error error;
    auto stream = storage.createStream(name, &error);
    EXPECT_TRUE(stream) << name << ": " << error.describe();
    return stream;
}

std::string ReadAt(const StorageStream& stream, uint64_t offset, size_t count)
{
    std::string bytes(count, '\0');
    size_t done = 0;
    EXPECT_TRUE(stream.readAt(offset, bytes.data(), count, &done).ok());
    bytes.resize(done);
    return bytes;
}

// Bytes of the disk the file really takes.
uint64_t AllocatedBytes(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? uint64_t(info.st_blocks) * 512 : 0;
}

struct CommitCost {
    std::vector<uint64_t> written; // bytes written by each small commit, in order
    uint64_t read = 0;             // bytes read by the one that read most
};

// A file of about `size` bytes laid out as a library is (a large stream,
// then small streams and a catalogue after it), then small commits: a
// 100-byte change each, and a save that replaces the catalogue.
CommitCost SmallCommitCost(const std::string& path, uint64_t size, int version)
{
    CommitCost cost;
    std::unique_ptr<FileIo> io;
    EXPECT_TRUE(CreatePosixFileIo(path, io).ok());
    auto counts = std::make_shared<FileIoCounts>();
    Error error;
    auto file = CompoundFile::CreateOn(std::make_unique<CountingFileIo>(std::move(io), counts), &error, version);
    EXPECT_TRUE(file) << error.describe();
    if (!file)
        return cost;
    Storage root = file->root();
    EXPECT_TRUE(MustCreateStream(root, "img-1")->setSize(size).ok());
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(MustCreateStream(root, "thu-" + std::to_string(i))->write(PatternBytes(300, unsigned(i))).ok());
    EXPECT_TRUE(MustCreateStream(root, "categories")->write(PatternBytes(20000, 99)).ok());
    EXPECT_TRUE(file->commit().ok());
    // A second save replaces the catalogue: from then on it is known to be
    // rewritten, and keeps to the start of the file.
    EXPECT_TRUE(MustCreateStream(root, "categories")->write(PatternBytes(20000, 98)).ok());
    EXPECT_TRUE(file->commit().ok());
    for (int round = 0; round < 8; ++round) {
        const FileIoCounts before = *counts;
        if (round % 4 == 3) {
            EXPECT_TRUE(MustCreateStream(root, "categories")->write(PatternBytes(20000, unsigned(round))).ok());
        } else {
            auto stream = root.openStream("thu-" + std::to_string(round * 7 % 40), OpenMode::ReadWrite, &error);
            EXPECT_TRUE(stream && stream->write(PatternBytes(100, unsigned(round + 50))).ok()) << error.describe();
        }
        EXPECT_TRUE(file->commit().ok());
        cost.written.push_back(counts->bytesWritten - before.bytesWritten);
        cost.read = std::max(cost.read, counts->bytesRead - before.bytesRead);
    }
    EXPECT_LT(AllocatedBytes(path), size / 16) << "the test file should be sparse";
    return cost;
}

} // namespace

TEST(LargeFile, SmallCommitCostsTheSameInALargeFile)
{
    ScratchFolder folder;
    // Version 4: what a small commit changes lies at the start of the file,
    // in the reach of the first FAT sector, whatever the file's size; so a
    // commit in 4 GiB writes the very sectors it writes in 64 MiB (no DIFAT
    // sector, no second FAT sector), and reads only what it replaces.
    const CommitCost small = SmallCommitCost(folder.file("small.cds"), 64 * MiB, 4);
    const CommitCost large = SmallCommitCost(folder.file("large.cds"), 4 * GiB, 4);
    ASSERT_EQ(small.written.size(), 8u);
    RecordProperty("v4_64MiB_written", int(small.written[0]));
    RecordProperty("v4_4GiB_written", int(large.written[0]));
    EXPECT_EQ(large.written, small.written);
    for (size_t round = 0; round < small.written.size(); ++round) {
        // The header and whole sectors: the changed data, perhaps a
        // directory sector, one FAT sector (the catalogue: its 5 sectors).
        const uint64_t sectors = (small.written[round] - 512 + 4095) / 4096;
        EXPECT_LE(sectors, round % 4 == 3 ? 7u : 3u) << "round " << round;
    }
    EXPECT_LE(large.read, small.read + 4096);
    EXPECT_LT(large.read, 64 * 1024u) << "a small commit reads its tables, not the file's";

    // Version 3: the 100-byte changes too, at 1 GiB (past the 7 MiB the
    // header's FAT sectors reach, where each DIFAT sector names the next).
    // Its zone holds 64 KiB, so a catalogue of 20,000 bytes counts as large
    // there and lies with the large streams; what a commit reads still
    // follows what it writes, not the size of the FAT (8 MiB here).
    const CommitCost v3 = SmallCommitCost(folder.file("v3.cds"), 1 * GiB, 3);
    const CommitCost v3Small = SmallCommitCost(folder.file("v3-small.cds"), 64 * MiB, 3);
    ASSERT_EQ(v3.written.size(), v3Small.written.size());
    for (size_t round = 0; round < v3.written.size(); ++round) {
        if (round % 4 != 3) {
            EXPECT_EQ(v3.written[round], v3Small.written[round]) << "round " << round;
        }
    }
    EXPECT_LE(v3.read, *std::max_element(v3.written.begin(), v3.written.end()) + 16 * 1024);
}

TEST(LargeFile, TheZoneAppearsOnlyWithLargeStreamsAndStaysUnwritten)
{
    ScratchFolder folder;
    const std::string path = folder.file("library.cds");
    std::unique_ptr<FileIo> io;
    ASSERT_TRUE(CreatePosixFileIo(path, io).ok());
    auto counts = std::make_shared<FileIoCounts>();
    Error error;
    auto file = CompoundFile::CreateOn(std::make_unique<CountingFileIo>(std::move(io), counts), &error, 4);
    ASSERT_TRUE(file) << error.describe();
    Storage root = file->root();
    auto fileSize = [&] {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
    };
    auto smallCommit = [&](unsigned seed) {
        const FileIoCounts before = *counts;
        auto stream = root.openStream("thu-3", OpenMode::ReadWrite, &error);
        EXPECT_TRUE(stream && stream->write(PatternBytes(100, seed)).ok()) << error.describe();
        EXPECT_TRUE(file->commit().ok());
        return counts->bytesWritten - before.bytesWritten;
    };

    // A small library: a catalogue, small streams, a content stream of 40 KB.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(MustCreateStream(root, "thu-" + std::to_string(i))->write(PatternBytes(300, unsigned(i))).ok());
    ASSERT_TRUE(MustCreateStream(root, "col-1.xml")->write(PatternBytes(40000, 1)).ok());
    for (unsigned round = 0; round < 4; ++round) {
        ASSERT_TRUE(MustCreateStream(root, "categories")->write(PatternBytes(20000, round)).ok());
        ASSERT_TRUE(file->commit().ok());
    }
    EXPECT_LT(fileSize(), 160 * 1024u) << "a small library is no larger than its streams and their copies";
    const uint64_t before = smallCommit(7);

    // Large streams arrive: their data starts past the zone, which stays
    // free and, but for what the small streams take, unwritten.
    ASSERT_TRUE(MustCreateStream(root, "img-1")->write(PatternBytes(size_t(MiB), 2)).ok());
    auto thumbnails = MustCreateStream(root, "thu-big");
    for (unsigned record = 0; record < 40; ++record) // grown a piece at a time
        ASSERT_TRUE(thumbnails->write(PatternBytes(6000, record)).ok());
    thumbnails.reset();
    ASSERT_TRUE(file->commit().ok());
    EXPECT_GE(fileSize(), 512 * 1024 + MiB + 240000);
    EXPECT_LT(fileSize(), 512 * 1024 + MiB + 240000 + 160 * 1024u);
    // (The small streams and the tables take about 120 KiB of its 512 KiB.)
    RecordProperty("allocated_bytes", int(AllocatedBytes(path)));
    EXPECT_LT(AllocatedBytes(path), MiB + 240000 + 384 * 1024u) << "the zone's free sectors were written";

    // The small streams stay in the zone: a small commit costs what it did.
    EXPECT_EQ(smallCommit(8), before);
    file.reset();
    EXPECT_EQ(DumpFile(path).at("thu-big").substr(39 * 6000), PatternBytes(6000, 39));
}

TEST(LargeFile, Version4LibraryPast4GiBEndToEnd)
{
    ScratchFolder folder;
    const std::string path = folder.file("large.cds");
    const uint64_t far = 4 * GiB + 512 * MiB; // a thumbnail stream longer than 4 GiB
    const std::string tail = PatternBytes(70000, 1);
    const std::string picture = PatternBytes(100000, 2);
    const std::string catalogue = PatternBytes(3000, 3);
    {
        Error error;
        auto file = CompoundFile::Create(path, &error);
        ASSERT_TRUE(file) << error.describe();
        EXPECT_EQ(file->version(), 4);
        Storage root = file->root();
        ASSERT_TRUE(MustCreateStream(root, "categories")->write(catalogue).ok());
        auto thumbnails = MustCreateStream(root, "thu-1");
        ASSERT_TRUE(thumbnails->write(PatternBytes(1000, 4)).ok());
        ASSERT_TRUE(thumbnails->seek(int64_t(far), SeekOrigin::Begin).ok());
        ASSERT_TRUE(thumbnails->write(tail).ok());
        // Created after it, this stream's sectors lie past 4.5 GiB in the file.
        ASSERT_TRUE(MustCreateStream(root, "img-1")->write(picture).ok());
        ASSERT_TRUE(file->commit().ok());
    }
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_GT(uint64_t(info.st_size), far);
    EXPECT_LT(AllocatedBytes(path), 64 * MiB) << "the gap was written instead of left sparse";

    const std::string changed = "a small change";
    {
        Error error;
        auto file = CompoundFile::Open(path, OpenMode::ReadWrite, &error);
        ASSERT_TRUE(file) << error.describe();
        EXPECT_EQ(file->version(), 4);
        Storage root = file->root();
        auto thumbnails = root.openStream("thu-1", OpenMode::ReadWrite, &error);
        ASSERT_TRUE(thumbnails) << error.describe();
        EXPECT_EQ(thumbnails->size(), far + tail.size());
        EXPECT_EQ(ReadAt(*thumbnails, 0, 1000), PatternBytes(1000, 4));
        EXPECT_EQ(ReadAt(*thumbnails, 2 * GiB, 64), std::string(64, '\0'));
        EXPECT_EQ(ReadAt(*thumbnails, far, tail.size()), tail);
        auto image = root.openStream("img-1", OpenMode::ReadOnly, &error);
        ASSERT_TRUE(image) << error.describe();
        EXPECT_EQ(ReadAt(*image, 0, picture.size() + 10), picture);
        // A small commit in it.
        ASSERT_TRUE(thumbnails->seek(int64_t(far + 100), SeekOrigin::Begin).ok());
        ASSERT_TRUE(thumbnails->write(changed).ok());
        ASSERT_TRUE(file->commit().ok());
    }
    std::string expectedTail = tail;
    expectedTail.replace(100, changed.size(), changed);
    {
        Error error;
        auto file = CompoundFile::Open(path, OpenMode::ReadOnly, &error);
        ASSERT_TRUE(file) << error.describe();
        auto thumbnails = file->root().openStream("thu-1", OpenMode::ReadOnly, &error);
        ASSERT_TRUE(thumbnails) << error.describe();
        EXPECT_EQ(ReadAt(*thumbnails, far, tail.size()), expectedTail);
        EXPECT_EQ(ReadAt(*file->root().openStream("categories", OpenMode::ReadOnly), 0, 5000), catalogue);
    }
    EXPECT_LT(AllocatedBytes(path), 64 * MiB);

    // The independent reader takes the file (its two DIFAT sectors, the
    // 64-bit sizes); the long stream it only sizes, as it would read it whole.
    if (HaveOlefile()) {
        std::string output;
        ASSERT_EQ(RunCommand("/usr/bin/python3 " + ShellQuote(std::string(ORBICA_SOURCE_DIR) +
                                                              "/tests/platform/storage/olefile_list.py") +
                                 " " + ShellQuote(path) + " 1000000",
                             &output),
                  0)
            << output;
        EXPECT_NE(output.find("stream\tthu-1\t" + std::to_string(far + tail.size()) + "\t-\n"), std::string::npos)
            << output;
        EXPECT_NE(output.find("stream\timg-1\t100000\t"), std::string::npos) << output;
        // The sector over offset 0x7FFFFF00 is allocated and ends every
        // chain that would meet it, so it is in none (the streams read whole).
        std::string mark;
        ASSERT_EQ(RunCommand("/usr/bin/python3 -c 'import olefile, sys; "
                             "print(hex(olefile.OleFileIO(sys.argv[1]).fat[0x7FFFFF00 // 4096 - 1]))' " +
                                 ShellQuote(path),
                             &mark),
                  0);
        EXPECT_EQ(mark, "0xfffffffe\n");
    }
}

TEST(LargeFile, Version3StreamsStayBelow4GiB)
{
    auto bytes = std::make_shared<std::string>();
    auto file = CompoundFile::CreateOn(std::make_unique<MemoryFileIo>(bytes), nullptr, 3);
    ASSERT_TRUE(file);
    auto stream = MustCreateStream(file->root(), "thu-1");
    const Error error = stream->setSize(4 * GiB);
    EXPECT_EQ(error.code, ErrorCode::Unsupported);
    EXPECT_NE(error.message.find("version 3"), std::string::npos) << error.message;
    EXPECT_EQ(stream->size(), 0u);
    EXPECT_TRUE(file->commit().ok());
}
