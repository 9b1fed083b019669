// The cabinet, RAR, ACE, ARJ and LHA listers through the program's front
// doors: `orbica-tool archive`, and listings of several threads at once.
#include "ListingTestSupport.h"

#include <atomic>
#include <thread>

using namespace listing_test;

namespace {

// The seeds of the fuzz harnesses are small archives of each format.
std::string Seed(const std::string& format, const std::string& name)
{
    return std::string(ORBICA_SOURCE_DIR) + "/fuzz/decomp-" + format + "/seeds/" + name;
}

TEST(ListerFrontDoor, OrbicaToolListsEveryFormat)
{
    const char* binDir = std::getenv("ORBICA_BIN_DIR");
    const std::string tool = std::string(binDir ? binDir : ORBICA_BINARY_DIR "/bin") + "/orbica-tool";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "orbica-tool not built";
    struct Case {
        std::string archive;
        const char* type; // as --type takes it
        const char* name; // an entry's name in the listing
    };
    const std::vector<Case> cases = {
        {Seed("cab", "t.cab"), "0", "<f>one.txt</f>"},
        {Seed("rar", "t5.rar"), "2", "<f>main.c</f>"},
        {Seed("arj", "made-by-arj.arj"), "4", "<f>file.txt</f>"},
        {Seed("ace", "t.ace"), "5", "<f>a.txt</f>"},
        {Seed("lha", "t.lzh"), "6", "<f>TEST.TXT</f>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        for (const std::string& typeOption : {std::string(), std::string(" --type ") + c.type}) {
            int exitCode = -1;
            const std::string xml = RunCommand(Quote(tool) + " archive " + Quote(c.archive) + typeOption, &exitCode);
            EXPECT_EQ(exitCode, 0) << typeOption;
            EXPECT_NE(xml.find(c.name), std::string::npos) << xml;
        }
    }
    // A file of another format under a forced type is not an archive of it.
    int exitCode = -1;
    RunCommand(Quote(tool) + " archive " + Quote(Seed("lha", "t.lzh")) + " --type 2 >/dev/null 2>&1", &exitCode);
    EXPECT_EQ(exitCode, 1);
}

TEST(ListerFrontDoor, CabinetAndAceListingsRunOnSeveralThreads)
{
    // Each listing keeps its state in the call: listings of the same and of
    // different formats on many threads give the listing of one thread.
    const std::vector<std::pair<std::string, uint8_t>> archives = {
        {Seed("cab", "n.cab"), ARCHIVE::TYPE_CABINET},
        {Seed("ace", "t.ace"), ARCHIVE::TYPE_ACE},
        {Seed("rar", "t.rar"), ARCHIVE::TYPE_RAR},
        {Seed("lha", "t.lzh"), ARCHIVE::TYPE_LHA},
    };
    std::vector<std::vector<std::string>> expected;
    for (const auto& [path, type] : archives) {
        Listed listed = List(path, type);
        ASSERT_TRUE(listed.ok) << path;
        expected.push_back(Flatten(listed.document));
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                const size_t which = static_cast<size_t>(t + round) % archives.size();
                Listed listed = List(archives[which].first, archives[which].second);
                if (!listed.ok || Flatten(listed.document) != expected[which])
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace

namespace {

TEST(ListerFrontDoor, EntryCapOfTheListingContext)
{
    // Archives of three and four entries, listed with room for two.
    const std::vector<std::pair<std::string, uint8_t>> archives = {
        {Seed("rar", "t.rar"), ARCHIVE::TYPE_RAR},
        {Seed("ace", "t.ace"), ARCHIVE::TYPE_ACE},
        {Seed("arj", "made-by-arj.arj"), ARCHIVE::TYPE_ARJ},
        {Seed("lha", "t.lzh"), ARCHIVE::TYPE_LHA},
    };
    for (const auto& [path, type] : archives) {
        SCOPED_TRACE(path);
        ListingDocument document;
        ListContext context;
        context.maxEntries = 2;
        EXPECT_FALSE(CExtract::GetDirTree(path, "", type, &document, &context));
        EXPECT_EQ(context.error.code, orbica::ErrorCode::OutOfMemory) << context.error.describe();
    }
}

} // namespace
