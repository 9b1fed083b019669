// Search workers read the library's streams side by side under the shared
// library lock: every thread gets its own stream's bytes, whole, while a
// writer that takes the lock exclusively waits for the reads under way,
// holds off new ones, and is never overlapped by a read.
#include "catalogue/LibraryLock.h"
#include "catalogue/library/CLibraryFile.h"
#include "reports/search/LockedStreamSource.h"
#include "tests/search/SearchFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

namespace {

using orbica::library::CLibraryFile;

constexpr int READERS = 8;
constexpr int ROUNDS = 60;

// Stream i: mini streams (under 4096 bytes) and regular ones, each filled
// with a pattern of its own.
std::string StreamBytes(int i)
{
    std::string bytes(size_t(700 + i * 2100), '\0');
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = char((k * 31 + size_t(i) * 7) & 0xFF);
    return bytes;
}

std::string StreamName(int i) { return "stream-" + std::to_string(i); }

// The writer's stream: one byte value throughout, so a read that overlapped
// a rewrite would see two.
std::string Uniform(int generation) { return std::string(size_t(3000 + generation * 1500 % 9000), char('a' + generation % 26)); }

bool IsUniform(const std::string& bytes) { return bytes.find_first_not_of(bytes.empty() ? '\0' : bytes[0]) == std::string::npos; }

TEST(ConcurrentStreamReadTest, ReadersGetTheirOwnBytesWhileAWriterWaitsAndWrites)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orbica-concurrent-read-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const std::string folder = pattern;
    const std::string path = folder + "/library.cds";
    {
        CLibraryFile library;
        ASSERT_FALSE(library.CreateLibrary(path));
        for (int i = 0; i < READERS; ++i) {
            auto stream = library.GetStorage().createStream(StreamName(i));
            ASSERT_TRUE(stream);
            const std::string bytes = StreamBytes(i);
            ASSERT_FALSE(stream->write(bytes.data(), bytes.size()));
        }
        auto changing = library.GetStorage().createStream("changing");
        ASSERT_TRUE(changing);
        ASSERT_FALSE(changing->write(Uniform(0).data(), Uniform(0).size()));
        ASSERT_FALSE(library.Save());
    }

    CLibraryFile library;
    bool readOnly = false, created = false;
    ASSERT_FALSE(library.OpenLibrary(path, &readOnly, &created));
    orbica::LibraryLock lock;
    const SearchLibrary source{&library, &lock};

    std::atomic<int> wrong{0};
    std::atomic<int> tornChanging{0};
    std::atomic<bool> readersDone{false};
    std::atomic<int> writes{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < READERS; ++t) {
        readers.emplace_back([&, t] {
            const std::string expected = StreamBytes(t);
            std::string bytes;
            // At least the rounds, and on until the writer got in a few
            // times (a writer is never starved by readers).
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            for (int round = 0; round < ROUNDS || (writes.load() < 3 && std::chrono::steady_clock::now() < giveUp);
                 ++round) {
                LockedLibraryStream stream(source, StreamName(t));
                // Whole, and in blocks as the streamed parse reads it.
                if (!stream.ReadAll(&bytes, 1 << 20) || bytes != expected)
                    ++wrong;
                std::string blocks;
                LockedStreamSource blockSource(stream, 0, stream.Size());
                char block[1000];
                for (int64_t got; (got = blockSource.read(block, sizeof block)) > 0;)
                    blocks.append(block, size_t(got));
                if (blocks != expected)
                    ++wrong;
                // Its size may change between the open and the read (the
                // copy is then refused); what is read is of one rewrite.
                LockedLibraryStream changing(source, "changing");
                if (changing.ReadAll(&bytes, 1 << 20) && (bytes.empty() || !IsUniform(bytes)))
                    ++tornChanging;
            }
        });
    }
    // The writer, as an edit or an enrolment: the lock exclusively, then a
    // rewrite of a stream the readers also read, and now and then a commit.
    std::thread writer([&] {
        for (int generation = 1; !readersDone.load(); ++generation) {
            std::lock_guard<orbica::LibraryLock> held(lock);
            auto changing = library.GetStorage().openStream("changing", orbica::storage::OpenMode::ReadWrite);
            const std::string bytes = Uniform(generation);
            if (!changing || changing->setSize(0) || changing->write(bytes.data(), bytes.size()))
                ++wrong;
            if (generation % 8 == 0 && library.Save())
                ++wrong;
            ++writes;
        }
    });
    for (std::thread& reader : readers)
        reader.join();
    readersDone = true;
    writer.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(tornChanging.load(), 0);
    EXPECT_GE(writes.load(), 3);
    library.Close();
    std::filesystem::remove_all(folder);
}

} // namespace
