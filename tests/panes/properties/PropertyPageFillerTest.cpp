// The property pages as filled from a small library document: which page
// each node gets, the values of every page kind, the totals, and that
// filling leaves the document as it was.
#include "panes/properties/PropertyPageFiller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbica::panes {
namespace {

// 1 Music: audio CD 1 (year 0, 3599 s), CD-Extra 2, DVD 3, data CD 4 (no "p")
// 2 Mixed: folder 1 with two exceptions, audio CD 2 (1999), category 3 (empty)
// 3 Folders: folder 1 only; entry 9 directly under the root.
const char* LIBRARY = R"(<a>
<b g="1"><c>Music</c><d>5F5E1000</d><f>shelf &amp; box</f>
  <e g="1"><h>Live</h><p>1</p><j>0</j><o>3599</o><n>12</n><s>1.25</s><r>Alive</r><q>Band</q></e>
  <e g="2"><h>Extra</h><p>3</p><j>2001</j><o>3600</o><n>10</n><m>650</m><k>EXTRA_01</k><s>2</s>
    <a1><a2>28</a2></a1></e>
  <e g="3"><h>Films</h><p>9</p><m>4480</m><s> 12.50 </s><n>1</n></e>
  <e g="4"><h>Backup</h><m></m></e>
</b>
<b g="2"><c>Mixed</c>
  <e g="1"><h>Photos</h><p>13</p><k>/home/photos</k><w>*.jpg;*.png</w><i>NAS</i>
    <a1><a2>1C</a2><a3><a4>raw</a4><a5>44</a5></a3><a3><a4>tmp</a4></a3></a1></e>
  <e g="2"><h>Jazz</h><p>1</p><j>1999</j><o>65</o><n>3</n><s>-1</s></e>
  <b g="3"><c>Empty</c></b>
</b>
<b g="3"><c>Folders</c><e g="1"><h>Docs</h><p>14</p></e></b>
<e g="9"><h>Loose</h><p>2</p><s>100</s></e>
</a>)";

// Each test gets a new fixture and so a newly parsed document. The helpers build a tree position
// from the category numbers in the "g" attributes, Fill turns it into a page, and Value reads one
// element of that page.
class PropertyPageFillerTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running on an empty document.
    void SetUp() override { ASSERT_TRUE(m_doc.LoadXml(LIBRARY).ok()); }

    // The path lists the categories from the root down and n is the entry's own "g": Entry({2}, 1)
    // is Photos, and an empty path means an entry directly under the root, as Entry({}, 9).
    static CTreePosition Entry(std::vector<uint16_t> path, uint16_t n)
    {
        CTreePosition position;
        position.assign(path.begin(), path.end());
        position.entryNumber = n;
        position.kind = CTreePosition::KIND_ENTRY;
        return position;
    }
    // An empty path names the root, which gets the library's page.
    static CTreePosition Category(std::vector<uint16_t> path)
    {
        CTreePosition position;
        position.assign(path.begin(), path.end());
        position.kind = CTreePosition::KIND_CATEGORY;
        return position;
    }
    static CTreePosition Library()
    {
        CTreePosition position;
        position.kind = CTreePosition::KIND_LIBRARY;
        return position;
    }

    // The options only point to m_names, which outlives the call as a member of the fixture.
    PropertyPageContent Fill(const CTreePosition& position, NumberLocale locale = NumberLocale::C())
    {
        PropertyFillOptions options;
        options.mediaTypeNames = &m_names;
        options.locale = locale;
        return FillPropertyPage(m_doc, position, options);
    }

    // An element that was not written comes back as a "<missing ...>" text, so it cannot be taken
    // for one that was written empty. Many tests below expect an empty value.
    static std::string Value(const PropertyPageContent& page, const char* id)
    {
        const std::string* text = page.Value(id);
        return text ? *text : "<missing " + std::string(id) + ">";
    }

    CCatalogXmlDoc m_doc;
    // The place in the list is the media type code: 1 is Audio CD, 3 CD-Extra, 9 DVD-ROM and 13
    // Fixed disk. The empty strings keep the later names at their codes.
    std::vector<std::string> m_names = {"Unknown", "Audio CD", "Data CD", "CD-Extra", "", "", "", "", "",
                                        "DVD-ROM", "", "", "", "Fixed disk", "Floppy"};
};

