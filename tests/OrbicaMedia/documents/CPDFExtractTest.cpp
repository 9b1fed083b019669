// PDF information of files made by Ghostscript and qpdf at test time and of
// files written byte by byte (line-end forms, updates, damaged tables),
// checked against pdfinfo where it reads them.
#include "DocumentTestSupport.h"
#include "OrbicaMedia/CPDFExtract.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace orbica::media::testing;

namespace {

const std::string FIXTURES =
    orbica::media::testing::ProcessFixtureFolders::Make(std::string(ORBICA_BINARY_DIR) + "/test-fixtures/media-pdf");

class PdfFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!HaveTools("ps2pdf qpdf pdfinfo"))
            return;
        s_built = std::system(("/usr/bin/python3 " + SCRIPTS + "/make_pdf_fixtures.py " + FIXTURES + " >/dev/null")
                                  .c_str()) == 0;
    }
    void SetUp() override
    {
        if (!HaveTools("ps2pdf qpdf pdfinfo"))
            GTEST_SKIP() << "ghostscript, qpdf or poppler-utils is not installed";
        ASSERT_TRUE(s_built);
    }
    static std::string Path(const std::string& name) { return FIXTURES + "/" + name; }
    char m_scratch[4096];
    static bool s_built;
};
bool PdfFiles::s_built = false;

} // namespace

TEST_F(PdfFiles, AgreeWithPdfinfo)
{
    for (const char* name : {"gs.pdf", "qpdf-flat.pdf", "linearized.pdf", "updated.pdf", "escapes.pdf", "lf.pdf",
                             "xrefstream.pdf", "manypages.pdf", "longinfo.pdf", "indirect.pdf", "junk.pdf"}) {
        SCOPED_TRACE(name);
        CPDFExtract pdf(Path(name).c_str(), m_scratch, sizeof(m_scratch));
        const CPDFExtract::tag_PDFSummary* summary = pdf.getPDFInfo();
        ASSERT_NE(summary, nullptr);
        auto peer = KeyValueLines(RunCommand("pdfinfo -enc UTF-8 " + Path(name) + " 2>/dev/null"));
        EXPECT_EQ(summary->title.str(), peer["Title"]);
        EXPECT_EQ(summary->author.str(), peer["Author"]);
        EXPECT_EQ(summary->subject.str(), peer["Subject"]);
        EXPECT_EQ(summary->keywords.str(), peer["Keywords"]);
        EXPECT_EQ(summary->creator.str(), peer["Creator"]);
        EXPECT_EQ(summary->producer.str(), peer["Producer"]);
        EXPECT_EQ(summary->pdfVersion.str(), peer["PDF version"]);
        EXPECT_EQ(std::to_string(summary->pageCount), peer["Pages"]);
    }
}

TEST_F(PdfFiles, StructureVariants)
{
    struct Case {
        const char* name;
        const char* title;
        const char* author;
        int pages;
    };
    const Case cases[] = {
        {"cr.pdf", "Carriage", "Returns", 12},    // CR line ends only
        {"lf.pdf", "Report", "X", 1},             // values on one line, LF line ends
        {"updated.pdf", "New title", "", 1},      // the newest info dictionary wins
        {"shortentries.pdf", "Short", "", 2},     // no trailer where 20-byte entries would end
        {"prevloop.pdf", "Looping", "", 0},       // /Prev naming its own table ends the chain (older table unread)
        {"linearized.pdf", "Annual report", "Jane Doe", 3},
        {"hybrid.pdf", "Hybrid", "", 1},          // info placed by /XRefStm only (as qpdf --show-xref reads it)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPDFExtract pdf(Path(c.name).c_str(), m_scratch, sizeof(m_scratch));
        ASSERT_EQ(pdf.isValidFormat(), 1);
        EXPECT_EQ(pdf.getPDFInfo()->title, c.title);
        EXPECT_EQ(pdf.getPDFInfo()->author, c.author);
        EXPECT_EQ(pdf.getPDFInfo()->pageCount, c.pages);
    }
}

