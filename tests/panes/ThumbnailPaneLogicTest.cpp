// The thumbnail pane's rules: which rows are pictures and whether the pane
// is offered, bounded reads of their "thu" records, tooltips, and the paths
// that open and explore may use.
#include "panes/thumbs/ThumbnailPaneLogic.h"

#include "panes/files/FilesPaneLogic.h"

#include "catalogue/CCatalogXmlDoc.h"
#include "platform/storage/MemoryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orbica;
using namespace orbica::panes;

namespace {

// The length goes in as four bytes, lowest first, ahead of the payload: the nine bytes of
// "JPEGBYTES" give 09 00 00 00 and then the text.
std::string Record(const std::string& bytes)
{
    std::string record(4, '\0');
    for (int i = 0; i < 4; ++i)
        record[static_cast<size_t>(i)] = static_cast<char>(bytes.size() >> (8 * i));
    return record + bytes;
}

// Rows in name order: a.png (no thumbnail), b.jpg (record at 3, a comment
// in several CDATA pieces), c.txt (no picture), d.gif (record offset past
// the stream), e.png (a record whose length runs past the stream).
class ThumbnailPaneLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The three leading bytes put the good record at offset 3, the value in b.jpg's y element.
        // It takes 4 + 9 bytes, so m_truncatedAt becomes 16 and e.png's y is written as "10".
        m_stream = "abc" + Record("JPEGBYTES");
        m_truncatedAt = m_stream.size();
        // This length claims 65535 bytes where five follow. The explicit count of 4 keeps the two
        // zero bytes, at which a plain C string would end.
        m_stream += std::string("\xFF\xFF\x00\x00", 4) + "short";
        // The rows stand out of name order, so the order the tests expect comes from SortItems.
        // Sizes in e are decimal, y is hexadecimal, and z packs height above width in hexadecimal:
        // 00200040 is 0x20 = 32 high and 0x40 = 64 wide, shown as 64x32.
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a1 xmlns=\"urn:CDs\">"
            "<b><c>e.png</c><e>5000000000</e><d>5F5E1000</d><z>00100010</z><y>" + Hex(m_truncatedAt) + "</y><h>24</h></b>"
            "<b><c>c.txt</c><e>3</e></b>"
            "<b><c>a.png</c><e>1234</e><z>00200040</z><h>8</h><a3>Maker &amp; Co</a3><a7>3</a7></b>"
            "<b><c>d.gif</c><e>10</e><z>00010001</z><y>FFFFFF</y></b>"
            "<b><c>b.jpg</c><e>2000</e><z>01000200</z><y>3</y><h>24</h><a2>2024-05-01</a2>"
            // a comment as the content writer stores "sea & sky\r\nat dawn": CDATA split around the CR
            "<v><![CDATA[sea & sky]]>&#13;<![CDATA[\nat dawn]]></v></b>"
            "</a1>";
        // Success is false here, while LoadFolder below answers true.
        ASSERT_FALSE(m_doc.LoadXml(xml));
        EntryContext entry;
        entry.location = "/media/photos";
        m_files.ShowContent(&m_doc, "col-1.xml", entry);
        ASSERT_TRUE(m_files.LoadFolder(""));
        m_files.SortItems(FilesPaneLogic::COLUMN_NAME, true);
    }
    static std::string Hex(uint64_t value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
        return text;
    }

    CCatalogXmlDoc m_doc;
    FilesPaneLogic m_files;
    std::string m_stream;
    uint64_t m_truncatedAt = 0;
};

TEST_F(ThumbnailPaneLogicTest, PicturesInRowOrderAndThePaneOfferedWhenAnyHasAThumbnail)
{
    const std::vector<PictureInfo> pictures = ThumbnailPaneLogic::CollectPictures(m_files);
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_EQ(pictures[0].name, "a.png");
    EXPECT_EQ(pictures[1].name, "b.jpg");
    EXPECT_EQ(pictures[2].name, "d.gif");
    EXPECT_EQ(pictures[3].name, "e.png");
    EXPECT_EQ(pictures[0].thumbOffset, -1);
    EXPECT_EQ(pictures[1].thumbOffset, 3);
    EXPECT_EQ(pictures[0].dimensions, "64x32x256");
    EXPECT_EQ(pictures[1].dimensions, "512x256x24b");
    EXPECT_EQ(pictures[3].size, 5000000000); // past 32 bits
    // The first picture has no thumbnail; a later one has.
    EXPECT_TRUE(ThumbnailPaneLogic::AnyThumbnail(pictures));
    EXPECT_FALSE(ThumbnailPaneLogic::AnyThumbnail({pictures[0]}));
    EXPECT_FALSE(ThumbnailPaneLogic::AnyThumbnail({}));
}