TEST_F(PropertyPageFillerTest, EachNodeGetsItsPage)
{
    struct Case {
        CTreePosition position;
        PropertyPageKind kind;
    } cases[] = {
        {Library(), PropertyPageKind::Library},         {Category({}), PropertyPageKind::Library},
        {Category({2, 3}), PropertyPageKind::Category}, {Entry({1}, 1), PropertyPageKind::AudioDisc},
        {Entry({1}, 2), PropertyPageKind::ExtraDisc},   {Entry({1}, 3), PropertyPageKind::DataDisc},
        {Entry({1}, 4), PropertyPageKind::DataDisc},    {Entry({2}, 1), PropertyPageKind::Folder},
        {Entry({3}, 1), PropertyPageKind::Folder},      {Entry({}, 9), PropertyPageKind::DataDisc},
    };
    for (const Case& c : cases) {
        const PropertyPageContent page = Fill(c.position);
        // The kind alone would not do, since an entry that does not exist also gets the data disc
        // page.
        EXPECT_TRUE(page.node.found);
        EXPECT_EQ(page.node.kind, c.kind) << PropertyPageName(c.kind);
    }
    // Codes without a page of their own fall back to the data disc: 19 does so, while its
    // neighbour 18 is a folder.
    for (int code : {0, 2, 9, 19, 12})
        EXPECT_EQ(PageKindForMediaType(code), PropertyPageKind::DataDisc) << code;
    EXPECT_EQ(PageKindForMediaType(13), PropertyPageKind::Folder);
    EXPECT_EQ(PageKindForMediaType(18), PropertyPageKind::Folder);
}

TEST_F(PropertyPageFillerTest, MissingNodesAndClosedLibraryGiveNoValues)
{
    // Three ways to miss: an entry absent from a category that exists, an entry of an absent
    // category, and an absent category.
    for (const CTreePosition& position : {Entry({1}, 7), Entry({8}, 1), Category({4})}) {
        const PropertyPageContent page = Fill(position);
        EXPECT_FALSE(page.node.found);
        EXPECT_FALSE(page.node.node);
        EXPECT_TRUE(page.values.empty());
        EXPECT_FALSE(page.runFormat);
    }
    // A page kind is given even for a missing entry, so callers have to look at found before they
    // trust it.
    EXPECT_EQ(Fill(Entry({1}, 7)).node.kind, PropertyPageKind::DataDisc);
    EXPECT_EQ(Fill(Category({4})).statusStringId, 599);

    CCatalogXmlDoc closed;
    // A closed document is told apart by libraryOpen, not by an error or by values that read as
    // zero.
    closed.Close();
    const PropertyPageContent page = FillPropertyPage(closed, Library(), {});
    EXPECT_FALSE(page.libraryOpen);
    EXPECT_TRUE(page.values.empty());
}

TEST_F(PropertyPageFillerTest, LibraryTotalsAreExactAndLeaveOutTheRootEntries)
{
    // The decimal point comes first and the grouping mark second, so the sum 14.75 reads "14,75".
    const PropertyPageContent page = Fill(Library(), NumberLocale{",", "."});
    std::vector<std::pair<std::string, std::string>> expected = {
        // 1.25 + 2 + 12.50 - 1 (the root entry's 100 is counted as a disc but
        // not summed); tracks: 12 + (10 - 1) + 3, the DVD's track is no audio.
        {"cats", "4"}, {"cds", "5"}, {"folders", "2"}, {"price", "14,75"}, {"tracks", "24"}};
    // The whole list is compared, so the order counts too. The four categories include the nested
    // Empty; the five discs are Live, Extra, Films, Jazz and the root's Loose; the two folders are
    // Photos and Docs. Backup has no "p" and is in neither count.
    EXPECT_EQ(page.values, expected);
    EXPECT_TRUE(page.runFormat);
    EXPECT_EQ(page.statusStringId, 598);
    EXPECT_EQ(page.statusArguments, (std::vector<int64_t>{4, 5}));

    CCatalogXmlDoc empty;
    ASSERT_TRUE(empty.LoadXml("<a/>").ok());
    const PropertyPageContent none = FillPropertyPage(empty, Library(), {});
    // With nothing to count, the counts still read "0", but the price is left empty.
    EXPECT_EQ(Value(none, "cats"), "0");
    EXPECT_EQ(Value(none, "price"), "");
    EXPECT_EQ(Value(none, "tracks"), "0");
    EXPECT_EQ(none.statusStringId, 596);
}

