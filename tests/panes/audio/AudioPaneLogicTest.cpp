// The audio-CD pane's rows (read from an entry's content document, sorted,
// edited and written back) and its disc-information page.
#include "panes/audio/AudioPaneLogic.h"
#include "panes/audio/DiscInfoRenderer.h"

#include "../../enrol/disc/DiscTestSupport.h"

#include "catalogue/ResourceFolder.h"
#include "catalogue/library/LibrarySchema.h"
#include "platform/xml/XsltTransform.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orbica::panes {
namespace {

// A CD-Extra's root: a data folder and file before its tracks, and titles
// that sort by their leading numbers.
constexpr const char* CD_EXTRA_CONTENT = R"(<a xmlns="urn:CDs">
  <b><c>readme.txt</c><f>txt</f><e>10</e></b>
  <b><c>10 Outro</c><f>cda</f><e>4500</e><j>Band</j></b>
  <b><c>2 Intro</c><f>cda</f><e>9075</e><g>GBAYE0601498</g></b>
  <b><c>alpha</c><f>cda</f><e>4500</e></b>
  <b><c>Beta</c><f>cda</f><e>4500</e><k>Writer</k></b>
</a>)";

// LoadXml's result converts to true on failure, so EXPECT_FALSE here means "parsed". A constructor
// cannot use the ASSERT_ macros, which return from the function, so a bad fixture is reported but
// the test carries on with the document as it is.
struct Doc {
    explicit Doc(const char* xml) { EXPECT_FALSE(doc.LoadXml(xml)); }
    CCatalogXmlDoc doc;
};

// Collects one column from top to bottom as CellText gives it, that is, in the order shown. After
// a Sort the result is therefore the sorted order and not the order of the document.
std::vector<std::string> Column(const AudioPaneLogic& logic, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < logic.RowCount(); ++row)
        texts.push_back(logic.CellText(row, column));
    return texts;
}

TEST(AudioPaneRows, ReadFromTheContentDocument)
{
    Doc extra(CD_EXTRA_CONTENT);
    AudioPaneLogic logic;
    // The CD-Extra media type makes the reader leave out readme.txt, whose f is "txt", and keep
    // the four elements marked "cda". The same document is read again below as an audio CD, so the
    // difference comes from the media type alone.
    logic.ReadTracksFromContent(&extra.doc, library::MEDIA_CD_EXTRA);
    // Only the tracks of a CD-Extra, numbered from 1 whatever precedes them.
    EXPECT_EQ(Column(logic, AudioPaneLogic::COLUMN_NUMBER), (std::vector<std::string> {"1", "2", "3", "4"}));
    EXPECT_EQ(Column(logic, AudioPaneLogic::COLUMN_TITLE),
              (std::vector<std::string> {"10 Outro", "2 Intro", "alpha", "Beta"}));
    // The document holds the length in CD frames, 75 to the second: 9075 / 75 = 121 seconds, shown
    // as 2:01.
    EXPECT_EQ(logic.CellText(1, AudioPaneLogic::COLUMN_LENGTH), "2:01");
    EXPECT_EQ(logic.CellText(1, AudioPaneLogic::COLUMN_ISRC), "GBAYE0601498");
    EXPECT_EQ(logic.CellText(0, AudioPaneLogic::COLUMN_PERFORMER), "Band");
    // Row 3 is "Beta", the fifth element of the document: rows count from 0 and the data file
    // takes none.
    EXPECT_EQ(logic.CellText(3, AudioPaneLogic::COLUMN_COMPOSER), "Writer");

    // On an audio CD every file element is a track.
    logic.ReadTracksFromContent(&extra.doc, library::MEDIA_AUDIO_CD);
    // Reading again replaces the rows and does not add to them: five, not the four from before
    // plus five.
    EXPECT_EQ(logic.RowCount(), 5);
    // No document, or one without root: no rows.
    logic.ReadTracksFromContent(nullptr, 1);
    // The five rows of the previous read must go as well; a null document may not leave the last
    // entry's tracks on show.
    EXPECT_EQ(logic.RowCount(), 0);
    CCatalogXmlDoc empty;
    logic.ReadTracksFromContent(&empty, 1);
    EXPECT_EQ(logic.RowCount(), 0);
}

