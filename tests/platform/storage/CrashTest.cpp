// A commit interrupted at every write: each time the file must open and hold
// exactly the last committed state (the header is written last, so only a
// commit that wrote it shows the new state), and a refused write (a full
// disk) must leave the open file able to commit once there is room.
#include "platform/storage/CompoundFile.h"
#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/StorageStream.h"
#include "tests/platform/storage/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace orbica;
using namespace orbica::storage;
using namespace orbica::storage::test;

namespace {

Error Put(Storage storage, const std::string& name, const std::string& bytes)
{
    Error error;
    auto stream = storage.createStream(name, &error);
    return stream ? stream->write(bytes) : error;
}

void BuildBase(CompoundFile& file)
{
    Storage root = file.root();
    ASSERT_TRUE(Put(root, "categories", PatternBytes(3000, 1)).ok());
    ASSERT_TRUE(Put(root, "col-1.xml", PatternBytes(20000, 2)).ok());
    ASSERT_TRUE(Put(root, "thu-1", PatternBytes(5000, 3)).ok());
    ASSERT_TRUE(Put(root, "img-1", PatternBytes(100, 4)).ok());
    Storage sub = root.createStorage("sub");
    ASSERT_TRUE(Put(sub, "inner", PatternBytes(8000, 5)).ok());
    ASSERT_TRUE(file.commit().ok());
}

// The changes of one save; stops at the first failure.
Error ApplyChanges(CompoundFile& file)
{
    Storage root = file.root();
    if (Error error = Put(root, "categories", PatternBytes(3500, 11)))
        return error;
    Error error;
    auto col = root.openStream("col-1.xml", OpenMode::ReadWrite, &error);
    if (!col)
        return error;
    if ((error = col->seek(9000, SeekOrigin::Begin)) || (error = col->write(PatternBytes(100, 12))))
        return error;
    auto thu = root.openStream("thu-1", OpenMode::ReadWrite, &error);
    if (!thu)
        return error;
    if ((error = thu->seek(0, SeekOrigin::End)) || (error = thu->write(PatternBytes(6000, 13))))
        return error;
    if ((error = root.destroyElement("img-1")) || (error = root.renameElement("col-1.xml", "col-2.xml")))
        return error;
    if ((error = Put(root, "arc-1", PatternBytes(200000, 14))))
        return error;
    Storage sub = root.openStorage("sub", &error);
    if (!sub.isValid())
        return error;
    auto inner = sub.openStream("inner", OpenMode::ReadWrite, &error);
    if (!inner)
        return error;
    if ((error = inner->setSize(100)))
        return error;
    return file.commit();
}

// A disk that loses power: what was synced stays; of the writes since the
// last sync any part may have reached the platter, in any order, each torn
// at some sector. After the crash point every operation fails.
class PowerCutIo : public FileIo {
public:
    explicit PowerCutIo(std::string bytes) : m_synced(bytes), m_current(std::move(bytes)) {}

    void cutAfter(int64_t operations) { m_operationsLeft = operations; }
    int64_t operations() const { return m_operations; }

    Error readAt(uint64_t offset, void* buffer, size_t count, size_t* bytesRead) override
    {
        size_t done = offset < m_current.size() ? std::min<size_t>(count, m_current.size() - offset) : 0;
        std::memcpy(buffer, m_current.data() + offset, done);
        *bytesRead = done;
        return {};
    }
    Error writeAt(uint64_t offset, const void* data, size_t count) override
    {
        if (!step())
            return Error(ErrorCode::IoError, "power cut");
        std::string bytes(static_cast<const char*>(data), count);
        apply(m_current, offset, bytes);
        m_unsynced.push_back({offset, std::move(bytes)});
        return {};
    }
    Error sync() override
    {
        if (!step())
            return Error(ErrorCode::IoError, "power cut");
        m_synced = m_current;
        m_unsynced.clear();
        return {};
    }
    Error resize(uint64_t size) override
    {
        if (!step())
            return Error(ErrorCode::IoError, "power cut");
        m_current.resize(size_t(size), '\0');
        m_unsynced.push_back({size, std::string(), true});
        return {};
    }
    uint64_t size() const override { return m_current.size(); }
    bool writable() const override { return true; }

