// The xmcd parser: a full record, and the lines it refuses.
#include "drives/cddb/XmcdParser.h"

#include <gtest/gtest.h>

namespace orbica::drives::test {
namespace {

TEST(XmcdParserTest, ReadsAFullRecord)
{
    // The record packs the special forms together: two ids on one line, a title split over two
    // DTITLE lines, offsets set off by a tab or by blanks, and escapes. The doubled backslashes
    // are C++ spelling; the parser sees a single backslash followed by n.
    const std::string text = "# xmcd CD database file\n#\n# Track frame offsets:\n#\t150\n#   18150\n#\n"
                             "# Disc length: 600 seconds\n# Revision: 7\nDISCID=0a025802,0a025803\n"
                             "DTITLE=Some Artist / A Very Long Ti\nDTITLE=tle\nDYEAR=2001\nDGENRE=Jazz\n"
                             "TTITLE0=One\nTTITLE1=Two\\nlines\nEXTD=Back\\\\slash\nEXTT1=note\nPLAYORDER=\n";
    CddbDiscRecord record;
    Error error;
    ASSERT_TRUE(ParseXmcd(text, &record, &error)) << error.describe();
    EXPECT_EQ(record.discIds, (std::vector<std::string>{"0a025802", "0a025803"}));
    EXPECT_EQ(record.artist, "Some Artist");
    // Repeated keys are joined with nothing in between, so "A Very Long Ti" and "tle" become one
    // word again.
    EXPECT_EQ(record.title, "A Very Long Title");
    EXPECT_EQ(record.year, "2001");
    EXPECT_EQ(record.genre, "Jazz");
    EXPECT_EQ(record.trackTitles, (std::vector<std::string>{"One", "Two\nlines"}));
    EXPECT_EQ(record.extendedData, "Back\\slash");
    // Only EXTT1 is given. Track 0 gets an empty entry so that the position in the list still
    // equals the track number in the key.
    EXPECT_EQ(record.trackExtendedData, (std::vector<std::string>{"", "note"}));
    EXPECT_EQ(record.trackOffsets, (std::vector<int>{150, 18150}));
    EXPECT_EQ(record.discLengthSeconds, 600);
    EXPECT_EQ(record.revision, 7);
}

TEST(XmcdParserTest, RefusesWhatIsNotARecord)
{
    struct Case {
        const char* what;
        std::string text;
        // Only a part of the expected error, searched for as a substring, so the wording around it
        // may change.
        const char* message;
    };
    // Each text breaks one rule. Keys number tracks from 0 and a CD holds at most 99, so TTITLE98
    // would be the last one and TTITLE99 is refused as unknown.
    const std::vector<Case> cases = {
        {"no xmcd mark", "DISCID=1\n", "line 1 of the disc record: the record does not start"},
        {"a line without =", "# xmcd\nDISCID=1\nnonsense\n", "line 3 of the disc record: not a KEY=value line"},
        {"an unknown key", "# xmcd\nDISCID=1\nCOLOUR=red\n", "unknown key \"COLOUR\""},
        {"track 99", "# xmcd\nDISCID=1\nTTITLE99=x\n", "unknown key \"TTITLE99\""},
        {"a bad disc length", "# xmcd\n# Disc length: many seconds\nDISCID=1\n", "not a number of seconds"},
        {"no disc id", "# xmcd\nDTITLE=x\n", "has no DISCID"},
        {"empty", "", "is empty"},
        {"a huge value", "# xmcd\nDISCID=1\n" + [] {
             // 70 pieces of 1000 characters make 70000, more than the 65536 of 64 KB. Each line is
             // short, so the limit has to apply to the joined value.
             std::string lines;
             for (int i = 0; i < 70; ++i)
                 lines += "EXTD=" + std::string(1000, 'x') + "\n";
             return lines;
         }(), "longer than 64 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CddbDiscRecord record;
        Error error;
        EXPECT_FALSE(ParseXmcd(c.text, &record, &error));
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
}

// The artist ends at the first " / ": a slash inside a name is no separator.
TEST(XmcdParserTest, DiscTitleSplitsAtTheSpacedSlashOnly)
{
    // A slash without blanks around it stays part of the name, and a second spaced slash stays in
    // the title. With no separator the whole text is the title and the artist is empty.
    const struct {
        const char* text;
        const char* artist;
        const char* title;
    } cases[] = {
        {"AC/DC / Back in Black", "AC/DC", "Back in Black"},
        {"Artist / Title / Part 2", "Artist", "Title / Part 2"},
        {"  Band  /  Album ", "Band", "Album"},
        {"Only A Title", "", "Only A Title"},
        {"Either/Or", "", "Either/Or"},
    };
    for (const auto& c : cases) {
        // The old value shows that the artist is overwritten even when the text has none.
        std::string artist = "old", title;
        SplitDiscTitle(c.text, &artist, &title);
        EXPECT_EQ(artist, c.artist) << c.text;
        EXPECT_EQ(title, c.title) << c.text;
    }
    // The same split is checked once more through the parser, to show that DTITLE goes by this
    // rule too.
    CddbDiscRecord record;
    Error error;
    ASSERT_TRUE(ParseXmcd("# xmcd\nDISCID=0a0b0c0d\nDTITLE=AC/DC / Back in Black\n", &record, &error))
        << error.describe();
    EXPECT_EQ(record.artist, "AC/DC");
    EXPECT_EQ(record.title, "Back in Black");
}

} // namespace
} // namespace orbica::drives::test