TEST_F(PropertyPageFillerTest, CategoryPage)
{
    const PropertyPageContent music = Fill(Category({1}));
    EXPECT_EQ(Value(music, "filename"), "Category: Music");
    // Only its presence is checked, not the text. The category Folders, which stores no "d", shows
    // an empty date.
    EXPECT_FALSE(Value(music, "date").empty());
    EXPECT_EQ(Value(music, "cds"), "3"); // the entry without "p" is neither disc nor folder
    EXPECT_EQ(Value(music, "folders"), "0");
    // 1.25 + 2 + 12.50; the blanks around the stored " 12.50 " do not disturb the sum.
    EXPECT_EQ(Value(music, "price"), "15.75");
    // 12 from Live and 10 - 1 from Extra. The one track of the DVD is not counted.
    EXPECT_EQ(Value(music, "tracks"), "21");
    EXPECT_EQ(Value(music, "comment"), "shelf & box");
    EXPECT_EQ(music.statusStringId, 600);
    EXPECT_EQ(music.statusArguments, (std::vector<int64_t>{3}));

    const PropertyPageContent folders = Fill(Category({3}));
    EXPECT_EQ(Value(folders, "cds"), "0");
    EXPECT_EQ(Value(folders, "folders"), "1");
    EXPECT_EQ(Value(folders, "price"), "");
    EXPECT_EQ(Value(folders, "date"), "");
    // A category without discs gets this text in place of 600, even though it holds a folder. A
    // missing category gets the same one.
    EXPECT_EQ(folders.statusStringId, 599);

    // A price sum of 0 or less shows nothing.
    EXPECT_EQ(Value(Fill(Category({2})), "price"), "");
}

TEST_F(PropertyPageFillerTest, EntryPagesWriteTheirElementsInOrder)
{
    // Collects the ids in the order in which the page writes them, including those whose value is
    // empty.
    const auto ids = [](const PropertyPageContent& page) {
        std::vector<std::string> out;
        for (const auto& value : page.values)
            out.push_back(value.first);
        return out;
    };
    using Ids = std::vector<std::string>;
    EXPECT_EQ(ids(Fill(Entry({1}, 3))),
              (Ids{"filename", "cdtype", "label", "orilabel", "capacity", "foldernum", "filenum", "depth", "cover",
                   "loc", "price", "tracks", "comment", "arflag", "thflag", "mpflag", "docflag"}));
    // Compared with the data disc, the folder has no price and no tracks, and it ends with its
    // file filter.
    EXPECT_EQ(ids(Fill(Entry({2}, 1))),
              (Ids{"filename", "cdtype", "label", "orilabel", "capacity", "foldernum", "filenum", "depth", "cover",
                   "loc", "comment", "arflag", "thflag", "mpflag", "docflag", "strfilter"}));
    EXPECT_EQ(ids(Fill(Entry({1}, 1))), (Ids{"filename", "cdtype", "album", "artist", "genre", "year", "tracks",
                                             "length", "cover", "catalognbr", "loc", "price", "comment"}));
    // The CD-Extra page holds the elements of the audio and data pages together, each once: 13 and
    // 17 with 7 in common make 23. Here tracks comes before the data fields, not after the price
    // as on a data disc.
    EXPECT_EQ(ids(Fill(Entry({1}, 2))),
              (Ids{"filename", "cdtype", "label", "album", "artist", "genre", "year", "tracks", "orilabel",
                   "capacity", "foldernum", "filenum", "length", "depth", "cover", "catalognbr", "loc", "price",
                   "comment", "arflag", "thflag", "mpflag", "docflag"}));
}

