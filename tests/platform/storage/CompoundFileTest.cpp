// Behaviour of compound files through the public classes: streams and their
// sizes across the mini-stream boundary, element operations and names,
// transactions, read-only files, locks, sub-storages, copies and threads.
#include "platform/storage/CompoundFile.h"
#include "platform/storage/CountingFileIo.h"
#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/StorageStream.h"
#include "tests/platform/storage/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

using namespace orbica;
using namespace orbica::storage;
using namespace orbica::storage::test;

namespace {

std::unique_ptr<CompoundFile> MustCreate(const std::string& path)
{
    Error error;
    auto file = CompoundFile::Create(path, &error);
    EXPECT_TRUE(file) << error.describe();
    return file;
}

std::unique_ptr<CompoundFile> MustOpen(const std::string& path, OpenMode mode)
{
    Error error;
    auto file = CompoundFile::Open(path, mode, &error);
    EXPECT_TRUE(file) << error.describe();
    return file;
}

void PutStream(Storage storage, const std::string& name, const std::string& bytes)
{
    Error error;
    auto stream = storage.createStream(name, &error);
    ASSERT_TRUE(stream) << error.describe();
    ASSERT_TRUE(stream->write(bytes).ok());
}

std::string GetStream(const Storage& storage, const std::string& name)
{
    Error error;
    auto stream = storage.openStream(name, OpenMode::ReadOnly, &error);
    EXPECT_TRUE(stream) << name << ": " << error.describe();
    std::string bytes;
    if (stream) {
        EXPECT_TRUE(stream->readToEnd(bytes, 1 << 30).ok());
    }
    return bytes;
}

} // namespace

TEST(CompoundFile, StreamsOfEverySizeClassSurviveCommitAndReopen)
{
    // Both sides of the mini-stream cutoff, sector and mini-sector edges,
    // and one stream large enough for several FAT sectors; in new files
    // (version 4) and in version 3 files.
    const size_t sizes[] = {0, 1, 63, 64, 65, 511, 512, 4095, 4096, 4097, 70000, 300000, 5000000};
    for (const int version : {0, 3, 4}) {
        SCOPED_TRACE("version " + std::to_string(version));
        ScratchFolder folder;
        const std::string path = folder.file("sizes.cds");
        {
            Error error;
            auto file = version == 0 ? CompoundFile::Create(path, &error) : CompoundFile::Create(path, &error, version);
            ASSERT_TRUE(file) << error.describe();
            Storage root = file->root();
            for (size_t i = 0; i < std::size(sizes); ++i)
                PutStream(root, "s" + std::to_string(i), PatternBytes(sizes[i], unsigned(i)));
            ASSERT_TRUE(file->commit().ok());
        }
        auto file = MustOpen(path, OpenMode::ReadOnly);
        const int expected = version == 0 ? 4 : version;
        EXPECT_EQ(file->version(), expected);
        Tree tree = DumpTree(file->root());
        ASSERT_EQ(tree.size(), std::size(sizes));
        for (size_t i = 0; i < std::size(sizes); ++i)
            EXPECT_EQ(tree["s" + std::to_string(i)], PatternBytes(sizes[i], unsigned(i))) << "size " << sizes[i];
        EXPECT_EQ(ReadWholeFile(path).size() % (expected == 4 ? 4096 : 512), 0u);
    }
}

TEST(CompoundFile, WritesOverEarlierBytesAndPastTheEnd)
{
    ScratchFolder folder;
    auto file = MustCreate(folder.file("w.cds"));
    Storage root = file->root();
    auto stream = root.createStream("data");
    ASSERT_TRUE(stream);
    std::string model = PatternBytes(5000, 1);
    ASSERT_TRUE(stream->write(model).ok());
    ASSERT_TRUE(file->commit().ok());

    // Over committed bytes, straddling sector edges.
    ASSERT_TRUE(stream->seek(500, SeekOrigin::Begin).ok());
    ASSERT_TRUE(stream->write("0123456789").ok());
    model.replace(500, 10, "0123456789");
    // Past the end: the gap reads as zeros.
    ASSERT_TRUE(stream->seek(6000, SeekOrigin::Begin).ok());
    ASSERT_TRUE(stream->write("tail").ok());
    model.resize(6000, '\0');
    model += "tail";
    EXPECT_EQ(stream->size(), model.size());
    EXPECT_EQ(GetStream(root, "data"), model);

    // Shrinking below the cutoff moves the bytes into the mini stream and
    // growing again brings zeros, not the old bytes.
    ASSERT_TRUE(stream->setSize(100).ok());
    ASSERT_TRUE(stream->setSize(5000).ok());
    model.resize(100);
    model.resize(5000, '\0');
    EXPECT_EQ(GetStream(root, "data"), model);
    ASSERT_TRUE(file->commit().ok());
    file.reset();
    auto again = MustOpen(folder.file("w.cds"), OpenMode::ReadOnly);
    EXPECT_EQ(GetStream(again->root(), "data"), model);
}