TEST(AudioPaneRows, SortOrders)
{
    Doc extra(CD_EXTRA_CONTENT);
    AudioPaneLogic logic;
    logic.ReadTracksFromContent(&extra.doc, library::MEDIA_CD_EXTRA);
    struct Case {
        int column;
        bool ascending;
        std::vector<std::string> titles;
    };
    // The cases run in this order on the same object, and the last one depends on the one before
    // it. By title, 2 comes before 10 because leading numbers compare as numbers, and "alpha"
    // comes before "Beta" because case does not count. By length, the three tracks of 4500 frames
    // tie and come before the one of 9075. Column -1 sorts nothing: it takes the number order left
    // by the fourth case and turns it round.
    const Case cases[] = {
        {AudioPaneLogic::COLUMN_TITLE, true, {"2 Intro", "10 Outro", "alpha", "Beta"}},
        {AudioPaneLogic::COLUMN_TITLE, false, {"Beta", "alpha", "10 Outro", "2 Intro"}},
        // Equal lengths go in title order (exact comparison: "B" < "a").
        {AudioPaneLogic::COLUMN_LENGTH, true, {"10 Outro", "Beta", "alpha", "2 Intro"}},
        {AudioPaneLogic::COLUMN_NUMBER, true, {"10 Outro", "2 Intro", "alpha", "Beta"}},
        {-1, false, {"Beta", "alpha", "2 Intro", "10 Outro"}}, // keeps the order, shown reversed
    };
    for (const Case& c : cases) {
        logic.Sort(c.column, c.ascending);
        // The column and direction are printed on failure, since the loop would otherwise not tell
        // which case went wrong.
        EXPECT_EQ(Column(logic, AudioPaneLogic::COLUMN_TITLE), c.titles) << c.column << " " << c.ascending;
    }
}

TEST(AudioPaneRows, EditsReachTheDocumentOnlyWhenCommitted)
{
    Doc extra(CD_EXTRA_CONTENT);
    AudioPaneLogic logic;
    logic.ReadTracksFromContent(&extra.doc, library::MEDIA_CD_EXTRA);
    // From here shown rows and track rows run in opposite directions: shown row 0 is "Beta",
    // TrackRows()[3], and shown row 3 is "10 Outro", TrackRows()[0]. SetCellText takes the shown
    // row, so an edit that ignored the sort would land on the wrong track.
    logic.Sort(AudioPaneLogic::COLUMN_NUMBER, false); // shown from the last track up
    // A refused edit returns false and must not mark the rows as modified. Number, ISRC and length
    // cannot be edited at all; a title is refused when it is empty or the same as before.
    EXPECT_FALSE(logic.SetCellText(0, AudioPaneLogic::COLUMN_NUMBER, "9"));
    EXPECT_FALSE(logic.SetCellText(0, AudioPaneLogic::COLUMN_ISRC, "X"));
    EXPECT_FALSE(logic.SetCellText(0, AudioPaneLogic::COLUMN_LENGTH, "1:00"));
    EXPECT_FALSE(logic.SetCellText(0, AudioPaneLogic::COLUMN_TITLE, "")) << "a track keeps a name";
    EXPECT_FALSE(logic.SetCellText(0, AudioPaneLogic::COLUMN_TITLE, "Beta")) << "unchanged";
    EXPECT_FALSE(logic.modified());
    // The angle brackets and ampersand have to survive being written to XML and read back, which
    // the second reader below checks.
    ASSERT_TRUE(logic.SetCellText(0, AudioPaneLogic::COLUMN_TITLE, "Beta <live> & loud"));
    // A performer, unlike a title, may be emptied. "Band" was there before, so the commit has an
    // element to remove.
    ASSERT_TRUE(logic.SetCellText(3, AudioPaneLogic::COLUMN_PERFORMER, ""));
    ASSERT_TRUE(logic.SetCellText(3, AudioPaneLogic::COLUMN_SONGWRITER, "Someone"));
    EXPECT_TRUE(logic.modified());
    const std::string before = extra.doc.GetRoot().first_child().next_sibling().child_value("c");
    EXPECT_EQ(before, "10 Outro") << "nothing written before the commit";
    EXPECT_EQ(logic.TrackRows()[3].title, "Beta <live> & loud") << "the edit went to the row shown";

    ASSERT_TRUE(logic.CommitEdits(extra.doc));
    EXPECT_FALSE(logic.modified());
    // A second object reads the committed document, so the checks see what was really written and
    // not the rows the first object still holds.
    AudioPaneLogic again;
    again.ReadTracksFromContent(&extra.doc, library::MEDIA_CD_EXTRA);
    EXPECT_EQ(again.TrackRows()[3].title, "Beta <live> & loud");
    EXPECT_EQ(again.TrackRows()[3].composer, "Writer") << "untouched texts stay";
    EXPECT_EQ(again.TrackRows()[0].performer, "");
    EXPECT_EQ(again.TrackRows()[0].songwriter, "Someone");
    // The first child is readme.txt and its next sibling is "10 Outro", the track whose performer
    // was emptied. The whole j element has to be gone, not left behind without text.
    EXPECT_FALSE(extra.doc.GetRoot().first_child().next_sibling().child("j")) << "an emptied text goes";
    // Parts of the element that the pane does not edit come through the commit unchanged.
    EXPECT_STREQ(extra.doc.GetRoot().first_child().next_sibling().child_value("f"), "cda");

    // Given up, an edit leaves the document and the rows as they were.
    ASSERT_TRUE(again.SetCellText(1, AudioPaneLogic::COLUMN_TITLE, "Dropped"));
    again.DiscardEdits();
    EXPECT_FALSE(again.modified());
    EXPECT_EQ(again.TrackRows()[1].title, "2 Intro");
    // With nothing modified, CommitEdits returns false, so its result tells whether there was
    // anything to write.
    EXPECT_FALSE(again.CommitEdits(extra.doc));
}

