// The file source's read windows must give exactly the bytes of the file,
// whatever the pattern of reads: the readers' values rest on it.
#include "AudioFixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace audio_test;
using orbica::media::FileAudioSource;
using orbica::media::MemoryAudioSource;

namespace {

TEST(AudioSourceTest, FileReadsMatchTheBytesForAnyReadPattern)
{
    Bytes content(700'001, '\0');
    std::mt19937 random(7);
    for (char& c : content)
        c = static_cast<char>(random());
    TempDir dir;
    dir.write("data.bin", content);
    FileAudioSource file;
    ASSERT_TRUE(file.open(dir.file("data.bin")).ok());
    MemoryAudioSource memory(reinterpret_cast<const uint8_t*>(content.data()), content.size());
    ASSERT_EQ(file.size(), content.size());

    std::vector<std::pair<uint64_t, size_t>> reads = {
        {0, 10}, {content.size() - 128, 128}, {0, 16384}, {10, 4}, {content.size() - 1, 10}, {content.size(), 4},
        {content.size() + 100, 4}, {8190, 8}, {0, 300'000}, {699'000, 5000},
    };
    for (uint64_t position = 417; position < content.size(); position += 417) // a frame walk
        reads.emplace_back(position, 4);
    for (int i = 0; i < 2000; ++i) // anywhere
        reads.emplace_back(random() % (content.size() + 10), random() % 70'000);

    std::vector<uint8_t> fromFile(300'000);
    std::vector<uint8_t> fromMemory(300'000);
    for (const auto& [offset, count] : reads) {
        const size_t gotFile = file.readAt(offset, fromFile.data(), count);
        const size_t gotMemory = memory.readAt(offset, fromMemory.data(), count);
        ASSERT_EQ(gotFile, gotMemory) << "at " << offset << " for " << count;
        ASSERT_TRUE(std::equal(fromFile.begin(), fromFile.begin() + gotFile, fromMemory.begin()))
            << "at " << offset << " for " << count;
    }
    EXPECT_EQ(file.readRange(699'990, 1'000'000).size(), 11u);

    // An empty range's vector has no buffer: both sources read nothing into it.
    EXPECT_EQ(file.readAt(5, nullptr, 0), 0u);
    EXPECT_EQ(memory.readAt(5, nullptr, 0), 0u);
    EXPECT_TRUE(memory.readRange(5, 0).empty());
}

} // namespace