TEST_F(PropertyPageFillerTest, EntryValues)
{
    // Lengths are whole minutes and the seconds left over, with neither hours nor a leading zero:
    // 3599 gives 59:59, 3600 gives 60:0 and 65 gives 1:5. The heading starts with "CD: " or, for
    // the type 9, "DVD: ", while a folder shows its bare name. A stored year of 0 shows nothing.
    struct Case {
        CTreePosition position;
        const char* id;
        const char* expected;
    } cases[] = {
        {Entry({1}, 1), "filename", "CD: Live"},   {Entry({1}, 1), "cdtype", "Audio CD"},
        {Entry({1}, 1), "year", ""},               {Entry({1}, 1), "length", "59:59"},
        {Entry({1}, 1), "album", "Alive"},         {Entry({1}, 1), "price", "1.25"},
        {Entry({1}, 2), "filename", "CD: Extra"},  {Entry({1}, 2), "length", "60:0"},
        {Entry({1}, 2), "year", "2001"},           {Entry({1}, 2), "capacity", "650M"},
        {Entry({1}, 2), "orilabel", "EXTRA_01"},   {Entry({1}, 3), "filename", "DVD: Films"},
        {Entry({1}, 3), "cdtype", "DVD-ROM"},      {Entry({1}, 3), "price", "12.50"},
        {Entry({1}, 4), "filename", "CD: Backup"}, {Entry({1}, 4), "capacity", ""},
        {Entry({1}, 4), "cdtype", "Data CD"},      {Entry({2}, 1), "filename", "Photos"},
        {Entry({2}, 1), "strfilter", "*.jpg;*.png"}, {Entry({2}, 1), "cdtype", "Fixed disk"},
        {Entry({2}, 2), "year", "1999"},           {Entry({2}, 2), "length", "1:5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(Fill(c.position), c.id), c.expected) << c.id;
    EXPECT_FALSE(Fill(Entry({2}, 1)).runFormat);
    EXPECT_TRUE(Fill(Entry({1}, 3)).runFormat);
    // A stored price is shown with the user's decimal point.
    EXPECT_EQ(Value(Fill(Entry({1}, 3), NumberLocale{",", "."}), "price"), "12,50");
}

TEST_F(PropertyPageFillerTest, ScanSettingsMarksAndExceptions)
{
    const std::string on = MARK_ON, off = MARK_OFF;
    const PropertyPageContent folder = Fill(Entry({2}, 1)); // bits 0x1C: no archives
    EXPECT_EQ(Value(folder, "arflag"), off);
    EXPECT_EQ(Value(folder, "thflag"), on);
    EXPECT_EQ(Value(folder, "mpflag"), on);
    EXPECT_EQ(Value(folder, "docflag"), on);
    ASSERT_TRUE(folder.hasScanSettings);
    // One row for each "a3", with the name first and its marks after it. "tmp" has no "a5", so its
    // row ends after the name and has no marks, not three marks that are off.
    EXPECT_EQ(folder.scanRows, (std::vector<std::vector<std::string>>{{"raw", on, on, off}, {"tmp"}}));

    // 0x28 is 0x20 + 0x08 and the folder's 0x1C is 0x10 + 0x08 + 0x04. The bit they share fits
    // mpflag, on in both, and 0x20 fits arflag, on only here.
    const PropertyPageContent extra = Fill(Entry({1}, 2)); // bits 0x28: archives and tags only
    EXPECT_EQ(Value(extra, "arflag"), on);
    EXPECT_EQ(Value(extra, "thflag"), off);
    EXPECT_EQ(Value(extra, "mpflag"), on);
    EXPECT_EQ(Value(extra, "docflag"), off);

    // Missing settings mean that everything is on, which is not the same as a stored 0.
    const PropertyPageContent plain = Fill(Entry({1}, 3)); // no "a1": every option on
    for (const char* id : {"arflag", "thflag", "mpflag", "docflag"})
        EXPECT_EQ(Value(plain, id), on) << id;
    EXPECT_TRUE(plain.scanRows.empty());
}

TEST_F(PropertyPageFillerTest, FillingNeverChangesTheDocument)
{
    std::string before, after;
    ASSERT_TRUE(m_doc.SaveXml(before).ok());
    // At least one node of each page kind is filled, and the results are thrown away; only the
    // saved text before and after matters.
    for (const CTreePosition& position : {Library(), Category({1}), Category({2}), Entry({1}, 1), Entry({1}, 2),
                                          Entry({1}, 3), Entry({2}, 1), Entry({2}, 2)})
        Fill(position);
    ASSERT_TRUE(m_doc.SaveXml(after).ok());
    EXPECT_EQ(before, after); // the year 0 of 1:1 stays stored
}

TEST_F(PropertyPageFillerTest, LabelsOfEachPage)
{
    EXPECT_EQ(PropertyPageLabels(PropertyPageKind::Library).size(), 6u);
    EXPECT_EQ(PropertyPageLabels(PropertyPageKind::AudioDisc).size(), 14u);
    const std::vector<PropertyLabel>& folder = PropertyPageLabels(PropertyPageKind::Folder);
    // This has to stop the test on failure, because front and back on an empty list are undefined.
    ASSERT_EQ(folder.size(), 24u);
    // The ids are C strings, so their text is compared; a plain equality check would compare the
    // pointers.
    EXPECT_STREQ(folder.front().elementId, "t_folder");
    EXPECT_STREQ(folder.back().elementId, "tt_Add");
}

} // namespace
} // namespace orbica::panes
