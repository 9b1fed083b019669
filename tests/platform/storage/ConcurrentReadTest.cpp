// Reads of a compound file at rest run side by side: readAt on several
// threads is inside the file's own reads at the same moment, each thread
// gets its stream's bytes, and a read after an uncommitted write (which
// must first flush what waits) still sees the new bytes. A file that does
// not take concurrent reads is read one thread at a time.
#include "platform/storage/CompoundFile.h"
#include "platform/storage/MemoryFileIo.h"
#include "platform/storage/StorageStream.h"
#include "tests/platform/storage/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace orbica;
using namespace orbica::storage;
using namespace orbica::storage::test;

namespace {

// Memory whose first read waits (a bounded time) until `wanted` reads are
// inside at once, and which notes the most that ever were.
struct Rendezvous {
    std::mutex mutex;
    std::condition_variable arrived;
    int inside = 0;
    int most = 0;
    int wanted = 0; // 0: no waiting
};

class GatheringFileIo : public MemoryFileIo {
public:
    GatheringFileIo(std::shared_ptr<std::string> bytes, Rendezvous* rendezvous, bool concurrent)
        : MemoryFileIo(std::move(bytes), false), m_rendezvous(rendezvous), m_concurrent(concurrent) {}

    Error readAt(uint64_t offset, void* buffer, size_t count, size_t* bytesRead) override
    {
        {
            std::unique_lock<std::mutex> lock(m_rendezvous->mutex);
            ++m_rendezvous->inside;
            m_rendezvous->most = std::max(m_rendezvous->most, m_rendezvous->inside);
            m_rendezvous->arrived.notify_all();
            if (m_rendezvous->wanted > 0) {
                m_rendezvous->arrived.wait_for(lock, std::chrono::seconds(m_concurrent ? 20 : 1),
                                               [&] { return m_rendezvous->inside >= m_rendezvous->wanted; });
                m_rendezvous->wanted = 0; // gathered (or not): the reads after it go straight on
                m_rendezvous->arrived.notify_all();
            }
        }
        Error error = MemoryFileIo::readAt(offset, buffer, count, bytesRead);
        std::lock_guard<std::mutex> lock(m_rendezvous->mutex);
        --m_rendezvous->inside;
        return error;
    }
    bool concurrentReads() const override { return m_concurrent; }

private:
    Rendezvous* m_rendezvous;
    bool m_concurrent;
};

constexpr int THREADS = 4;

size_t SizeOf(int i) { return i % 2 ? size_t(300 + i * 500) : size_t(5000 + i * 4100); } // mini and regular

std::shared_ptr<std::string> FileWithStreams()
{
    auto bytes = std::make_shared<std::string>();
    auto file = CompoundFile::CreateOn(std::make_unique<MemoryFileIo>(bytes));
    EXPECT_TRUE(file);
    for (int i = 0; i < THREADS; ++i) {
        auto stream = file->root().createStream("s" + std::to_string(i));
        EXPECT_TRUE(stream && stream->write(PatternBytes(SizeOf(i), unsigned(i))).ok());
    }
    EXPECT_TRUE(file->commit().ok());
    return bytes;
}

// Each thread reads its own stream with readAt; the bytes each got.
std::vector<std::string> ReadSideBySide(CompoundFile& file)
{
    std::vector<std::string> got(THREADS);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([&, i] {
            auto stream = file.root().openStream("s" + std::to_string(i), OpenMode::ReadOnly);
            if (!stream)
                return;
            got[size_t(i)].resize(size_t(stream->size()));
            size_t read = 0;
            if (stream->readAt(0, got[size_t(i)].data(), got[size_t(i)].size(), &read) || read != got[size_t(i)].size())
                got[size_t(i)] = "read failed";
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return got;
}

TEST(CompoundFileConcurrentRead, ReadsOfAFileAtRestOverlapAndEachGetsItsBytes)
{
    Rendezvous rendezvous;
    auto file = CompoundFile::OpenOn(std::make_unique<GatheringFileIo>(FileWithStreams(), &rendezvous, true),
                                     OpenMode::ReadOnly);
    ASSERT_TRUE(file);
    rendezvous.wanted = THREADS;
    const std::vector<std::string> got = ReadSideBySide(*file);
    for (int i = 0; i < THREADS; ++i)
        EXPECT_EQ(got[size_t(i)], PatternBytes(SizeOf(i), unsigned(i))) << "stream " << i;
    EXPECT_EQ(rendezvous.most, THREADS);
}

TEST(CompoundFileConcurrentRead, AFileWithoutConcurrentReadsIsReadOneThreadAtATime)
{
    Rendezvous rendezvous;
    auto file = CompoundFile::OpenOn(std::make_unique<GatheringFileIo>(FileWithStreams(), &rendezvous, false),
                                     OpenMode::ReadOnly);
    ASSERT_TRUE(file);
    rendezvous.wanted = THREADS; // the first read waits a second for the others in vain
    const std::vector<std::string> got = ReadSideBySide(*file);
    for (int i = 0; i < THREADS; ++i)
        EXPECT_EQ(got[size_t(i)], PatternBytes(SizeOf(i), unsigned(i))) << "stream " << i;
    EXPECT_EQ(rendezvous.most, 1);
}

TEST(CompoundFileConcurrentRead, AReadAfterAnUncommittedWriteSeesTheNewBytes)
{
    auto file = CompoundFile::CreateOn(std::make_unique<MemoryFileIo>(std::make_shared<std::string>()));
    ASSERT_TRUE(file);
    for (size_t size : {size_t(900), size_t(20000)}) { // in the mini stream and in sectors
        const std::string name = "w" + std::to_string(size);
        auto writer = file->root().createStream(name);
        ASSERT_TRUE(writer && writer->write(PatternBytes(size, 3)).ok());
        ASSERT_TRUE(file->commit().ok());
        ASSERT_TRUE(writer->seek(100, SeekOrigin::Begin).ok());
        ASSERT_TRUE(writer->write(PatternBytes(size / 2, 9)).ok()); // waits in memory until flushed
        auto reader = file->root().openStream(name, OpenMode::ReadOnly);
        ASSERT_TRUE(reader);
        std::string expected = PatternBytes(size, 3);
        expected.replace(100, size / 2, PatternBytes(size / 2, 9));
        std::string got(size, '\0');
        size_t read = 0;
        ASSERT_TRUE(reader->readAt(0, got.data(), got.size(), &read).ok());
        EXPECT_EQ(read, size);
        EXPECT_EQ(got, expected);
    }
}

} // namespace
