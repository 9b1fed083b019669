// A commit interrupted at every write: each time the file must open and hold
// exactly the last committed state (the header is written last, so only a
// commit that wrote it shows the new state).
#include "platform/storage/CompoundFile.h"
#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/StorageStream.h"
#include "tests/platform/storage/TestFiles.h"

#include <gtest/gtest.h>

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

} // namespace

TEST(Crash, CommitInterruptedAtEveryWriteLeavesTheOldOrNewState)
{
    auto base = std::make_shared<std::string>();
    {
        auto file = CompoundFile::CreateOn(std::make_unique<MemoryFileIo>(base));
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

    for (int64_t attempt = 0; attempt <= 2 * totalWrites + 1; ++attempt) {
        const int64_t n = attempt / 2;
        const bool torn = attempt % 2 == 1; // the failing write leaves half its sectors
        auto bytes = std::make_shared<std::string>(*base);
        auto io = std::make_unique<MemoryFileIo>(bytes);
        io->failAfterWrites(n, torn);
        {
            auto file = CompoundFile::OpenOn(std::move(io), OpenMode::ReadWrite);
            ASSERT_TRUE(file);
            const Error error = ApplyChanges(*file);
            ASSERT_FALSE(error.ok()) << "write " << n << " of " << totalWrites << " was meant to fail";
            // A failed write leaves the object refusing changes.
            if (error.code == ErrorCode::IoError) {
                EXPECT_FALSE(file->root().createStream("more"));
            }
        }
        Error openError;
        auto reopened = OpenBytes(*bytes, OpenMode::ReadOnly, &openError);
        ASSERT_TRUE(reopened) << "after failing write " << n << ": " << openError.describe();
        const Tree state = DumpTree(reopened->root());
        if (n < totalWrites)
            EXPECT_EQ(state, before) << "failure at write " << n << " of " << totalWrites << (torn ? ", torn" : "");
        else
            EXPECT_EQ(state, after) << "header written, only the last sync failed";
    }
}
