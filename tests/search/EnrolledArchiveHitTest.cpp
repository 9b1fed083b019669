// An archive hit in a library enrolled by the scanner: the archive's path
// comes back in the form of the entry's other paths, so going to the hit
// opens the archive's folder with the archive selected.
#include "reports/search/SearchResultText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return output;
    std::array<char, 4096> buffer {};
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    ::pclose(pipe);
    return output;
}

std::string ToolPath()
{
    const char* binDir = std::getenv("ORBICA_BIN_DIR");
    return std::string(binDir ? binDir : ORBICA_BINARY_DIR "/bin") + "/orbica-tool";
}

// A new library at library with category 1 "Discs" and the folder tree
// enrolled into it with the extra add-folder options; false when a step failed.
bool EnrolIntoNewLibrary(const std::string& library, const std::string& tree, const std::string& options)
{
    const std::string tool = "'" + ToolPath() + "'";
    return std::system((tool + " lib new '" + library + "' > /dev/null").c_str()) == 0 &&
           std::system((tool + " lib addcat '" + library + "' / Discs > /dev/null").c_str()) == 0 &&
           std::system((tool + " lib add-folder '" + library + "' 1 '" + tree + "' --label Tree " + options +
                        " > /dev/null 2>&1")
                           .c_str()) == 0;
}

} // namespace

TEST(EnrolledArchiveHit, GoesToTheArchivesFolder)
{
    const std::string tool = ToolPath();
    const auto folder = std::filesystem::temp_directory_path() / ("orbica-archive-hit-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "tree" / "docs");
    std::ofstream(folder / "readme.txt") << "hello";
    const std::string library = (folder / "lib.cds").string();
    const std::string zipCommand = "cd '" + folder.string() + "' && zip -q tree/docs/pack.zip readme.txt";
    ASSERT_EQ(std::system(zipCommand.c_str()), 0);
    ASSERT_TRUE(EnrolIntoNewLibrary(library, (folder / "tree").string(), "--archives"));

    const std::string hits = RunCommand("'" + tool + "' search '" + library + "' readme");
    // category, entry, field, "archive", text, archive path
    EXPECT_NE(hits.find("\tarchive\treadme.txt\t/docs/pack.zip"), std::string::npos) << hits;

    SearchHit hit;
    hit.inArchive = true;
    hit.text = "readme.txt";
    hit.archivePath = "/docs/pack.zip";
    HitTarget target = GetHitTarget(hit, true);
    EXPECT_EQ(target.listPair.first, "/docs");
    EXPECT_EQ(target.listPair.second, "pack.zip");
    std::filesystem::remove_all(folder);
}

// A chain of folders deeper than a content document holds, in the middle of
// twenty sibling files: enrolment and search agree on the nesting, so every
// sibling is found and no stream is unreadable.
TEST(EnrolledDeepTree, EverySiblingOfADeepChainIsFound)
{
    const std::string tool = ToolPath();
    const auto folder = std::filesystem::temp_directory_path() / ("orbica-deep-tree-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::path chain = folder / "tree" / "m";
    for (int level = 0; level < 260; ++level)
        chain /= "d";
    std::filesystem::create_directories(chain);
    for (int i = 0; i < 20; ++i)
        std::ofstream(folder / "tree" / ("sibling-" + std::to_string(i) + ".txt")) << i;
    const std::string library = (folder / "lib.cds").string();
    ASSERT_TRUE(EnrolIntoNewLibrary(library, (folder / "tree").string(), ""));

    const std::string errors = (folder / "errors.txt").string();
    const std::string hits = RunCommand("'" + tool + "' search '" + library + "' sibling- 2>'" + errors + "'; echo status=$?");
    size_t found = 0;
    for (size_t at = hits.find("sibling-"); at != std::string::npos; at = hits.find("sibling-", at + 1))
        ++found;
    EXPECT_EQ(found, 20u) << hits;
    EXPECT_NE(hits.find("status=0"), std::string::npos) << hits;
    EXPECT_TRUE(std::filesystem::is_empty(errors));
    std::filesystem::remove_all(folder);
}