    // One possible content of the disk after the cut.
    std::string afterCut(std::mt19937& random) const
    {
        std::string disk = m_synced;
        std::vector<size_t> order(m_unsynced.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (size_t i : order) {
            const Pending& write = m_unsynced[i];
            if (random() % 2)
                continue; // never reached the disk
            if (write.isResize) {
                disk.resize(size_t(write.offset), '\0');
                continue;
            }
            const size_t sectors = (write.bytes.size() + 511) / 512;
            const size_t kept = std::min(write.bytes.size(), size_t(random() % (sectors + 1)) * 512);
            apply(disk, write.offset, write.bytes.substr(0, kept == 0 ? write.bytes.size() : kept));
        }
        return disk;
    }

private:
    struct Pending {
        uint64_t offset;
        std::string bytes;
        bool isResize = false;
    };
    static void apply(std::string& target, uint64_t offset, const std::string& bytes)
    {
        if (target.size() < offset + bytes.size())
            target.resize(size_t(offset + bytes.size()), '\0');
        target.replace(size_t(offset), bytes.size(), bytes);
    }
    bool step()
    {
        if (m_operationsLeft == 0)
            return false;
        if (m_operationsLeft > 0)
            --m_operationsLeft;
        ++m_operations;
        return true;
    }

    std::string m_synced;            // on the platter for certain
    std::string m_current;           // what the program sees
    std::vector<Pending> m_unsynced; // writes since the last sync
    int64_t m_operationsLeft = -1;   // operations before the cut, -1 none
    int64_t m_operations = 0;        // operations done
};

} // namespace

// Both versions of the format: 512-byte and 4096-byte sectors.
class Crash : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Versions, Crash, ::testing::Values(3, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return "v" + std::to_string(info.param); });