// Googletest builds a new fixture object for each test, so the tests share neither the temporary
// folder nor the files in it. SetUp names the resource folder as the one stylesheets may read from
// before a test makes its renderer.
class DiscInfoPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_resources = FindResourceFolder();
        xml::SetXsltReadableFolder(m_resources);
    }
    std::string m_resources;
    enrol::test::TempFolder m_folder;
};

TEST_F(DiscInfoPage, BuiltInStylesheetShowsTheEntryAsText)
{
    enrol::test::TestLibrary library;
    enrol::test::DiscRig rig("audio-isrc-from-3.json");
    enrol::DiscEnrolRequest request;
    // Album and artist carry markup characters and quotes, so the page can be checked for showing
    // them as text.
    request.album = "<script>alert(1)</script> & Co";
    request.artist = "The \"Band\"";
    request.year = "1999";
    uint16_t n = 0;
    // AddDisc hands back the new entry's number in n, which Render needs further down to find the
    // entry. ASSERT stops the test here if the disc was not added.
    ASSERT_EQ(enrol::test::AddDisc(library, rig, request, nullptr, nullptr, &n), enrol::EnrolResult::Done);

    DiscInfoRenderer renderer(m_resources);
    renderer.SetMediaTypeNames({"Unknown", "Audio CD"});
    bool newlySet = false;
    // Two results come back: the return value is an error, false when all went well, and newlySet
    // tells whether this call compiled a stylesheet.
    ASSERT_FALSE(renderer.LoadStylesheet("", &newlySet));
    EXPECT_TRUE(newlySet);
    ASSERT_FALSE(renderer.LoadStylesheet("", &newlySet));
    EXPECT_FALSE(newlySet) << "the same setting compiles nothing again";

    DiscInfoCaptions captions;
    captions.discInfo = "Über die Scheibe";
    captions.tracks = "Pistes";      // every caption comes from the language
    captions.trackLength = "Durée";
    std::string html;
    ASSERT_FALSE(renderer.Render(library.doc(), library.file().GetStorage(), library.category(), n, "tok42",
                                 captions, &html));
    // This holds only while the built-in stylesheet writes no plain script tag of its own; adding
    // one there would make this check fail although the album is still escaped.
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; Co"), std::string::npos) << html;
    EXPECT_NE(html.find("Über die Scheibe"), std::string::npos);
    EXPECT_NE(html.find(">Pistes<"), std::string::npos) << html;
    // The caption is looked up as plain UTF-8, so output that wrote the accented letter as a
    // character reference would not match.
    EXPECT_NE(html.find("<th class=\"length\">Durée</th>"), std::string::npos) << html;
    EXPECT_NE(html.find("1999"), std::string::npos);
    EXPECT_NE(html.find("Track 3"), std::string::npos);
    EXPECT_NE(html.find("GBAYE0601498"), std::string::npos);
    // The cover's URL is always given; without a picture it stays hidden.
    // (the HTML output escapes "|" in the URL; the protocol decodes it)
    EXPECT_NE(html.find("orbica:%2F%2Fpointer=%7Ctok42%7Cstream=%7Cimg"), std::string::npos) << html;
    EXPECT_NE(html.find("16:00"), std::string::npos) << "the playing time with two-digit seconds";
    EXPECT_NE(html.find("visibility:hidden"), std::string::npos);

    // An entry that does not exist is an error, not an empty page.
    EXPECT_TRUE(renderer.Render(library.doc(), library.file().GetStorage(), library.category(), 999, "t", captions,
                                &html));
}

