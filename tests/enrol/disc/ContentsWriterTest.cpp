// The single-disc contents document, made from the entry and its own
// content stream.
#include "DiscTestSupport.h"

#include "catalogue/library/CDiscContentsWriter.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/NodeLookup.h"

#include <gtest/gtest.h>

namespace orbica::enrol::test {
namespace {

// Enrols discs in a test library, lets the writer turn the entry and its content stream into XML,
// and parses that XML back to compare it. The helper below makes one writer call, checks its
// return value and hands out the document, plus the text argument if the test asks for it. The
// names are listed in the order of the entry's kind number, so kind 1 gives "Audio CD"; moving one
// would mislabel discs.
const std::vector<std::string> MEDIA_NAMES = {"Unknown", "Audio CD", "Data CD", "CD-Extra"};

std::string Write(TestLibrary& library, uint16_t n, bool expectOk = true, std::string* result = nullptr)
{
    library::CDiscContentsWriter writer(MEDIA_NAMES);
    // A marker value: a test can tell a text the writer left alone from one it emptied or filled.
    std::string text = "unchanged";
    EXPECT_EQ(writer.Write(library.doc(), library.file().GetStorage(), library.category(), n, &text), expectOk);
    if (result)
        *result = text;
    return writer.Output();
}

TEST(DiscContents, AudioEntryWithItsTracks)
{
    TestLibrary library;
    DiscRig rig("audio-isrc-from-3.json");
    DiscEnrolRequest request;
    request.album = "Rock & Roll";
    request.price = "12.50";
    uint16_t n = 0;
    ASSERT_EQ(AddDisc(library, rig, request, nullptr, nullptr, &n), EnrolResult::Done);
    std::string result;
    const std::string xml = Write(library, n, true, &result);
    EXPECT_EQ(result, "unchanged") << "no cover, no cover path";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
    pugi::xml_node contents = doc.child("Contents");
    EXPECT_EQ(ChildNames(contents), (std::vector<std::string> {"album", "cd-type", "tracks", "length", "price",
                                                               "track-item", "track-item", "track-item",
                                                               "track-item"}));
    // Searched in the raw text, because a parser returns the same value for CDATA and for an
    // escaped ampersand.
    EXPECT_NE(xml.find("<album><![CDATA[Rock & Roll]]></album>"), std::string::npos) << xml;
    EXPECT_STREQ(contents.child_value("cd-type"), "Audio CD");
    // The whole disc plays 960 seconds: 960 / 60 = 16 minutes and 0 seconds, written without a
    // padding zero, unlike the "4:00" of a track.
    EXPECT_STREQ(contents.child_value("length"), "16:0");
    pugi::xml_node third = contents.child("track-item").next_sibling().next_sibling();
    EXPECT_STREQ(third.child_value("track-name"), "Track 3");
    EXPECT_STREQ(third.child_value("track-length"), "4:00");
    EXPECT_STREQ(third.child_value("track-ISRC"), "GBAYE0601498");
}

TEST(DiscContents, CdExtraCountsAndListsOnlyItsAudioTracks)
{
    TestLibrary library;
    DiscRig rig("cd-extra.json");
    uint16_t n = 0;
    ASSERT_EQ(AddDisc(library, rig, {}, nullptr, nullptr, &n), EnrolResult::Done);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(Write(library, n).c_str()));
    pugi::xml_node contents = doc.child("Contents");
    // The disc has 13 tracks; the data track is left out of both the number and the list.
    EXPECT_STREQ(contents.child_value("tracks"), "12");
    EXPECT_EQ(std::distance(contents.children("track-item").begin(), contents.children("track-item").end()), 12);
}

TEST(DiscContents, MissingEntryAndEntryWithoutFields)
{
    TestLibrary library;
    std::string result;
    library::CDiscContentsWriter writer;
    EXPECT_FALSE(writer.Write(library.doc(), library.file().GetStorage(), library.category(), 9, &result));
    // On failure the text argument carries the message, while a successful call without a cover
    // leaves it alone.
    EXPECT_EQ(result, library::INVALID_DISC_TEXT);
    EXPECT_TRUE(writer.Output().empty());

    // An entry without fields or content stream: an empty root.
    uint16_t n = library::AddDisc(library.doc(), library.category(), "");
    ASSERT_NE(n, 0);
    library::FindDisc(library.doc(), library.category(), n).remove_child("h");
    // A bare entry still counts as success, so the helper keeps its default expectation and the
    // output must parse.
    const std::string xml = Write(library, n);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
    EXPECT_FALSE(doc.child("Contents").first_child()) << xml;
}

} // namespace
} // namespace orbica::enrol::test
