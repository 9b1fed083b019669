// Thousands of random operations against an in-memory model of the file:
// writes at random offsets, replacing, resizing, renaming, destroying,
// commits, reopening and closing without commit. The file must always read
// back as the model says and must not grow without bound (freed sectors
// are reused).
#include "platform/storage/CompoundFile.h"
#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/StorageStream.h"
#include "tests/platform/storage/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace orbica;
using namespace orbica::storage;
using namespace orbica::storage::test;

namespace {

constexpr int NAME_POOL = 16;

struct Harness {
    std::shared_ptr<std::string> bytes = std::make_shared<std::string>();
    std::unique_ptr<CompoundFile> file;
    Tree model;          // what the open file holds now
    Tree committed;      // what the file on disk holds
    uint64_t peakLive = 0;
    std::mt19937 random;

    explicit Harness(unsigned seed) : random(seed)
    {
        file = CompoundFile::CreateOn(std::make_unique<MemoryFileIo>(bytes));
    }

    size_t pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); }
    std::string anyName() { return "stream-" + std::to_string(pick(NAME_POOL)); }
    std::string existing()
    {
        if (model.empty())
            return {};
        auto it = model.begin();
        std::advance(it, long(pick(model.size())));
        return it->first;
    }
    size_t length()
    {
        const size_t kind = pick(20);
        if (kind < 14)
            return 1 + pick(600);
        if (kind < 19)
            return 1 + pick(6000);
        return 1 + pick(40000);
    }

    void reopen()
    {
        file.reset();
        Error error;
        file = CompoundFile::OpenOn(std::make_unique<MemoryFileIo>(bytes), OpenMode::ReadWrite, &error);
        ASSERT_TRUE(file) << error.describe();
    }

    void step(int index)
    {
        Storage root = file->root();
        const size_t op = pick(100);
        if (op < 45) { // write somewhere in or past a stream
            const std::string name = anyName();
            std::unique_ptr<StorageStream> stream = model.count(name)
                                                        ? root.openStream(name, OpenMode::ReadWrite)
                                                        : root.createStream(name);
            ASSERT_TRUE(stream) << name;
            std::string& content = model[name];
            const size_t offset = pick(4) == 0 ? 0 : pick(content.size() + 2000);
            const std::string data = PatternBytes(length(), unsigned(index));
            ASSERT_TRUE(stream->seek(int64_t(offset), SeekOrigin::Begin).ok());
            ASSERT_TRUE(stream->write(data).ok()) << "op " << index;
            if (content.size() < offset + data.size())
                content.resize(offset + data.size(), '\0');
            content.replace(offset, data.size(), data);
        } else if (op < 55) { // truncate by replacing
            const std::string name = anyName();
            auto stream = root.createStream(name);
            ASSERT_TRUE(stream);
            model[name] = PatternBytes(pick(3) == 0 ? 0 : length(), unsigned(index) + 7);
            ASSERT_TRUE(stream->write(model[name]).ok());
        } else if (op < 63) { // resize
            const std::string name = existing();
            if (name.empty())
                return;
            auto stream = root.openStream(name, OpenMode::ReadWrite);
            ASSERT_TRUE(stream);
            const size_t size = pick(model[name].size() + 5000);
            ASSERT_TRUE(stream->setSize(size).ok());
            model[name].resize(size, '\0');
        } else if (op < 71) { // rename
            const std::string from = existing();
            const std::string to = anyName();
            if (from.empty())
                return;
            const Error error = root.renameElement(from, to);
            if (model.count(to) && to != from) {
                ASSERT_EQ(error.code, ErrorCode::AlreadyExists);
                return;
            }
            ASSERT_TRUE(error.ok()) << error.describe();
            std::string content = std::move(model[from]);
            model.erase(from);
            model[to] = std::move(content);
        } else if (op < 81) { // destroy
            const std::string name = existing();
            if (name.empty())
                return;
            ASSERT_TRUE(root.destroyElement(name).ok());
            model.erase(name);
        } else if (op < 93) {
            ASSERT_TRUE(file->commit().ok());
            committed = model;
            checkBound();
        } else if (op < 97) { // commit, close, reopen
            ASSERT_TRUE(file->commit().ok());
            committed = model;
            reopen();
            ASSERT_EQ(DumpTree(file->root()), model) << "after reopen at op " << index;
        } else { // close without commit
            reopen();
            model = committed;
            ASSERT_EQ(DumpTree(file->root()), model) << "after dropping changes at op " << index;
        }
        uint64_t live = 0;
        for (const auto& entry : model)
            live += entry.second.size();
        peakLive = std::max(peakLive, live);
    }

    void checkBound()
    {
        // The committed state and the one being built may both be on disk,
        // each at most the peak of live bytes, plus the file's own tables
        // and the zone at its start that large streams leave to the small
        // ones (128 sectors of 4096 bytes, mostly never written).
        EXPECT_LE(bytes->size(), 2 * peakLive + 128 * 1024 + 128 * 4096) << "freed sectors are not reused";
    }
};

} // namespace

TEST(Model, RandomOperationsMatchTheModel)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        Harness harness(seed);
        ASSERT_TRUE(harness.file);
        for (int i = 0; i < 1500; ++i) {
            ASSERT_NO_FATAL_FAILURE(harness.step(i)) << "seed " << seed << " op " << i;
            if (i % 100 == 99) {
                ASSERT_EQ(DumpTree(harness.file->root()), harness.model) << "seed " << seed << " op " << i;
            }
        }
        ASSERT_TRUE(harness.file->commit().ok());
        harness.checkBound();
        harness.reopen();
        EXPECT_EQ(DumpTree(harness.file->root()), harness.model);

        // The end state is a valid file for an independent reader too.
        if (HaveOlefile()) {
            std::string output;
            EXPECT_EQ(ListWithOlefile(*harness.bytes, &output), 0);
            size_t lines = size_t(std::count(output.begin(), output.end(), '\n'));
            EXPECT_EQ(lines, harness.model.size());
        }
    }
}