TEST(CompoundFile, SeveralHandlesShareBytesAndSeeRemoval)
{
    auto bytes = std::make_shared<std::string>();
    auto file = CompoundFile::CreateOn(std::make_unique<MemoryFileIo>(bytes));
    ASSERT_TRUE(file);
    Storage root = file->root();
    auto writer = root.createStream("shared");
    auto reader = root.openStream("shared", OpenMode::ReadOnly);
    ASSERT_TRUE(writer && reader);
    ASSERT_TRUE(writer->write("abcdef").ok());
    char buffer[8] = {};
    size_t done = 0;
    ASSERT_TRUE(reader->read(buffer, sizeof(buffer), &done).ok());
    EXPECT_EQ(std::string(buffer, done), "abcdef");
    EXPECT_EQ(reader->write("x", 1).code, ErrorCode::AccessDenied);

    ASSERT_TRUE(root.destroyElement("shared").ok());
    EXPECT_EQ(reader->read(buffer, 1, &done).code, ErrorCode::NotFound);
    // A new stream of the same name is not the old one.
    auto fresh = root.createStream("shared");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(writer->write("z", 1).code, ErrorCode::NotFound);
    EXPECT_EQ(fresh->size(), 0u);
}

TEST(CompoundFile, NamesCompareWithoutCaseAndBadNamesAreRefused)
{
    auto file = CompoundFile::CreateOn(std::make_unique<MemoryFileIo>(std::make_shared<std::string>()));
    ASSERT_TRUE(file);
    Storage root = file->root();
    PutStream(root, "categories", "x");
    PutStream(root, "Ärger", "y");
    EXPECT_TRUE(root.hasElement("CATEGORIES"));
    EXPECT_TRUE(root.hasElement("äRGER"));
    EXPECT_EQ(GetStream(root, "Categories"), "x");
    ElementInfo info;
    ASSERT_TRUE(root.stat("CATEGORIES", info).ok());
    EXPECT_EQ(info.name, "categories"); // the stored spelling

    // Replacing by a differently cased name keeps one element.
    PutStream(root, "CATEGORIES", "z");
    std::vector<ElementInfo> elements;
    ASSERT_TRUE(root.list(elements).ok());
    EXPECT_EQ(elements.size(), 2u);

    struct Case {
        const char* name;
        ErrorCode code;
    } cases[] = {
        {"", ErrorCode::InvalidArgument},
        {"a/b", ErrorCode::InvalidArgument},
        {"a\\b", ErrorCode::InvalidArgument},
        {"a:b", ErrorCode::InvalidArgument},
        {"a!b", ErrorCode::InvalidArgument},
        {"\xff\xfe", ErrorCode::InvalidArgument},
        {"0123456789012345678901234567890", ErrorCode::Ok},   // 31 units
        {"01234567890123456789012345678901", ErrorCode::InvalidArgument}, // 32
        {"col1-22-333-4444-55555-6666.xml", ErrorCode::Ok},
    };
    for (const Case& c : cases) {
        Error error;
        auto stream = root.createStream(c.name, &error);
        EXPECT_EQ(error.code, c.code) << "name \"" << c.name << "\": " << error.describe();
        EXPECT_EQ(bool(stream), c.code == ErrorCode::Ok);
    }
}

TEST(CompoundFile, RenameAndDestroy)
{
    ScratchFolder folder;
    const std::string path = folder.file("r.cds");
    {
        auto file = MustCreate(path);
        Storage root = file->root();
        for (int i = 0; i < 40; ++i) // several directory sectors
            PutStream(root, "img-" + std::to_string(i), PatternBytes(size_t(i) * 200, unsigned(i)));
        ASSERT_TRUE(file->commit().ok());
        EXPECT_EQ(root.renameElement("img-1", "img-2").code, ErrorCode::AlreadyExists);
        EXPECT_EQ(root.renameElement("missing", "x").code, ErrorCode::NotFound);
        EXPECT_TRUE(root.renameElement("img-3", "IMG-3").ok()); // same element, new spelling
        EXPECT_TRUE(root.renameElement("img-4", "moved").ok());
        EXPECT_TRUE(root.destroyElement("img-5").ok());
        EXPECT_EQ(root.destroyElement("img-5").code, ErrorCode::NotFound);
        ASSERT_TRUE(file->commit().ok());
    }
    Tree tree = DumpFile(path);
    EXPECT_EQ(tree.size(), 39u);
    EXPECT_EQ(tree.count("img-5"), 0u);
    EXPECT_EQ(tree.count("img-4"), 0u);
    EXPECT_EQ(tree["moved"], PatternBytes(800, 4));
    EXPECT_EQ(tree["IMG-3"], PatternBytes(600, 3));
}