TEST_P(Crash, CommitInterruptedAtEveryWriteLeavesTheOldOrNewState)
{
    auto base = std::make_shared<std::string>();
    {
        auto file = CompoundFile::CreateOn(std::make_unique<MemoryFileIo>(base), nullptr, GetParam());
        ASSERT_TRUE(file);
        ASSERT_NO_FATAL_FAILURE(BuildBase(*file));
    }
    const Tree before = DumpTree(OpenBytes(*base)->root());
    {
        // A commit with nothing to write leaves the file alone.
        auto copy = std::make_shared<std::string>(*base);
        auto io = std::make_unique<MemoryFileIo>(copy);
        MemoryFileIo* counter = io.get();
        auto file = CompoundFile::OpenOn(std::move(io), OpenMode::ReadWrite);
        ASSERT_TRUE(file && file->commit().ok());
        EXPECT_EQ(counter->writesDone(), 0);
    }

    // A run without failure gives the new state and the number of writes.
    auto full = std::make_shared<std::string>(*base);
    int64_t totalWrites = 0;
    {
        auto io = std::make_unique<MemoryFileIo>(full);
        MemoryFileIo* counter = io.get();
        auto file = CompoundFile::OpenOn(std::move(io), OpenMode::ReadWrite);
        ASSERT_TRUE(file);
        ASSERT_TRUE(ApplyChanges(*file).ok());
        totalWrites = counter->writesDone();
    }
    const Tree after = DumpTree(OpenBytes(*full)->root());
    ASSERT_NE(before, after);
    ASSERT_GT(totalWrites, 3);
    RecordProperty("writes", int(totalWrites));

    int retried = 0;
    for (int64_t attempt = 0; attempt <= 2 * totalWrites + 1; ++attempt) {
        const int64_t n = attempt / 2;
        const bool torn = attempt % 2 == 1; // the failing write leaves half its sectors
        SCOPED_TRACE("failure after write " + std::to_string(n) + " of " + std::to_string(totalWrites) +
                     (torn ? ", torn" : ""));
        auto bytes = std::make_shared<std::string>(*base);
        auto io = std::make_unique<MemoryFileIo>(bytes);
        MemoryFileIo* disk = io.get();
        io->failAfterWrites(n, torn);
        auto file = CompoundFile::OpenOn(std::move(io), OpenMode::ReadWrite);
        ASSERT_TRUE(file);
        const Error error = ApplyChanges(*file);
        ASSERT_FALSE(error.ok()) << "write " << n << " of " << totalWrites << " was meant to fail";

        // What a crash at this moment would leave.
        Error openError;
        auto reopened = OpenBytes(*bytes, OpenMode::ReadOnly, &openError);
        ASSERT_TRUE(reopened) << openError.describe();
        if (n < totalWrites)
            EXPECT_EQ(DumpTree(reopened->root()), before);
        else
            EXPECT_EQ(DumpTree(reopened->root()), after) << "header written, only the last sync failed";

        // A failed sync may have lost data: the object refuses to go on.
        if (error.message.find("sync") != std::string::npos) {
            disk->failAfterWrites(-1);
            EXPECT_EQ(file->commit().code, ErrorCode::IoError);
            EXPECT_FALSE(file->root().createStream("more"));
            continue;
        }
        // A refused write (a full disk) loses nothing: the open file still
        // reads as changed, and once there is room the same commit succeeds.
        EXPECT_EQ(DumpTree(file->root()), after);
        EXPECT_FALSE(file->commit().ok()) << "the disk is still full";
        disk->failAfterWrites(-1);
        const Error retry = file->commit();
        ASSERT_TRUE(retry.ok()) << retry.describe();
        file.reset();
        auto retriedFile = OpenBytes(*bytes, OpenMode::ReadOnly, &openError);
        ASSERT_TRUE(retriedFile) << openError.describe();
        EXPECT_EQ(DumpTree(retriedFile->root()), after);
        if (retried++ % 16 == 0 && HaveOlefile()) { // an independent reader agrees, now and then
            std::string output;
            EXPECT_EQ(ListWithOlefile(*bytes, &output), 0);
            EXPECT_EQ(size_t(std::count(output.begin(), output.end(), '\n')), after.size());
        }
    }
    EXPECT_GT(retried, totalWrites); // nearly every failure is a refused write
}

TEST_P(Crash, PowerCutAtAnyMomentLeavesTheOldOrNewState)
{
    auto base = std::make_shared<std::string>();
    {
        auto file = CompoundFile::CreateOn(std::make_unique<MemoryFileIo>(base), nullptr, GetParam());
        ASSERT_TRUE(file);
        ASSERT_NO_FATAL_FAILURE(BuildBase(*file));
    }
    const Tree before = DumpTree(OpenBytes(*base)->root());
    int64_t total = 0;
    Tree after;
    {
        auto io = std::make_unique<PowerCutIo>(*base);
        PowerCutIo* disk = io.get();
        auto file = CompoundFile::OpenOn(std::move(io), OpenMode::ReadWrite);
        ASSERT_TRUE(file && ApplyChanges(*file).ok());
        total = disk->operations();
        after = DumpTree(file->root());
    }
    std::mt19937 random(7);
    int newStates = 0;
    for (int64_t cut = 0; cut <= total; ++cut) {
        auto io = std::make_unique<PowerCutIo>(*base);
        PowerCutIo* disk = io.get();
        io->cutAfter(cut);
        auto file = CompoundFile::OpenOn(std::move(io), OpenMode::ReadWrite);
        ASSERT_TRUE(file);
        (void)ApplyChanges(*file); // the cut makes them fail; what reached the disk is checked
        for (int image = 0; image < 8; ++image) {
            const std::string bytes = disk->afterCut(random);
            Error error;
            auto reopened = OpenBytes(bytes, OpenMode::ReadOnly, &error);
            ASSERT_TRUE(reopened) << "cut after " << cut << " of " << total << ": " << error.describe();
            const Tree state = DumpTree(reopened->root());
            ASSERT_TRUE(state == before || state == after) << "cut after " << cut << " of " << total;
            newStates += state == after;
        }
    }
    EXPECT_GT(newStates, 0);
}
