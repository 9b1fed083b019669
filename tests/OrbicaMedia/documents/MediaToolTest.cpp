// "orbica-tool media FILE" on documents and executables: the printer is
// chosen by extension, one "name: value" line per field, exit 1 when the
// record is invalid.
#include "DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>

using namespace orbica::media::testing;

namespace {

const std::string FIXTURES =
    orbica::media::testing::ProcessFixtureFolders::Make(std::string(ORBICA_BINARY_DIR) + "/test-fixtures/media-tool");

struct ToolResult {
    int status = -1;
    std::string output;
};

ToolResult RunTool(const std::string& path)
{
    const char* bin = std::getenv("ORBICA_BIN_DIR");
    const std::string tool = std::string(bin ? bin : ORBICA_BINARY_DIR "/bin") + "/orbica-tool";
    ToolResult result;
    FILE* pipe = popen((tool + " media '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Write(const std::string& name, const std::string& bytes)
{
    std::filesystem::create_directories(FIXTURES);
    const std::string path = FIXTURES + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

TEST(MediaTool, PrintsDocumentAndModuleRecords)
{
    struct Case {
        std::string path;
        int status;
        std::vector<std::string> lines;
    };
    std::vector<Case> cases = {
        {Write("page.HTML", "<title>Tool page</title><meta name=description content=\"About\">"), 0,
         {"title: Tool page", "description: About", "keywords: "}},
        {Write("notes.rtf", "{\\rtf1{\\info{\\title Notes}{\\nofpages2}}}"), 0,
         {"title: Notes", "pagecount: 2", "revision: -1", "created: "}},
        {Write("plain.rtf", "plain text"), 1, {}},
        {Write("empty.htm", "<p>no title</p>"), 1, {}},
        {Write("fake.pdf", "%PDF-1.4\nno trailer"), 1, {}},
        {Write("fake.dll", "MZ"), 1, {}},
    };
    if (HaveTools("ps2pdf qpdf") &&
        std::system(("/usr/bin/python3 " + SCRIPTS + "/make_pdf_fixtures.py " + FIXTURES + " >/dev/null").c_str()) == 0)
        cases.push_back({FIXTURES + "/gs.pdf", 0, {"title: Annual report", "author: Jane Doe", "pagecount: 3",
                                                   "version: 1.4"}});
    const std::string peScript = std::string(ORBICA_SOURCE_DIR) + "/tests/platform/peversion/make_pe_fixtures.sh";
    if (HaveTools("i686-w64-mingw32-gcc x86_64-w64-mingw32-windres") &&
        std::system(("sh " + peScript + " " + FIXTURES + " >/dev/null").c_str()) == 0)
        cases.push_back({FIXTURES + "/lib64.dll", 0,
                         {"companyname: English Company", "fileversion: 1.2.3.4",
                          "languages: English (United States),German (Germany)", "comments: "}});
    for (const Case& c : cases) {
        const ToolResult result = RunTool(c.path);
        EXPECT_EQ(result.status, c.status) << c.path;
        for (const std::string& line : c.lines)
            EXPECT_NE(result.output.find(line + "\n"), std::string::npos) << c.path << ": " << line << "\n"
                                                                          << result.output;
    }
}