TEST(CompoundFile, ChangesWithoutCommitAreDropped)
{
    ScratchFolder folder;
    const std::string path = folder.file("t.cds");
    {
        auto file = MustCreate(path);
        PutStream(file->root(), "kept", "old");
        ASSERT_TRUE(file->commit().ok());
    }
    {
        auto file = MustOpen(path, OpenMode::ReadWrite);
        Storage root = file->root();
        PutStream(root, "kept", "new");
        PutStream(root, "extra", PatternBytes(9000, 2));
        Storage sub = root.createStorage("sub");
        EXPECT_TRUE(sub.isValid());
    } // closed without commit
    Tree tree = DumpFile(path);
    EXPECT_EQ(tree, (Tree{{"kept", "old"}}));
}

TEST(CompoundFile, ReadOnlyFilesRefuseChangesAndLocksExclude)
{
    ScratchFolder folder;
    const std::string path = folder.file("lock.cds");
    {
        auto file = MustCreate(path);
        PutStream(file->root(), "a", "1");
        ASSERT_TRUE(file->commit().ok());

        // While it is open for writing, nobody else opens it, nor replaces it.
        Error error;
        EXPECT_FALSE(CompoundFile::Open(path, OpenMode::ReadWrite, &error));
        EXPECT_EQ(error.code, ErrorCode::AccessDenied);
        EXPECT_FALSE(CompoundFile::Open(path, OpenMode::ReadOnly, &error));
        EXPECT_EQ(error.code, ErrorCode::AccessDenied);
        EXPECT_FALSE(CompoundFile::Create(path, &error));
        EXPECT_EQ(error.code, ErrorCode::AccessDenied);
    }
    auto reader = MustOpen(path, OpenMode::ReadOnly);
    auto second = MustOpen(path, OpenMode::ReadOnly); // readers share
    ASSERT_TRUE(reader && second);
    Storage root = reader->root();
    Error error;
    EXPECT_FALSE(root.createStream("b", &error));
    EXPECT_EQ(error.code, ErrorCode::AccessDenied);
    EXPECT_EQ(root.destroyElement("a").code, ErrorCode::AccessDenied);
    EXPECT_EQ(root.renameElement("a", "c").code, ErrorCode::AccessDenied);
    EXPECT_FALSE(root.openStream("a", OpenMode::ReadWrite, &error));
    EXPECT_EQ(error.code, ErrorCode::AccessDenied);
    EXPECT_EQ(reader->commit().code, ErrorCode::AccessDenied);
    EXPECT_EQ(GetStream(root, "a"), "1");

    // Closing ends every handle.
    auto stream = root.openStream("a", OpenMode::ReadOnly);
    reader->close();
    char byte;
    EXPECT_EQ(stream->read(&byte, 1, nullptr).code, ErrorCode::InvalidArgument);
    EXPECT_FALSE(root.hasElement("a"));
}

