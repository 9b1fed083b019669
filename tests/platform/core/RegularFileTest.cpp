// RegularFile: a path longer than PATH_MAX opens folder by folder, and what
// is not a regular file is refused there too without blocking.
#include "platform/core/RegularFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

namespace {

class LongPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = std::filesystem::temp_directory_path() /
                 ("regular-file-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_root);
        // Folders of 200 bytes, made one open at a time (the whole path is
        // too long for mkdir), until the path is past PATH_MAX.
        m_path = m_root.string();
        int folder = ::open(m_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        for (int level = 0; m_path.size() <= PATH_MAX + 100; ++level) {
            const std::string name = std::to_string(level) + std::string(200, 'd');
            ASSERT_EQ(::mkdirat(folder, name.c_str(), 0755), 0);
            const int next = ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(folder);
            ASSERT_GE(next, 0);
            folder = next;
            m_path += "/" + name;
        }
        const int file = ::openat(folder, "deep.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, "deep", 4), 4);
        ::close(file);
        ASSERT_EQ(::mkfifoat(folder, "pipe.mp3", 0600), 0);
        ::close(folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    std::filesystem::path m_root;
    std::string m_path; // the deepest folder, longer than PATH_MAX
};

TEST_F(LongPathTest, AFileBelowPathMaxOpensAndReads)
{
    orbica::RegularFile file;
    ASSERT_FALSE(file.open(m_path + "/deep.txt")) << m_path.size();
    EXPECT_EQ(file.size(), 4u);
    char bytes[4] = {};
    EXPECT_EQ(file.readAt(0, bytes, sizeof bytes), 4);
    EXPECT_EQ(std::string(bytes, 4), "deep");
    std::vector<uint8_t> all;
    EXPECT_FALSE(orbica::RegularFile::ReadAll(m_path + "//deep.txt", all, 100));
    EXPECT_EQ(all.size(), 4u);
}

TEST_F(LongPathTest, WhatIsNotThereOrNotARegularFileIsRefused)
{
    orbica::RegularFile file;
    EXPECT_EQ(file.open(m_path + "/pipe.mp3").code, orbica::ErrorCode::Unsupported); // never waits for a writer
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(file.open(m_path + "/missing.txt"));
    EXPECT_TRUE(file.open(m_path)); // a folder
    EXPECT_TRUE(file.open(m_path + "/" + std::string(300, 'n'))); // a name longer than any
    EXPECT_FALSE(file.isOpen());
}

} // namespace