TEST_F(DiscInfoPage, UserStylesheetFromTheSettingAndItsFailures)
{
    enrol::test::TestLibrary library;
    enrol::test::DiscRig rig("audio-one-track.json");
    uint16_t n = 0;
    ASSERT_EQ(enrol::test::AddDisc(library, rig, {}, nullptr, nullptr, &n), enrol::EnrolResult::Done);
    // The output is plain text, which makes it easy to compare. Genre receives a caption and
    // discLabel a text of the entry, so both kinds of parameter are covered, and the count shows
    // that the tracks reach the stylesheet as track-item elements under Contents.
    const std::string mine = m_folder.File("mine.xsl", R"xsl(<xsl:stylesheet version="1.0"
        xmlns:xsl="http://www.w3.org/1999/XSL/Transform"><xsl:param name="Genre"/>
        <xsl:param name="discLabel"/>
        <xsl:output method="text"/><xsl:template match="/">MINE <xsl:value-of select="$Genre"/> <xsl:value-of select="$discLabel"/>
        <xsl:value-of select="count(Contents/track-item)"/></xsl:template></xsl:stylesheet>)xsl");
    // The start tag is never closed, so this is not even well-formed XML.
    const std::string broken = m_folder.File("broken.xsl", "<xsl:stylesheet");

    DiscInfoRenderer renderer(m_resources);
    bool newlySet = false;
    // Another stylesheet is loaded first, so that the next call is a change of setting and not a
    // first load.
    ASSERT_FALSE(renderer.LoadStylesheet("", &newlySet));
    ASSERT_FALSE(renderer.LoadStylesheet(mine, &newlySet));
    EXPECT_TRUE(newlySet) << "a changed setting compiles the new stylesheet";
    std::string html;
    DiscInfoCaptions captions;
    captions.genre = "Gattung";
    ASSERT_FALSE(renderer.Render(library.doc(), library.file().GetStorage(), library.category(), n, "t", captions,
                                 &html));
    // XSLT drops stylesheet text that is nothing but white space, so the blanks between the
    // value-of elements vanish: "MINE " + "Gattung" + "AUDIO CD" + "1". The substr trims the end;
    // if the output were all blanks, find_last_not_of would give npos, npos + 1 is 0, and the
    // comparison would see an empty text.
    EXPECT_EQ(html.substr(0, html.find_last_not_of(" \n") + 1), "MINE GattungAUDIO CD1") << html;

    EXPECT_TRUE(renderer.LoadStylesheet(broken, &newlySet));
    // A failed load also drops the stylesheet that worked before, so the renderer does not go on
    // using one that no longer matches the setting.
    EXPECT_FALSE(renderer.HasStylesheet());
    EXPECT_TRUE(renderer.LoadStylesheet(broken, &newlySet)) << "a failed setting is tried again, not kept";
    EXPECT_TRUE(renderer.LoadStylesheet(m_folder.path() + "/absent.xsl", &newlySet));
    // The same file was compiled earlier in this test, but the failures in between dropped it, so
    // it has to be compiled again and newlySet is true once more.
    ASSERT_FALSE(renderer.LoadStylesheet(mine, &newlySet));
    EXPECT_TRUE(newlySet);
}

} // namespace
} // namespace orbica::panes