TEST_F(ThumbnailPaneLogicTest, RecordsAreReadOnlyWithinTheStream)
{
    const std::vector<PictureInfo> pictures = ThumbnailPaneLogic::CollectPictures(m_files);
    storage::MemoryStream stream(m_stream);
    // The old text shows whether a call replaces or clears the buffer; ReadThumbnail answers false
    // on success and true on refusal.
    std::string bytes = "stale";
    EXPECT_FALSE(ThumbnailPaneLogic::ReadThumbnail(stream, pictures[1], bytes));
    EXPECT_EQ(bytes, "JPEGBYTES");
    // Index 0 has no offset, 2 points to 0xFFFFFF in a stream of 25 bytes, and 3 claims more than
    // is left. Each must be refused with the buffer emptied.
    for (size_t index : {0u, 2u, 3u}) {
        bytes = "stale";
        EXPECT_TRUE(ThumbnailPaneLogic::ReadThumbnail(stream, pictures[index], bytes)) << pictures[index].name;
        EXPECT_EQ(bytes, "") << pictures[index].name;
    }
    PictureInfo huge = pictures[1];
    // The record is complete and one byte over the cap, so the limit alone makes the read fail.
    storage::MemoryStream capped(Record(std::string(ThumbnailPaneLogic::MAX_THUMBNAIL_BYTES + 1, 'x')));
    huge.thumbOffset = 0;
    EXPECT_TRUE(ThumbnailPaneLogic::ReadThumbnail(capped, huge, bytes));
}

TEST_F(ThumbnailPaneLogicTest, TooltipsCarryTheRecordedFacts)
{
    const std::vector<PictureInfo> pictures = ThumbnailPaneLogic::CollectPictures(m_files);
    PictureTooltipLabels labels;
    labels.programNames = {"", "Manual", "Normal", "Aperture priority"};
    // Program 3 selects labels.programNames[3]. a.png has no date, and an empty line stands where
    // b.jpg shows one.
    EXPECT_EQ(ThumbnailPaneLogic::TooltipText(pictures[0], labels),
              "a.png \n1,234 bytes\n64x32x256\n\nCamera maker: Maker & Co\nExposure program: Aperture priority");
    EXPECT_EQ(ThumbnailPaneLogic::TooltipText(pictures[1], labels),
              "b.jpg \n2,000 bytes\n512x256x24b\n2024-05-01\nComment: sea & sky\r\nat dawn");
}

TEST(ThumbnailPaneDimensionsTest, PalettesCountColoursDeeperPicturesTheirBits)
{
    // Up to 8 bits the last number is 2 to the power of bits, so 4 gives 16 colours; from 16 on it
    // is the bit count with a b, which keeps 4x3x16 and 4x3x16b apart.
    const struct {
        int bits;
        const char* text;
    } cases[] = {{0, "4x3x1"}, {1, "4x3x2"}, {4, "4x3x16"}, {8, "4x3x256"}, {16, "4x3x16b"}, {24, "4x3x24b"}, {32, "4x3x32b"}};
    for (const auto& c : cases)
        EXPECT_EQ(ThumbnailPaneLogic::DimensionsText(4, 3, c.bits), c.text) << c.bits;
}

TEST(ThumbnailPaneFileTest, OnlyAbsolutePathsInsideTheFolder)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* path; // "" refused
    };
    // Backslashes in the folder count as separators, and empty and "." parts drop out. A name must
    // be one plain component, so separators of either kind and ".." give "". The folder may not
    // climb either: photos\..\..\etc would otherwise end at /etc/passwd.
    const Case cases[] = {
        {"/media/photos", "a.png", "/media/photos/a.png"},
        {"/media/photos\\2024\\May", "a b.png", "/media/photos/2024/May/a b.png"},
        {"/media//photos/./x/", "a.png", "/media/photos/x/a.png"},
        {"media/photos", "a.png", ""},          // relative: the working folder would decide
        {"", "a.png", ""},                      // no location recorded
        {"/media/photos", "../secret", ""},
        {"/media/photos", "..", ""},
        {"/media/photos", "sub/a.png", ""},
        {"/media/photos", "sub\\a.png", ""},
        {"/media/photos\\..\\..\\etc", "passwd", ""},
        {"/media/photos", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbnailPaneLogic::PictureFile(c.folder, c.name), c.path) << c.folder << " + " << c.name;
}

} // namespace
