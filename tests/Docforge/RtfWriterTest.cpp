// The RTF writer on its own: exact texts of the frame, the category
// tables, the disc rows and the list lines; escaping of every value; the
// groups it keeps balanced; and the file that appears only when complete.
#include "Docforge/CRtfCtl.h"
#include "Docforge/CoverThumbnail.h"
#include "Docforge/RtfTemplates.h"
#include "Docforge/RtfText.h"
#include "tests/Docforge/RtfCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace orbica::docforge;
namespace com = orbica::com;
namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "orbica-rtf-XXXXXX").string();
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

// A writer with an open document; body() is what was written between the
// document start and the closing braces.
class RtfWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_folder.path() + "/r.rtf";
        ASSERT_EQ(m_writer.put_OutFileName(m_path), com::S_OK);
        ASSERT_EQ(m_writer.StartWrite(), com::S_OK);
    }

    std::string Body()
    {
        EXPECT_EQ(m_writer.EndWrite(), com::S_OK);
        std::string text = ReadFile(m_path);
        EXPECT_EQ(text.compare(0, DOCUMENT_START.size(), DOCUMENT_START), 0);
        text.erase(0, DOCUMENT_START.size());
        EXPECT_EQ(text.back(), '}'); // the document's own group
        text.pop_back();
        return text;
    }

    TempFolder m_folder;
    std::string m_path;
    CRtfCtl m_writer;
};

TEST_F(RtfWriterTest, FrameIsExactAndTheFileAppearsOnlyWhenComplete)
{
    EXPECT_FALSE(fs::exists(m_path)); // written under a temporary name
    m_writer.WriteHeaderFooter("Shelf {1}");
    m_writer.WriteString("\\par ");
    ASSERT_EQ(m_writer.EndWrite(), com::S_OK);
    EXPECT_EQ(ReadFile(m_path),
              "{\\rtf1\\ansi\\ansicpg1252\\uc1 {\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;"
              "\\red0\\green255\\blue255;\\red0\\green255\\blue0;\\red255\\green0\\blue255;\\red255\\green0\\blue0;"
              "\\red199\\green208\\blue218;\\red255\\green255\\blue255;\\red149\\green166\\blue185;"
              "\\red128\\green128\\blue128;\\red192\\green192\\blue192;\\red239\\green239\\blue239;"
              "\\red102\\green102\\blue153;}{\\info{\\title Orbica+ generated RTF Document}{\\author Orbica}}"
              "{\\header\\pard\\qc{\\fs50 Shelf \\{1\\}\\par}{\\fs18\\chdate\\par}\\par}{\\footer\\pard\\qc\\brdrt"
              "\\brdrs\\brdrw10\\brsp100\\fs18 Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of {\\field{\\*"
              "\\fldinst NUMPAGES}{\\fldrslt 1}} \\par}\\par }");
    EXPECT_EQ(fs::directory_iterator(m_folder.path())->path().filename(), "r.rtf"); // no temporary left
    std::string result;
    EXPECT_EQ(m_writer.Invoke("WriteString", {"x"}, &result), com::S_OK);
    EXPECT_EQ(result, "A");
    EXPECT_EQ(m_writer.Invoke("WriteString", {}, &result), com::E_INVALIDARG);
    EXPECT_EQ(m_writer.Invoke("WriteNothing", {}, &result), com::DISP_E_MEMBERNOTFOUND);
}

TEST_F(RtfWriterTest, StylesheetBracesCannotEndTheDocumentAndOpenGroupsAreClosed)
{
    m_writer.WriteString("}}}\\par {\\b {");     // two groups left open, three stray closings
    m_writer.WriteString("x\\");                 // a control symbol split over two writes
    m_writer.WriteString("}");
    m_writer.WriteSimpleCatTableHeader(false, false, false, false, false); // opens a group of its own
    ASSERT_EQ(m_writer.EndWrite(), com::S_OK);
    const std::string text = ReadFile(m_path);
    EXPECT_EQ(docforge_test::GroupBalance(text), 0);
    EXPECT_NE(text.find("\\par {\\b {x\\}"), std::string::npos);
}