TEST(CompoundFile, CreateReplacesAnExistingFile)
{
    ScratchFolder folder;
    const std::string path = folder.file("again.cds");
    WriteWholeFile(path, "not a compound file");
    {
        auto file = MustCreate(path);
        PutStream(file->root(), "x", "1");
        ASSERT_TRUE(file->commit().ok());
    }
    EXPECT_EQ(DumpFile(path), (Tree{{"x", "1"}}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1); // no temporary left
}

TEST(CompoundFile, SubStoragesNestAndCopyBetweenFiles)
{
    ScratchFolder folder;
    auto source = MustCreate(folder.file("source.cds"));
    Storage root = source->root();
    Storage sub = root.createStorage("ObjectPool");
    ASSERT_TRUE(sub.isValid());
    Storage inner = sub.createStorage("_1234");
    PutStream(sub, "\x05SummaryInformation", PatternBytes(300, 7));
    PutStream(inner, "Contents", PatternBytes(20000, 8));
    PutStream(root, "thu1-2", PatternBytes(6000, 9));
    ASSERT_TRUE(source->commit().ok());

    Error error;
    EXPECT_FALSE(root.openStream("ObjectPool", OpenMode::ReadOnly, &error));
    EXPECT_EQ(error.code, ErrorCode::InvalidArgument);
    EXPECT_EQ(root.copyElementTo("ObjectPool", inner).code, ErrorCode::InvalidArgument); // into itself
    EXPECT_EQ(root.copyElementTo("thu1-2", root).code, ErrorCode::InvalidArgument);      // onto itself
    ASSERT_TRUE(root.copyElementTo("thu1-2", root, "thu7-2").ok());                      // same file, new name

    auto target = MustCreate(folder.file("target.cds"));
    Storage targetRoot = target->root();
    PutStream(targetRoot, "ObjectPool", "replaced by the copy");
    ASSERT_TRUE(root.copyElementTo("ObjectPool", targetRoot).ok());
    ASSERT_TRUE(root.copyElementTo("thu1-2", targetRoot, "thu3").ok());
    ASSERT_TRUE(target->commit().ok());
    target.reset();

    Tree copied = DumpFile(folder.file("target.cds"));
    Tree original = DumpTree(root);
    EXPECT_EQ(copied["ObjectPool/_1234/Contents"], original["ObjectPool/_1234/Contents"]);
    EXPECT_EQ(copied["ObjectPool/\x05SummaryInformation"], PatternBytes(300, 7));
    EXPECT_EQ(copied["thu3"], PatternBytes(6000, 9));
    EXPECT_EQ(original["thu7-2"], PatternBytes(6000, 9));
    EXPECT_EQ(copied.size(), 5u);

    // Destroying a storage takes everything in it, handles included.
    ASSERT_TRUE(root.destroyElement("ObjectPool").ok());
    EXPECT_FALSE(inner.hasElement("Contents"));
    ASSERT_TRUE(source->commit().ok());
    EXPECT_EQ(DumpTree(root).size(), 2u);
}

TEST(CompoundFile, ThreadsReadWhileAnotherWrites)
{
    ScratchFolder folder;
    auto file = MustCreate(folder.file("threads.cds"));
    Storage root = file->root();
    constexpr int STREAMS = 8;
    for (int i = 0; i < STREAMS; ++i)
        PutStream(root, "col-" + std::to_string(i) + ".xml", PatternBytes(size_t(1000 + i * 3000), unsigned(i)));
    ASSERT_TRUE(file->commit().ok());

    std::atomic<int> mismatches{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                const int i = (round + t) % STREAMS;
                if (GetStream(root, "col-" + std::to_string(i) + ".xml") !=
                    PatternBytes(size_t(1000 + i * 3000), unsigned(i)))
                    ++mismatches;
            }
        });
    }
    std::thread writer([&] {
        for (int round = 0; !stop && round < 100; ++round) {
            auto stream = root.createStream("arc-" + std::to_string(round % 5));
            if (!stream || stream->write(PatternBytes(size_t(round) * 97, unsigned(round))))
                ++mismatches;
            if (round % 10 == 0 && file->commit())
                ++mismatches;
        }
    });
    for (auto& reader : readers)
        reader.join();
    stop = true;
    writer.join();
    EXPECT_EQ(mismatches.load(), 0);
    ASSERT_TRUE(file->commit().ok());
}

TEST(CompoundFile, FreedSectorsAreReusedAfterCommit)
{
    // Rewriting the same data over and over must not grow the file: what a
    // commit frees is used again by the commits after it.
    struct Case {
        const char* how;
        size_t size;
        bool replace; // replace the stream, else overwrite its bytes in place
    } cases[] = {{"replaced large stream", 100000, true},
                 {"overwritten large stream", 100000, false},
                 {"replaced small stream", 3000, true},
                 {"overwritten small stream", 3000, false}};
    for (const int version : {3, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("version " + std::to_string(version));
            auto bytes = std::make_shared<std::string>();
            auto file = CompoundFile::CreateOn(std::make_unique<MemoryFileIo>(bytes), nullptr, version);
            ASSERT_TRUE(file);
            Storage root = file->root();
            PutStream(root, "categories", PatternBytes(c.size, 0));
            ASSERT_TRUE(file->commit().ok());
            for (unsigned round = 1; round <= 50; ++round) {
                if (c.replace) {
                    PutStream(root, "categories", PatternBytes(c.size, round));
                } else {
                    auto stream = root.openStream("categories", OpenMode::ReadWrite);
                    ASSERT_TRUE(stream && stream->write(PatternBytes(c.size, round)).ok());
                }
                ASSERT_TRUE(file->commit().ok());
            }
            EXPECT_EQ(GetStream(root, "categories"), PatternBytes(c.size, 50)) << c.how;
            // Tables and directory: a few sectors of the version's size; a
            // large stream starts past the zone of 128 sectors that it
            // leaves to the small ones.
            const size_t sector = version == 4 ? 4096 : 512;
            const size_t zone = c.size >= 4096 ? 128 * sector : 0;
            EXPECT_LE(bytes->size(), 2 * c.size + zone + (version == 4 ? 8 * 4096 : 16384)) << c.how;
        }
    }
}

