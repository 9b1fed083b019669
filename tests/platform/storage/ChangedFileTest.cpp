// Another program replaces or changes a compound file we hold open: nothing
// is committed into it, the other program's file is left exactly as it is,
// and what we had can still be saved to a new file where that is possible.
#include "platform/storage/CompoundFile.h"
#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/StorageStream.h"
#include "tests/platform/storage/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace orbica;
using namespace orbica::storage;
using namespace orbica::storage::test;

namespace {

void Put(CompoundFile& file, const std::string& name, const std::string& bytes)
{
    Error error;
    auto stream = file.root().createStream(name, &error);
    ASSERT_TRUE(stream) << error.describe();
    ASSERT_TRUE(stream->write(bytes).ok());
}

// A committed file at path with a few streams of its own.
void MakeFile(const std::string& path, unsigned seed)
{
    Error error;
    auto file = CompoundFile::Create(path, &error);
    ASSERT_TRUE(file) << error.describe();
    ASSERT_NO_FATAL_FAILURE(Put(*file, "categories", PatternBytes(3000, seed)));
    ASSERT_NO_FATAL_FAILURE(Put(*file, "col-1.xml", PatternBytes(9000, seed + 1)));
    ASSERT_TRUE(file->commit().ok());
}

// Copies every element of from into a new file at path (the way the open
// library is saved under a new name).
Error SaveCopy(const CompoundFile& from, const std::string& path)
{
    Error error;
    auto copy = CompoundFile::CreateBeside(path, &error);
    if (!copy)
        return error;
    std::vector<ElementInfo> elements;
    if ((error = from.root().list(elements)))
        return error;
    Storage target = copy->root();
    for (const ElementInfo& element : elements) {
        if ((error = from.root().copyElementTo(element.name, target)))
            return error;
    }
    if ((error = copy->commit()))
        return error;
    return copy->publish();
}

TEST(ChangedFile, ReplacedMovedOverOrDeletedFileIsNeverCommittedInto)
{
    enum class Change { CopiedOver, MovedOver, Deleted };
    const struct {
        const char* name;
        Change change;
    } cases[] = {{"cp other over it", Change::CopiedOver},
                 {"mv other over it", Change::MovedOver},
                 {"rm it", Change::Deleted}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string path = folder.file("open.cds");
        const std::string other = folder.file("other.cds");
        ASSERT_NO_FATAL_FAILURE(MakeFile(path, 1));
        ASSERT_NO_FATAL_FAILURE(MakeFile(other, 50));
        const std::string otherBytes = ReadWholeFile(other);

        Error error;
        auto file = CompoundFile::Open(path, OpenMode::ReadWrite, &error);
        ASSERT_TRUE(file) << error.describe();
        ASSERT_NO_FATAL_FAILURE(Put(*file, "col-2.xml", PatternBytes(7000, 3)));
        ASSERT_TRUE(file->commit().ok()); // our own commits never look like a change
        ASSERT_NO_FATAL_FAILURE(Put(*file, "col-3.xml", PatternBytes(20000, 4)));
        const Tree ours = DumpTree(file->root());

        if (c.change == Change::CopiedOver)
            WriteWholeFile(path, otherBytes); // the same file, other bytes
        else if (c.change == Change::MovedOver)
            ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
        else
            ASSERT_EQ(::unlink(path.c_str()), 0);

        ASSERT_NO_FATAL_FAILURE(Put(*file, "categories", PatternBytes(5000, 5)));
        error = file->commit();
        EXPECT_EQ(error.code, ErrorCode::Conflict) << error.describe();
        EXPECT_FALSE(error.message.empty());
        EXPECT_EQ(file->commit().code, ErrorCode::Conflict); // and again

        if (c.change == Change::Deleted) {
            EXPECT_NE(::access(path.c_str(), F_OK), 0);
        } else {
            EXPECT_EQ(ReadWholeFile(path), otherBytes) << "the other program's file was written into";
        }

        const std::string saved = folder.file("saved.cds");
        if (c.change == Change::CopiedOver) {
            // Our sectors now hold the other file's bytes: nothing of them
            // may be read as ours.
            EXPECT_EQ(SaveCopy(*file, saved).code, ErrorCode::Conflict);
            continue;
        }
        // The file we hold is intact (unlinked or renamed away): it can be
        // saved under a new name with everything done since it was opened.
        Tree expected = ours;
        expected["categories"] = PatternBytes(5000, 5);
        error = SaveCopy(*file, saved);
        ASSERT_TRUE(error.ok()) << error.describe();
        EXPECT_EQ(DumpFile(saved), expected);
    }
}

TEST(ChangedFile, ContentChangedInPlaceWithTheSameLengthIsFound)
{
    // Another library of the same length copied over ours: the header or the
    // allocation tables differ, and nothing is written.
    auto bytes = std::make_shared<std::string>();
    {
        auto file = CompoundFile::CreateOn(std::make_unique<MemoryFileIo>(bytes));
        ASSERT_TRUE(file);
        ASSERT_NO_FATAL_FAILURE(Put(*file, "categories", PatternBytes(3000, 1)));
        ASSERT_NO_FATAL_FAILURE(Put(*file, "col-1.xml", PatternBytes(9000, 2)));
        ASSERT_TRUE(file->commit().ok());
    }
    const uint32_t firstFatSector = uint32_t(uint8_t((*bytes)[76])) | uint32_t(uint8_t((*bytes)[77])) << 8 |
                                    uint32_t(uint8_t((*bytes)[78])) << 16 | uint32_t(uint8_t((*bytes)[79])) << 24;
    const unsigned sectorShift = uint8_t((*bytes)[30]);
    const struct {
        const char* name;
        size_t offset; // where the other file differs: the header, or an entry of the FAT
    } cases[] = {{"header", 52}, {"allocation table", (size_t(firstFatSector + 1) << sectorShift) + 4 * 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto copy = std::make_shared<std::string>(*bytes);
        auto file = CompoundFile::OpenOn(std::make_unique<MemoryFileIo>(copy), OpenMode::ReadWrite);
        ASSERT_TRUE(file);
        ASSERT_NO_FATAL_FAILURE(Put(*file, "col-2.xml", PatternBytes(6000, 3)));
        std::string changed = *copy;
        changed[c.offset] = char(changed[c.offset] ^ 0x5A);
        *copy = changed;
        EXPECT_EQ(file->commit().code, ErrorCode::Conflict);
        EXPECT_EQ(*copy, changed);
        std::vector<ElementInfo> elements;
        EXPECT_EQ(file->root().list(elements).code, ErrorCode::Conflict);
    }
}

} // namespace