TEST(RtfTextTest, ValuesAreEscapedPerCodePoint)
{
    const std::pair<std::string, std::string> cases[] = {
        {"A{b}\\c", "A\\{b\\}\\\\c"},
        {"\\par x", "\\\\par x"},
        {"tab\tline\r\nbell\x07" "del\x7F", "tab\\tab line\\line belldel"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\\'e9 \\'80"},                     // code page 1252
        {"\xD0\x96", "\\u1046?"},                                          // Cyrillic
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\\u26085?\\u26412?"},                // CJK
        {"\xEF\xBC\xBC", "\\u-196?"},                                      // above 0x7FFF: signed
        {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},                        // emoji: a surrogate pair
        {"\xC0\xAF\xFF", "\\u-3?\\u-3?\\u-3?"},                             // malformed: U+FFFD each
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(RtfEscaped(input), expected) << input;
    EXPECT_EQ(RtfRaw("{\\b \xD0\x96}"), "{\\b \\u1046?}");
    EXPECT_EQ(FillPattern("%s and %d%%", {"50%d", "7"}), "50%d and 7%%");
}

TEST_F(RtfWriterTest, CategoryTableColumnsFollowTheFlags)
{
    struct Case {
        bool flags[5];
        std::vector<std::string> edges; // \cellx of the heading row, in order
    };
    const Case cases[] = {
        {{false, false, false, false, false}, {"2743"}},
        {{false, false, false, true, false}, {"2743", "8797"}},
        {{true, false, true, false, false}, {"2743", "4909", "8797"}},
        {{true, true, true, true, true}, {"2743", "4909", "6178", "7797", "8797"}},
        {{false, false, false, false, true}, {"2743", "8797"}},
    };
    for (const Case& c : cases) {
        CRtfCtl writer;
        const std::string path = m_folder.path() + "/t.rtf";
        writer.put_OutFileName(path);
        writer.StartWrite();
        writer.WriteSimpleCatTableHeader(c.flags[0], c.flags[1], c.flags[2], c.flags[3], c.flags[4]);
        writer.EndWrite();
        const std::string text = ReadFile(path);
        std::vector<std::string> edges;
        for (size_t at = text.find("\\cellx"); at != std::string::npos; at = text.find("\\cellx", at + 1))
            edges.push_back(text.substr(at + 6, text.find_first_not_of("0123456789", at + 6) - at - 6));
        EXPECT_EQ(edges, c.edges);
    }
}

TEST_F(RtfWriterTest, CategoryRowsAreExact)
{
    m_writer.WriteSimpleCatTableHeader(false, false, false, true, true);
    m_writer.WriteSimpleCatRow("A{b}\\c", "", "", "", "{9}", "Note");
    m_writer.WriteSimpleCatRow("Two", "", "", "", "1", "");
    const std::string body = Body();
    const std::string rows = body.substr(body.find("\\pard\\intbl\\row") + 15);
    const std::string start =
        "\\trowd\\trgaph108\\trrh338\\trleft-108 \\trbrdrt\\brdrs\\brdrw45\\brdrcf8 \\trbrdrl\\brdrs\\brdrw45\\brdrcf8 "
        "\\trbrdrb\\brdrs\\brdrw45\\brdrcf8 \\trbrdrr\\brdrs\\brdrw45\\brdrcf8 \\trbrdrh\\brdrs\\brdrw45\\brdrcf8 "
        "\\trbrdrv\\brdrs\\brdrw45\\brdrcf8 \n\\trftsWidth1\\trftsWidthB3\\trftsWidthA3\\trautofit1\\trpaddl108"
        "\\trpaddr108\\trpaddfl3\\trpaddft3\\trpaddfb3\\trpaddfr3";
    const std::string borders = "\\clbrdrt\\brdrs\\brdrw45\\brdrcf8 \\clbrdrl\\brdrs\\brdrw45\\brdrcf8 \\clbrdrb\\brdrs"
                                "\\brdrw45\\brdrcf8 \\clbrdrr\\brdrs\\brdrw45\\brdrcf8 ";
    const auto tail = [](int shading, int width, int edge) {
        const std::string s = std::to_string(shading);
        return "\\clcfpat1\\clcbpat8\\clshdng" + s + "\\cltxlrtb\\clftsWidth3\\clwWidth" + std::to_string(width) +
               "\\clcbpatraw8\\clcfpatraw1\\clshdngraw" + s + " \\cellx" + std::to_string(edge);
    };
    const auto cell = [&](int shading, int width, int edge) { return "\\clvertalc\n" + borders + tail(shading, width, edge); };
    const auto commentRow = [&](int shading, const std::string& comment) {
        return start + "\\clvertalc\n" + borders + "\\clbrdrt\\brdrs\\brdrw45\\brdrcf8 " + tail(shading, 2851, 2743) +
               "\n\\clvertalc" + borders + tail(shading, 6054, 8797) +
               "\\pard\\intbl\\qc\\fs22\\cell \\pard\\intbl\\ql\\fs22 " + comment + "\\cell\n\\pard\\intbl\\row";
    };
    // The name and comment escaped, the price too (no value can open a group).
    const std::string expected =
        start + "\\clvmgf" + cell(500, 2851, 2743) + cell(500, 1000, 8797) +
        "\\pard\\intbl\\qc\\fs22\\b A\\{b\\}\\\\c\\b0\\cell\\pard\\intbl\\qc\\fs22 \\{9\\}\\cell\\pard\\intbl\\row" +
        commentRow(500, "Note") + start + "\\clvmgf" + cell(1000, 2851, 2743) + cell(1000, 1000, 8797) +
        "\\pard\\intbl\\qc\\fs22\\b Two\\b0\\cell\\pard\\intbl\\qc\\fs22 1\\cell\\pard\\intbl\\row" +
        commentRow(1000, "") + "}"; // the heading row's group, closed by EndWrite
    EXPECT_EQ(rows, expected);
}

TEST_F(RtfWriterTest, DiscRowsUseTheSlotOfTheirLayout)
{
    const auto& slots = RowTemplates();
    struct Case {
        bool cover, items;
        const char* capacity;
        size_t slot;
        size_t headingSlot;
    };
    const Case cases[] = {
        {false, false, "", 7, 9}, {false, true, "", 6, 9}, {false, false, "650", 5, 9}, {false, true, "650", 4, 9},
        {true, false, "", 3, 8},  {true, true, "", 2, 8},  {true, false, "650", 1, 8},  {true, true, "650", 0, 8},
    };
    for (const Case& c : cases) {
        CRtfCtl writer;
        const std::string path = m_folder.path() + "/d.rtf";
        writer.put_OutFileName(path);
        writer.StartWrite();
        writer.WriteFileCDPart(c.cover, "", c.items, "", "Disc {x}", c.capacity, "", "", "", "");
        writer.WriteFileItemPart(true, false, "", "", "");
        writer.EndWrite();
        std::string expected = slots[c.slot] + "\\pard\n\\plain \\qc " + (c.cover ? "\\cell " : "") +
                               "\\pard\\qc\\fs24\\b Disc \\{x\\}\\b0\\cell";
        if (*c.capacity)
            expected += "\\pard\\qj\\f0\\fs20 Capacity: \\b 650M\\b0\n\\f1\\cell";
        expected += "\\pard\\row " + slots[c.headingSlot];
        const std::string text = ReadFile(path);
        EXPECT_EQ(text.substr(DOCUMENT_START.size(), expected.size()), expected) << c.slot;
    }
    EXPECT_TRUE(slots[7].ends_with("\\clbrdrb\\brdrs\\brdrw45\\brdrcf7  \\clbrdrl\\brdrs\\brdrw45\\brdrcf7 "
                                   "\\clbrdrr\\brdrs\\brdrw45\\brdrcf7 \\clcbpat12\\cltxlrtb\\clftsWidth3"
                                   "\\clwWidth5812\\clcbpatraw12 \\cellx9861"));
    EXPECT_NE(slots[0].find("\\clbrdrt\\brdrs\\brdrw45\\brdrcf7 "), std::string::npos);
}

TEST_F(RtfWriterTest, AudioRowFileLinesAndTrackLinesAreExact)
{
    m_writer.WriteAudioCDPart(false, true, true, "", "Alb", " Art{ist} ", "", "1999", "", "", "", "", "Shelf 2");
    m_writer.WriteFileItemPart(false, true, "docs", "2024-01-02 10:00", "");
    m_writer.WriteFileItemPart(false, false, " a{b}.txt ", "2024-01-03", "20");
    m_writer.WriteAudioItemPart(true, "", "", "", "x", "", "");
    for (const char* title : {"One", "Two", "Th{ree}"})
        m_writer.WriteAudioItemPart(false, title, "3:05", "", "Perf\\", "", "");
    const std::string body = Body();
    const std::string expected =
        RowTemplates()[4] + "\\pard\n\\plain \\qc \\pard\\qc\\fs24\\b Alb\\b0\\cell" +
        "\\pard\\ql\\f0\\fs20 Artist: \\b Art\\{ist\\}\\b0\\par Year: \\b 1999\\b0\\tab \\par Location: \\b Shelf "
        "2\\b0\n\\f1\\cell\\pard\\row " +
        "\\nowidctlpar\\intbl\\faauto{\\tab" + FOLDER_ICON + "\\tab}{\\fs20 docs\\tab\\b 2024-01-02 10:00\\b0}" +
        "{\\fs20 \\par}{\\tab" + FILE_ICON + "\\tab}{\\fs20 a\\{b\\}.txt\\tab Size: 20\\tab\\b 2024-01-03\\b0}" +
        RowTemplates()[9] + "\\nowidctlpar\\intbl\\faauto\\par{\\fs20 Track Info | Performer}" +
        "\\nowidctlpar\\intbl\\faauto\\par\\tab{\\fs20 1. One}{\\fs20\\b   3:05\\b0}{\\fs20\\cf9\\tab Perf\\\\\\cf0}" +
        "\\nowidctlpar\\intbl\\faauto\\par\\tab{\\fs20 2. Two}{\\fs20\\b   3:05\\b0}{\\fs20\\cf9\\tab Perf\\\\\\cf0}" +
        "\\nowidctlpar\\intbl\\faauto\\par\\tab{\\fs20 3. Th\\{ree\\}}{\\fs20\\b   3:05\\b0}{\\fs20\\cf9\\tab "
        "Perf\\\\\\cf0}";
    EXPECT_EQ(body, expected);
}

TEST(CoverThumbnailTest, FitsInto64AndWritesThePictureGroup)
{
    const std::tuple<int, int, int, int> sizes[] = {{200, 100, 64, 32}, {48, 48, 48, 48}, {100, 300, 21, 64}};
    for (const auto& [w, h, fw, fh] : sizes) {
        int width = 0, height = 0;
        FitCover(w, h, &width, &height);
        EXPECT_EQ(std::make_pair(width, height), std::make_pair(fw, fh)) << w << "x" << h;
    }
    CoverThumbnail thumbnail;
    thumbnail.width = 64;
    thumbnail.height = 32;
    thumbnail.encoded = "\x01\xAB";
    EXPECT_EQ(PictureGroup(thumbnail), "{\\pict\\picw1693\\pich846\\picwgoal960\\pichgoal480\\jpegblip 01ab }");
    EXPECT_FALSE(MakeCoverThumbnail("not a picture", &thumbnail));
}

TEST(RtfWriterFailureTest, NoPathOrNoFolderFailsAndLeavesNothing)
{
    TempFolder folder;
    CRtfCtl writer;
    std::optional<std::string> path = "x";
    writer.get_OutFileName(&path);
    EXPECT_FALSE(path.has_value());
    EXPECT_EQ(writer.StartWrite(), com::E_FAIL);
    writer.put_OutFileName(folder.path() + "/missing/r.rtf");
    EXPECT_EQ(writer.StartWrite(), com::E_FAIL);
    EXPECT_TRUE(writer.failure());
    std::string result;
    EXPECT_EQ(writer.Invoke("WriteString", {"x"}, &result), com::S_OK); // nothing open: nothing written
    EXPECT_EQ(result, "A");

    {
        CRtfCtl abandoned; // released between StartWrite and EndWrite
        abandoned.put_OutFileName(folder.path() + "/half.rtf");
        ASSERT_EQ(abandoned.StartWrite(), com::S_OK);
        abandoned.WriteString("text");
    }
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

} // namespace
