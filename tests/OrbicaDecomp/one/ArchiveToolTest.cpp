// orbica-tool archive, as tests and bug reports use it.
#include "DecompTestSupport.h"

#include "OrbicaDecomp/ListingXml.h"

#include "platform/core/ByteCursor.h"

#include <cstdlib>

using namespace decomptest;

namespace {

std::string Tool()
{
    const char* bin = std::getenv("ORBICA_BIN_DIR");
    return std::string(bin ? bin : ORBICA_BINARY_DIR "/bin") + "/orbica-tool";
}

} // namespace

TEST(ArchiveTool, PrintsTheListingWritesTheRecordAndFailsOnNonArchives)
{
    if (!HaveProgram("zip"))
        GTEST_SKIP() << "zip is not installed";
    ScratchDir dir;
    ASSERT_EQ(RunShell(dir.path(), "mkdir -p a/b && echo x > a/b/c.txt && zip -q -r t.zip a && cp t.zip t.dat && "
                                   "echo nothing > plain.zip"),
              0);
    std::string xml;
    ASSERT_EQ(RunShell(dir.path(), "'" + Tool() + "' archive t.zip --levels 1", &xml), 0);
    EXPECT_NE(xml.find("<d><f>a</f>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<f>c.txt</f><h>2</h>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<b>t.zip</b>"), std::string::npos) << xml;

    // Another extension: every type is tried; a given type is used as given.
    std::string tried;
    EXPECT_EQ(RunShell(dir.path(), "'" + Tool() + "' archive t.dat", &tried), 0);
    EXPECT_NE(tried.find("<f>c.txt</f>"), std::string::npos);
    EXPECT_EQ(RunShell(dir.path(), "'" + Tool() + "' archive t.dat --type 3"), 1);
    EXPECT_EQ(RunShell(dir.path(), "'" + Tool() + "' archive plain.zip"), 1);
    EXPECT_EQ(RunShell(dir.path(), "'" + Tool() + "' archive t.zip --type x"), 2);

    ASSERT_EQ(RunShell(dir.path(), "'" + Tool() + "' archive t.zip --record t.arc"), 0);
    const std::string record = ReadFile(dir.file("t.arc"));
    ASSERT_GT(record.size(), 4u);
    EXPECT_EQ(orbica::LoadU32LE(reinterpret_cast<const uint8_t*>(record.data())), record.size() - 4);
    ListingDocument document;
    ASSERT_TRUE(ReadListingXml(record.substr(4), document).ok());
    EXPECT_EQ(Flatten(document).size(), 3u);
}