TEST_F(PdfFiles, DatesWithAZoneAreInstantsAndOthersLocalTimes)
{
    const auto utc = UtcTimeText;
    struct Case {
        const char* name;
        std::string creation;
        std::string modification;
    };
    const Case cases[] = {
        {"gs.pdf", utc(2003, 12, 18, 2, 5, 0), utc(2004, 1, 2, 3, 4, 5)},        // +08'00' and Z
        {"indirect.pdf", utc(2022, 1, 1, 21, 34, 5), utc(2022, 1, 2, 11, 4, 5)}, // +05'30' and -08'00'
        {"longinfo.pdf", LocalTimeText(2022, 1, 2, 3, 4, 5), ""},               // no zone: wall-clock time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPDFExtract pdf(Path(c.name).c_str(), m_scratch, sizeof(m_scratch));
        ASSERT_NE(pdf.getPDFInfo(), nullptr);
        EXPECT_EQ(pdf.getPDFInfo()->creationDate.str(), c.creation);
        EXPECT_EQ(pdf.getPDFInfo()->modDate.str(), c.modification);
    }
}

TEST_F(PdfFiles, UndecodableCrossReferenceStreamGivesNoStaleValues)
{
    // An update kept in a stream replaced the info dictionary; the classic
    // table behind it still names the old one, which must not be reported.
    CPDFExtract updated(Path("streamupdate.pdf").c_str(), m_scratch, sizeof(m_scratch));
    ASSERT_NE(updated.getPDFInfo(), nullptr);
    EXPECT_EQ(updated.getPDFInfo()->title, "");
    EXPECT_EQ(updated.getPDFInfo()->pdfVersion, "1.3");
}

TEST_F(PdfFiles, EncryptedFileGivesNoCiphertext)
{
    CPDFExtract pdf(Path("encrypted.pdf").c_str(), m_scratch, sizeof(m_scratch));
    ASSERT_NE(pdf.getPDFInfo(), nullptr);
    EXPECT_EQ(pdf.getPDFInfo()->title, "");
    EXPECT_EQ(pdf.getPDFInfo()->author, "");
    EXPECT_EQ(pdf.getPDFInfo()->pageCount, 3);
}

TEST_F(PdfFiles, DamagedAndForeignFiles)
{
    // A subsection count larger than the file ends the table: no lookups,
    // no crash, no endless read.
    {
        CPDFExtract pdf(Path("hugecount.pdf").c_str(), m_scratch, sizeof(m_scratch));
        ASSERT_NE(pdf.getPDFInfo(), nullptr);
        EXPECT_EQ(pdf.getPDFInfo()->title, "");
    }
    std::string bytes;
    {
        std::ifstream in(Path("lf.pdf"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string noStartxref = bytes.substr(0, bytes.rfind("startxref"));
    const std::string zeroStartxref = noStartxref + "startxref\n0\n%%EOF\n";
    const std::string notPdf = "%!PS-Adobe" + bytes.substr(5);
    int index = 0;
    for (const std::string& content : {noStartxref, zeroStartxref, notPdf, std::string()}) {
        const std::string path = Path("damaged-" + std::to_string(index++) + ".pdf");
        std::ofstream(path, std::ios::binary) << content;
        CPDFExtract pdf(path.c_str(), m_scratch, sizeof(m_scratch));
        EXPECT_EQ(pdf.isValidFormat(), 0) << path;
        EXPECT_EQ(pdf.getPDFInfo(), nullptr) << path;
    }
    // Numbers too large for any offset or count are ignored, not converted.
    {
        std::string huge = bytes;
        const size_t size = huge.rfind("/Size 5");
        ASSERT_NE(size, std::string::npos);
        huge.replace(size, 7, "/Size 99999999999999999999999 /Prev 999999999999999999999999999");
        const std::string path = Path("hugenumbers.pdf");
        std::ofstream(path, std::ios::binary) << huge;
        CPDFExtract pdf(path.c_str(), m_scratch, sizeof(m_scratch));
        ASSERT_NE(pdf.getPDFInfo(), nullptr);
        EXPECT_EQ(pdf.getPDFInfo()->title, "Report");
    }
    CPDFExtract missing(Path("missing.pdf").c_str(), m_scratch, sizeof(m_scratch));
    EXPECT_EQ(missing.getPDFInfo(), nullptr);
    CPDFExtract noScratch(Path("gs.pdf").c_str(), nullptr, 0);
    EXPECT_EQ(noScratch.getPDFInfo(), nullptr);

    CPDFExtract::tag_PDFSummary summary;
    summary.pageCount = 7;
    CPDFExtract::ResetPorps(summary);
    EXPECT_EQ(summary.pageCount, 0);
    EXPECT_FALSE(summary.title.isNull());
}
