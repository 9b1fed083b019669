// orbica-tool drive and cddb end to end.
#include "CddbServerFixture.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace orbica::drives::test {
namespace {

// The status stays -1 when the tool could not be started or did not exit by itself.
struct ToolRun {
    int status = -1;
    std::string output;
};

// Standard error is merged into the output, so tests can look for error messages there as well.
// The line goes through a shell, which splits the arguments at blanks.
ToolRun RunTool(const std::string& arguments)
{
    // The environment variable takes precedence over the build folder, so the same tests can run
    // against binaries kept elsewhere.
    const char* bin = std::getenv("ORBICA_BIN_DIR");
    const std::string command = std::string(bin ? bin : ORBICA_BINARY_DIR "/bin") + "/orbica-tool " + arguments + " 2>&1";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> chunk {};
    size_t got = 0;
    // The pipe is read to its end before it is closed; otherwise a tool with much output could be
    // cut off while still writing.
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        run.output.append(chunk.data(), got);
    const int status = ::pclose(pipe);
    // Only a normal exit carries an exit code. A tool ended by a signal gives -1, which matches
    // none of the expected codes.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Model(const char* name)
{
    return std::string(ORBICA_TEST_DATA_DIR) + "/drives/" + name;
}

TEST(DriveToolTest, PrintsWhatTheDriveAndDiscHold)
{
    ToolRun info = RunTool("drive --fake " + Model("cd-extra.json") + " info");
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("name=VENDOR CD-RW UNIT 52X V1.0\n"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("kind=3 CD-Extra\n"), std::string::npos);
    EXPECT_NE(info.output.find("track_frames.12=17850\n"), std::string::npos);

    ToolRun discId = RunTool("drive --fake " + Model("audio-one-track.json") + " discid");
    // The id can be worked out by hand: the track starts at 150 / 75 = 2 seconds, whose digit sum
    // gives 02; the playing time is 2730 - 2 = 2728 seconds, or 0aa8 in hex; and one track gives
    // 01.
    EXPECT_EQ(discId.output, "discid=020aa801\ntracks=1\noffsets=150\nseconds=2730\n");

    ToolRun toc = RunTool("drive --fake " + Model("malformed-toc.json") + " toc");
    EXPECT_EQ(toc.status, 1);
    EXPECT_NE(toc.output.find("track numbers 5 to 2"), std::string::npos) << toc.output;

    ToolRun lock = RunTool("drive --fake " + Model("data.json") + " --log lock");
    EXPECT_EQ(lock.status, 0) << lock.output;
    EXPECT_NE(lock.output.find("1e 00 00 00 01 00 -> 00"), std::string::npos) << lock.output;
    EXPECT_NE(lock.output.find("1e 00 00 00 00 00 -> 00"), std::string::npos) << lock.output;

    // A machine without drives lists nothing and succeeds; one with drives lists them.
    EXPECT_EQ(RunTool("drive list").status, 0);
}

TEST(DriveToolTest, ARecordedSessionReplaysToTheSameAnswers)
{
    // The process id keeps test runs at the same time from overwriting each other's dump.
    const std::string dump = ::testing::TempDir() + "orbica-drive-" + std::to_string(::getpid()) + ".dump";
    ToolRun recorded = RunTool("drive --fake " + Model("audio-isrc-from-3.json") + " --record " + dump + " info");
    ASSERT_EQ(recorded.status, 0) << recorded.output;
    ToolRun replayed = RunTool("drive --replay " + dump + " info");
    ASSERT_EQ(replayed.status, 0) << replayed.output;
    // Only the device line differs.
    auto body = [](const std::string& text) { return text.substr(text.find("\nname=")); };
    // Both texts are compared from the name line on. If that line were missing, substr would throw
    // and the test would fail instead of comparing nothing.
    EXPECT_EQ(body(replayed.output), body(recorded.output));
    std::remove(dump.c_str());
}

TEST(DriveToolTest, CddbPrintsTheAnswerAndFailsOnErrorCodes)
{
    // The server tells only the sites command apart and answers any other request with the inexact
    // match.
    CddbServerFixture server([](const std::string& request) {
        if (request.find("cmd=sites") != std::string::npos)
            return CannedAnswer {CddbServerFixture::HttpAnswer("401 No site information available\r\n")};
        return CannedAnswer {CddbServerFixture::HttpAnswer(
            "211 Found inexact matches, list follows (until terminating `.')\r\nrock 020aa801 Caf\xc3\xa9 / Disc\r\n.\r\n")};
    });
    ToolRun query = RunTool("cddb --server " + server.url() + " query 020aa801 1 150 2730");
    EXPECT_EQ(query.status, 0) << query.output;
    // The carriage returns and the closing line with the single dot belong to the protocol and are
    // removed, while the UTF-8 bytes pass through unchanged.
    EXPECT_EQ(query.output, "211 Found inexact matches, list follows (until terminating `.')\nrock 020aa801 Caf\xc3\xa9 / Disc\n");
    ToolRun sites = RunTool("cddb --server " + server.url() + " sites");
    EXPECT_EQ(sites.status, 1);
    EXPECT_NE(sites.output.find("no site list: 401"), std::string::npos) << sites.output;
    // Wrong arguments give 2, which keeps them apart from the 1 used when the server answers with
    // an error code.
    EXPECT_EQ(RunTool("cddb query 020aa801 2 150 2730").status, 2); // two tracks, one offset
}

} // namespace
} // namespace orbica::drives::test