// A new version 4 file in memory whose writes are counted.
std::unique_ptr<CompoundFile> CreateCounted(const std::shared_ptr<std::string>& bytes,
                                            const std::shared_ptr<FileIoCounts>& counts)
{
    return CompoundFile::CreateOn(std::make_unique<CountingFileIo>(std::make_unique<MemoryFileIo>(bytes), counts),
                                  nullptr, 4);
}

TEST(CompoundFile, ReplacingAStreamRewritesItsDirectorySectorOnly)
{
    // A library's catalogue is replaced under its own name at every save;
    // with a thousand other streams (32 directory sectors) only the sector
    // of its entry changes, and the tree stays what independent readers
    // take. Adding a stream rebalances the tree and may move more.
    auto bytes = std::make_shared<std::string>();
    auto counts = std::make_shared<FileIoCounts>();
    auto file = CreateCounted(bytes, counts);
    ASSERT_TRUE(file);
    Storage root = file->root();
    for (int i = 0; i < 1000; ++i)
        PutStream(root, "col-" + std::to_string(i) + ".xml", PatternBytes(100, unsigned(i)));
    PutStream(root, "categories", PatternBytes(20000, 1));
    ASSERT_TRUE(file->commit().ok());
    for (unsigned round = 2; round < 5; ++round) {
        const uint64_t before = counts->bytesWritten;
        PutStream(root, "categories", PatternBytes(20000, round));
        ASSERT_TRUE(file->commit().ok());
        // The catalogue's 5 sectors, its directory sector, a FAT sector, the header.
        EXPECT_LE(counts->bytesWritten - before, 7 * 4096u + 512) << "round " << round;
    }
    file.reset();
    Tree expected;
    for (int i = 0; i < 1000; ++i)
        expected["col-" + std::to_string(i) + ".xml"] = PatternBytes(100, unsigned(i));
    expected["categories"] = PatternBytes(20000, 4);
    EXPECT_EQ(DumpTree(OpenBytes(*bytes)->root()), expected);
    if (HaveOlefile()) {
        std::string output;
        EXPECT_EQ(ListWithOlefile(*bytes, &output), 0);
        EXPECT_EQ(size_t(std::count(output.begin(), output.end(), '\n')), expected.size());
    }
}

TEST(CompoundFile, StreamsEndingMidSectorShareOneWriteAndStillGrowIntact)
{
    // Copying many streams one after another (an import) gathers them into
    // one write although each ends part way into its last sector; the
    // zeros past each end never show, not even when a stream grows again.
    auto bytes = std::make_shared<std::string>();
    auto counts = std::make_shared<FileIoCounts>();
    auto file = CreateCounted(bytes, counts);
    ASSERT_TRUE(file);
    Storage root = file->root();
    ASSERT_TRUE(file->commit().ok());
    Tree expected;
    const uint64_t before = counts->writes;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "col-" + std::to_string(i) + ".xml";
        expected[name] = PatternBytes(5000 + 37 * size_t(i), unsigned(i));
        PutStream(root, name, expected[name]);
    }
    EXPECT_LE(counts->writes - before, 2u);
    std::unique_ptr<StorageStream> grown = root.openStream("col-3.xml", OpenMode::ReadWrite);
    ASSERT_TRUE(grown);
    ASSERT_TRUE(grown->seek(0, SeekOrigin::End).ok());
    const std::string more = PatternBytes(3000, 99);
    ASSERT_TRUE(grown->write(more.data(), more.size()).ok());
    expected["col-3.xml"] += more;
    EXPECT_EQ(DumpTree(root), expected);
    ASSERT_TRUE(file->commit().ok());
    file.reset();
    EXPECT_EQ(DumpTree(OpenBytes(*bytes)->root()), expected);
}
