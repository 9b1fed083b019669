// Whole RTF reports: the RTF stylesheet driving libDocforge.so over the
// report fixture library (through orbica-tool, as a user would), hostile
// texts read back by LibreOffice, covers as picture groups, a failing disk,
// and the writer's functions reachable from the RTF transformation only.
#include "Docforge/CRtfCtl.h"
#include "platform/xml/XsltTransform.h"
#include "reports/report/ReportPipeline.h"
#include "reports/report/ReportRtfSave.h"
#include "tests/Docforge/RtfCheck.h"
#include "tests/reports/ReportFixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace orbica;

std::string BinFolder()
{
    const char* bin = std::getenv("ORBICA_BIN_DIR");
    return bin ? bin : ORBICA_BINARY_DIR "/bin";
}

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "orbica-rtfreport-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(m_path); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string PictureBytes(int width, int height, bool alpha)
{
    QImage picture(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    picture.fill(alpha ? QColor(10, 200, 30, 100) : QColor(Qt::darkCyan));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Runs a shell command; its exit status, its standard output in *out.
int Shell(const std::string& command, std::string* out = nullptr)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (out)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Tool() { return BinFolder() + "/orbica-tool"; }

TEST(RtfReportTest, ToolWritesABalancedReportWithOneScaledPicturePerCover)
{
    TempFolder folder;
    const std::string library = folder.path() + "/fixture.cds";
    ASSERT_TRUE(report_test::BuildReportLibrary(library, PictureBytes(200, 100, false)));
    const std::string rtf = folder.path() + "/all.rtf";
    ASSERT_EQ(Shell(Tool() + " report " + library + " --title 'Shelf {1}' --rtf " + rtf + " 2>&1"), 0);
    const std::string text = ReadFile(rtf);
    EXPECT_EQ(text.rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(docforge_test::GroupBalance(text), 0);
    EXPECT_NE(text.find("{\\fs50 Shelf \\{1\\}\\par}"), std::string::npos);
    EXPECT_NE(text.find("\\'c9mile"), std::string::npos); // "Émile" in code page 1252
    EXPECT_NE(text.find("Rock & pop"), std::string::npos);

    // Audio CDs alone: the two covers, each 64 x 32 as JPEG (no alpha).
    const std::string audio = folder.path() + "/audio.rtf";
    ASSERT_EQ(Shell(Tool() + " report " + library + " --levels audio-details --rtf " + audio + " 2>&1"), 0);
    const std::string audioText = ReadFile(audio);
    EXPECT_EQ(docforge_test::GroupBalance(audioText), 0);
    EXPECT_EQ(docforge_test::PictureHeaders(audioText),
              (std::vector<std::string>{"{\\pict\\picw1693\\pich846\\picwgoal960\\pichgoal480\\jpegblip",
                                        "{\\pict\\picw1693\\pich846\\picwgoal960\\pichgoal480\\jpegblip"}));

    // A picture with alpha goes in as PNG; an undecodable one is left out.
    ASSERT_TRUE(report_test::BuildReportLibrary(library, PictureBytes(48, 48, true)));
    ASSERT_EQ(Shell(Tool() + " report " + library + " --levels audio-details --rtf " + audio + " 2>&1"), 0);
    EXPECT_EQ(docforge_test::PictureHeaders(ReadFile(audio)).at(0),
              "{\\pict\\picw1269\\pich1269\\picwgoal720\\pichgoal720\\pngblip");
    ASSERT_TRUE(report_test::BuildReportLibrary(library, "not a picture"));
    ASSERT_EQ(Shell(Tool() + " report " + library + " --levels audio-details --rtf " + audio + " 2>&1"), 0);
    EXPECT_TRUE(docforge_test::PictureHeaders(ReadFile(audio)).empty());
    EXPECT_EQ(docforge_test::GroupBalance(ReadFile(audio)), 0);
}

// The cover of a row comes from the library registered under the URL's
// token, or, after put_StorageFile, from that file; nothing else is read.
TEST(RtfReportTest, CoversComeFromARegisteredTokenOrTheGivenStorageFileOnly)
{
    TempFolder folder;
    const std::string library = folder.path() + "/fixture.cds";
    ASSERT_TRUE(report_test::BuildReportLibrary(library, PictureBytes(100, 300, false)));
    std::string listing;
    ASSERT_EQ(Shell(Tool() + " storage ls " + library, &listing), 0);
    const size_t img = listing.find("img");
    ASSERT_NE(img, std::string::npos);
    const std::string stream = listing.substr(img, listing.find('\t', img) - img);

    const auto pictures = [&](docforge::CRtfCtl& writer, const std::string& reference) {
        const std::string path = folder.path() + "/c.rtf";
        writer.put_OutFileName(path);
        writer.StartWrite();
        writer.WriteFileCDPart(true, "", false, reference, "Disc", "", "", "", "", "");
        writer.EndWrite();
        return docforge_test::PictureHeaders(ReadFile(path));
    };
    const std::vector<std::string> one = {"{\\pict\\picw555\\pich1693\\picwgoal315\\pichgoal960\\jpegblip"};
    docforge::CRtfCtl tokens;
    EXPECT_TRUE(pictures(tokens, "orbica://pointer=|1234|stream=|" + stream + "|").empty()); // unregistered
    EXPECT_TRUE(pictures(tokens, "orbica://stream=|" + stream + "|").empty());               // no token
    docforge::CRtfCtl file;
    EXPECT_EQ(file.put_StorageFile(folder.path() + "/missing.cds"), com::E_FAIL);
    EXPECT_TRUE(pictures(file, "orbica://stream=|" + stream + "|").empty());
    ASSERT_EQ(file.put_StorageFile(library), com::S_OK);
    EXPECT_EQ(pictures(file, "orbica://stream=|" + stream + "|"), one);
    EXPECT_EQ(pictures(file, "  orbica:%2F%2Fpointer=|x|stream=|" + stream + "|  "), one);
    EXPECT_TRUE(pictures(file, "orbica://stream=|nosuchstream|").empty());
    EXPECT_TRUE(pictures(file, "/" + stream).empty());
}

TEST(RtfReportTest, WriteErrorLeavesNoFileAndFails)
{
    TempFolder folder;
    const std::string library = folder.path() + "/fixture.cds";
    ASSERT_TRUE(report_test::BuildReportLibrary(library, PictureBytes(20, 20, false)));
    const std::string out = folder.path() + "/out";
    fs::create_directories(out);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Every write past 2 KiB fails with EFBIG, as on a full disk.
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {2048, 2048};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string tool = Tool(), rtf = out + "/r.rtf", err = out + "/../stderr.txt";
        ::freopen(err.c_str(), "w", stderr);
        ::execl(tool.c_str(), tool.c_str(), "report", library.c_str(), "--rtf", rtf.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(WEXITSTATUS(status), 127);
    EXPECT_TRUE(fs::is_empty(out)); // neither the target nor a temporary file
    EXPECT_NE(ReadFile(folder.path() + "/stderr.txt").find("r.rtf"), std::string::npos);
}

// Hostile texts, written as values, come back from LibreOffice as typed.
TEST(RtfReportTest, HostileTextsSurviveLibreOffice)
{
    if (Shell("command -v soffice >/dev/null 2>&1") != 0 || Shell("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    const std::pair<std::string, std::string> texts[] = {
        {"Brace {open} and } close", "Brace {open} and } close"},
        {"Back\\slash \\b0 x", "Back\\slash \\b0 x"},
        {"\\par not a paragraph", "\\par not a paragraph"},
        {"Ctl\x01\x02\x1F" "end", "Ctlend"},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 caf\xC3\xA9 \xE2\x82\xAC", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 caf\xC3\xA9 \xE2\x82\xAC"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"emoji \xE2\x98\x83 \xF0\x9F\x8E\xB5 end", "emoji \xE2\x98\x83 \xF0\x9F\x8E\xB5 end"},
    };
    TempFolder folder;
    const std::string rtf = folder.path() + "/hostile.rtf";
    {
        docforge::CRtfCtl writer;
        writer.put_OutFileName(rtf);
        ASSERT_EQ(writer.StartWrite(), com::S_OK);
        writer.WriteHeaderFooter("Title {x}");
        for (const auto& [typed, shown] : texts) {
            writer.WriteWithFileAudioCategory(typed, "", "", "", "", "");
            writer.WriteFileCDPart(false, "", false, "", typed, "", "", "", "", "");
            writer.WriteSummary(false, typed);
        }
        ASSERT_EQ(writer.EndWrite(), com::S_OK);
    }
    const std::string profile = folder.path() + "/profile";
    ASSERT_EQ(Shell("cd " + folder.path() + " && HOME=" + folder.path() + " timeout 300 soffice --headless "
                  "-env:UserInstallation=file://" + profile + " --convert-to pdf --outdir " + folder.path() + " " +
                  rtf + " >/dev/null 2>&1"), 0);
    std::string pdfText;
    ASSERT_EQ(Shell("pdftotext " + folder.path() + "/hostile.pdf -", &pdfText), 0);
    for (const auto& [typed, shown] : texts) {
        size_t count = 0;
        for (size_t at = pdfText.find(shown); at != std::string::npos; at = pdfText.find(shown, at + 1))
            ++count;
        EXPECT_EQ(count, 3u) << shown << "\n" << pdfText;
    }
}

TEST(RtfReportTest, WriterIsReachableOnlyFromTheRtfTransformation)
{
    report::ReportResources resources;
    xml::SetXsltReadableFolder(BinFolder());
    ASSERT_FALSE(report::LoadReportResources(BinFolder(), "en", &resources));
    ASSERT_FALSE(resources.rtfStylesheet.empty());
    TempFolder folder;
    const std::string path = folder.path() + "/r.rtf";
    const std::string reportXml = "<report title='T'><summary><entry-count>3</entry-count></summary></report>";

    // Without Docforge registered: the component is missing, nothing is written.
    Error error = report::SaveReportRtf(reportXml, resources.rtfStylesheet, resources.baseUri, {}, path);
    EXPECT_EQ(error.message, report::RTF_COMPONENT_MISSING);
    // The RTF stylesheet run without the writer's functions fails.
    std::unique_ptr<xml::XsltStylesheet> stylesheet;
    ASSERT_FALSE(xml::XsltStylesheet::Compile(resources.rtfStylesheet, resources.baseUri, &stylesheet));
    std::string out;
    EXPECT_TRUE(stylesheet->Transform(reportXml, {}, &out));

    {
        report::DocforgeSession session;
        ASSERT_FALSE(session.Open(BinFolder()));
        ASSERT_FALSE(report::SaveReportRtf(reportXml, resources.rtfStylesheet, resources.baseUri, {}, path));
        const std::string text = ReadFile(path);
        EXPECT_EQ(docforge_test::GroupBalance(text), 0);
        EXPECT_NE(text.find("Entries: 3"), std::string::npos);
        // A stylesheet that stops half-way leaves the old file as it was.
        const std::string stopping =
            "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:rtf='urn:rtf-object'>"
            "<xsl:template match='/'><xsl:value-of select='rtf:get-StartWrite()'/>"
            "<xsl:value-of select=\"rtf:get-WriteString('half')\"/><xsl:message terminate='yes'>stop</xsl:message>"
            "</xsl:template></xsl:stylesheet>";
        EXPECT_TRUE(report::SaveReportRtf(reportXml, stopping, resources.baseUri, {}, path));
        EXPECT_EQ(ReadFile(path), text);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    }
    EXPECT_EQ(report::SaveReportRtf(reportXml, resources.rtfStylesheet, resources.baseUri, {}, path).message,
              report::RTF_COMPONENT_MISSING); // released with the session
}

} // namespace
