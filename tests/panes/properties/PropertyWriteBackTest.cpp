// Committing property pages: prices and years read in the user's number
// form and stored in the C form, refused values change nothing, texts with
// markup characters go in as CDATA, and a read-only library takes nothing.
#include "panes/properties/PropertyPageFiller.h"
#include "panes/properties/PropertyWriteBack.h"

#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orbica::panes {
namespace {

// The decimal point comes first, the group separator second. With GERMAN, "1.234,5" loses its dot
// and has its comma turned into the C point, giving "1234.5".
const NumberLocale GERMAN{",", "."};
const NumberLocale ENGLISH{".", ","};
// This separator is three bytes of UTF-8, so a parser that compared single chars would fail the
// French case below.
const NumberLocale FRENCH{",", "\xE2\x80\xAF"}; // narrow no-break space groups

// Groups must hold three digits after the first separator. That is why a German "12.50" is refused
// rather than read as 1250 or 12.5, while "1.234.567" passes. Blanks around the number are
// dropped, a missing whole part becomes 0, and an empty text is a valid price that is stored
// empty.
TEST(PropertyNumberLocaleTest, PricesReadInTheUsersForm)
{
    // The French literal is split after its last escape because a hex escape takes in all hex
    // digits that follow it: joined, the 234 would become part of the escape.
    struct Case {
        const NumberLocale* locale;
        const char* typed;
        const char* stored; // nullptr: refused
    } cases[] = {
        {&GERMAN, "12,50", "12.50"},      {&GERMAN, " 1.234,5 ", "1234.5"}, {&GERMAN, "1.234.567", "1234567"},
        {&GERMAN, ",75", "0.75"},         {&GERMAN, "-3", "-3"},           {&GERMAN, "", ""},
        {&GERMAN, "12.50", nullptr},      {&GERMAN, "12,5,0", nullptr},    {&GERMAN, "1.23,4", nullptr},
        {&GERMAN, "12 EUR", nullptr},     {&GERMAN, "abc", nullptr},       {&GERMAN, ",", nullptr},
        {&ENGLISH, "1,234.50", "1234.50"}, {&ENGLISH, "12.50", "12.50"},   {&ENGLISH, "12,50", nullptr},
        {&ENGLISH, "1,2345", nullptr},    {&FRENCH, "1\xE2\x80\xAF" "234,50", "1234.50"},
    };
    for (const Case& c : cases) {
        // Starts as a text no case expects, so a parse that reported success without writing its
        // result would show up, even for the empty price.
        std::string stored = "unset";
        const Error error = ParsePrice(c.typed, *c.locale, &stored);
        if (c.stored) {
            EXPECT_TRUE(error.ok()) << c.typed << ": " << error.message;
            EXPECT_EQ(stored, c.stored) << c.typed;
        } else {
            EXPECT_EQ(error.code, ErrorCode::InvalidArgument) << c.typed << " gave " << stored;
            // The refused text has to stand in the message as it was typed, so that the user can
            // see which value was meant.
            EXPECT_NE(error.message.find(c.typed), std::string::npos) << error.message;
        }
    }
    // The way back trims the stored text and swaps the decimal point, but puts in no group
    // separators: "1234.50" is shown as "1234,50" in the edit test below. A text that is no number
    // passes through unchanged.
    EXPECT_EQ(PriceForDisplay(" 12.50 ", GERMAN), "12,50");
    EXPECT_EQ(PriceForDisplay("about 5", GERMAN), "about 5"); // shown as stored
}

TEST(PropertyNumberLocaleTest, Years)
{
    // A year is digits alone, without grouping or sign. Leading zeros are dropped, so "0999" gives
    // "999"; zero and the five-digit "19999" are refused, and an empty text is accepted.
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {{" 1999 ", "1999"}, {"0999", "999"}, {"", ""}, {"0", nullptr}, {"1.999", nullptr},
                 {"19999", nullptr}, {"99a", nullptr}, {"-5", nullptr}};
    for (const Case& c : cases) {
        std::string stored;
        const Error error = ParseYear(c.typed, &stored);
        EXPECT_EQ(error.ok(), c.stored != nullptr) << c.typed;
        if (c.stored)
            EXPECT_EQ(stored, c.stored);
    }
    // A stored "0" is shown as an empty field although ParseYear refuses a typed "0", so a filled
    // page holds no year that its own commit would reject.
    EXPECT_EQ(YearForDisplay("0"), "");
    EXPECT_EQ(YearForDisplay("n/a"), "");
    EXPECT_EQ(YearForDisplay(" 2001"), "2001");
}

TEST(PropertyNumberLocaleTest, CLocaleReadsEnglishGrouping)
{
    // The question marks make sure that both fields are really written by the call. The C locale
    // itself has no thousands separator, so the expected comma has to be supplied by
    // FromLocaleName.
    NumberLocale locale{"?", "?"};
    ASSERT_TRUE(NumberLocale::FromLocaleName("C", &locale));
    EXPECT_EQ(locale.decimalPoint, ".");
    EXPECT_EQ(locale.groupSeparator, ",");
    EXPECT_FALSE(NumberLocale::FromLocaleName("xx_NOWHERE.UTF-8", &locale));
}

class PropertyWriteBackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stored texts are awkward on purpose: a year of 0, a price with blanks around it, and
        // entries lacking some of the editable fields.
        ASSERT_TRUE(m_doc.LoadXml(R"(<a><b g="1"><c>Music</c>
            <e g="1"><h>Live</h><p>1</p><j>0</j><s> 12 </s><r>Alive</r><f>old</f></e>
            <e g="2"><h>Backup</h><p>2</p><s>3.5</s></e>
            <e g="3"><h>Photos</h><p>13</p><i>NAS</i></e></b></a>)")
                        .ok());
        m_audio.assign({1});
        m_audio.kind = CTreePosition::KIND_ENTRY;
        m_audio.entryNumber = 1;
    }

    // Copies the audio entry's position and changes the number alone. It doesn't look the entry
    // up, so it can also name one that doesn't exist, as EntryAt(7) does below.
    CTreePosition EntryAt(uint16_t n) const
    {
        CTreePosition position = m_audio;
        position.entryNumber = n;
        return position;
    }

    std::string Stored(uint16_t n, char letter) const
    {
        std::string text;
        if (!CCatalogXmlDoc::GetChildText(library::FindDisc(m_doc, {1}, n), &text, letter - 'a', nullptr))
            return "<none>";
        return text;
    }

    // The whole document as text, so comparing two results reveals a change in any entry, not just
    // in the fields a test looks at.
    std::string Xml() const
    {
        std::string xml;
        EXPECT_TRUE(m_doc.SaveXml(xml).ok());
        return xml;
    }

    // The texts the page holds right after filling, as the page would send them.
    std::map<std::string, std::string> PageTexts(const CTreePosition& position, const NumberLocale& locale)
    {
        PropertyFillOptions options;
        options.locale = locale;
        const PropertyPageContent page = FillPropertyPage(m_doc, position, options);
        return {page.values.begin(), page.values.end()};
    }

    CCatalogXmlDoc m_doc;
    CTreePosition m_audio;
};

// A commit must tell an edit from a difference in form. The stored " 12 " is shown as "12", and
// 3.5 as "3,5" in German, so comparing the page's text directly with the stored one would rewrite
// prices nobody touched.
TEST_F(PropertyWriteBackTest, AnUneditedPageWritesNothing)
{
    const std::string before = Xml();
    for (uint16_t n : {1, 2, 3}) {
        for (const NumberLocale* locale : {&GERMAN, &ENGLISH}) {
            const CTreePosition position = EntryAt(n);
            const PropertyPageKind kind = ResolvePropertyNode(m_doc, position).kind;
            CommitResult result;
            ASSERT_TRUE(CommitPropertyPage(m_doc, position, kind, PageTexts(position, *locale), *locale, false, &result).ok());
            EXPECT_FALSE(result.changed) << n;
        }
    }
    EXPECT_EQ(Xml(), before); // the year 0 shown empty stays, so does " 12 "
}

TEST_F(PropertyWriteBackTest, EditsAreStoredInTheCForm)
{
    std::map<std::string, std::string> texts = PageTexts(m_audio, GERMAN);
    texts["price"] = "1.234,50";
    texts["year"] = " 1999";
    texts["album"] = "alive";           // a change of letter case is a change
    texts["comment"] = "old ";          // so is a trailing blank
    texts["catalognbr"] = "CAT-1";      // created
    texts["genre"] = "";                // missing and empty: nothing to write
    texts["filename"] = "not editable"; // ignored
    CommitResult result;
    ASSERT_TRUE(CommitPropertyPage(m_doc, m_audio, PropertyPageKind::AudioDisc, texts, GERMAN, false, &result).ok());
    EXPECT_TRUE(result.changed);
    // The ids follow the order of EditableFields, not the alphabetical order of the map that
    // carries the texts, which would put catalognbr before year.
    EXPECT_EQ(result.writtenIds, (std::vector<std::string>{"album", "year", "catalognbr", "price", "comment"}));
    EXPECT_EQ(Stored(1, 's'), "1234.50");
    EXPECT_EQ(Stored(1, 'j'), "1999");
    EXPECT_EQ(Stored(1, 'r'), "alive");
    // The trailing blank stays: trimming is for prices and years, not for free text.
    EXPECT_EQ(Stored(1, 'f'), "old ");
    EXPECT_EQ(Stored(1, 't'), "CAT-1");
    EXPECT_EQ(Stored(1, 'v'), "<none>");
    EXPECT_EQ(Stored(1, 'h'), "Live");
    // The page filled again shows what was typed, in the user's form.
    EXPECT_EQ(PageTexts(m_audio, GERMAN)["price"], "1234,50");
}

// Values have to be checked before the first one is written. A commit that parsed and stored field
// by field would already have changed the album when it reached the bad price or year.
TEST_F(PropertyWriteBackTest, ARefusedValueChangesNothing)
{
    const std::string before = Xml();
    struct Case {
        const char* id;
        const char* typed;
    } cases[] = {{"price", "12.50"}, {"price", "twelve"}, {"year", "0"}, {"year", "MCMXCIX"}};
    for (const Case& c : cases) {
        std::map<std::string, std::string> texts = PageTexts(m_audio, GERMAN);
        texts["album"] = "changed too"; // before the bad field in commit order
        texts[c.id] = c.typed;
        CommitResult result;
        const Error error = CommitPropertyPage(m_doc, m_audio, PropertyPageKind::AudioDisc, texts, GERMAN, false, &result);
        EXPECT_EQ(error.code, ErrorCode::InvalidArgument) << c.typed;
        // rfind with position 0 tests for a prefix: the message opens with the id of the refused
        // field, such as "price: ".
        EXPECT_EQ(error.message.rfind(std::string(c.id) + ": ", 0), 0u) << error.message;
        EXPECT_FALSE(result.changed);
    }
    EXPECT_EQ(Xml(), before);
}

TEST_F(PropertyWriteBackTest, MarkupGoesInAsCData)
{
    const CTreePosition folder = EntryAt(3);
    std::map<std::string, std::string> texts = PageTexts(folder, ENGLISH);
    // The "]]>" inside the text would end a CDATA section early, so the text has to be divided
    // between sections and come back joined.
    texts["comment"] = "<b>Tom & Jerry</b> ]]> end";
    CommitResult result;
    ASSERT_TRUE(CommitPropertyPage(m_doc, folder, PropertyPageKind::Folder, texts, ENGLISH, false, &result).ok());
    EXPECT_EQ(Stored(3, 'f'), texts["comment"]);
    EXPECT_NE(Xml().find("<![CDATA["), std::string::npos);

    // Reading the saved text into a second document proves the round trip, which the tree in
    // memory alone could not.
    CCatalogXmlDoc reread;
    ASSERT_TRUE(reread.LoadXml(Xml()).ok());
    std::string text;
    CCatalogXmlDoc::GetChildText(library::FindDisc(reread, {1}, 3), &text, library::INDEX_COMMENT, nullptr);
    EXPECT_EQ(text, texts["comment"]);
}

TEST_F(PropertyWriteBackTest, RefusedCommits)
{
    const std::string before = Xml();
    std::map<std::string, std::string> texts = {{"comment", "new"}, {"loc", "Shelf"}};
    CommitResult result;
    // The bool before the result is the read-only flag, set here and nowhere else in these tests.
    EXPECT_EQ(CommitPropertyPage(m_doc, m_audio, PropertyPageKind::AudioDisc, texts, ENGLISH, true, &result).code,
              ErrorCode::AccessDenied);
    EXPECT_EQ(CommitPropertyPage(m_doc, EntryAt(7), PropertyPageKind::DataDisc, texts, ENGLISH, false, &result).code,
              ErrorCode::NotFound);
    // The entry's page kind changed since the page was filled.
    EXPECT_EQ(CommitPropertyPage(m_doc, EntryAt(2), PropertyPageKind::Folder, texts, ENGLISH, false, &result).code,
              ErrorCode::InvalidArgument);
    CTreePosition library;
    library.kind = CTreePosition::KIND_LIBRARY;
    // The library page has no editable fields, so the texts are ignored and the commit succeeds
    // without a change.
    EXPECT_TRUE(CommitPropertyPage(m_doc, library, PropertyPageKind::Library, texts, ENGLISH, false, &result).ok());
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(Xml(), before);
}

TEST_F(PropertyWriteBackTest, EditableFieldsOfEachPage)
{
    // Joins the ids in table order, so a reordered table fails here too; that order also decides
    // the order of writtenIds.
    const auto ids = [](PropertyPageKind kind) {
        std::string out;
        for (const EditableField& field : EditableFields(kind))
            out += std::string(out.empty() ? "" : ",") + field.id;
        return out;
    };
    EXPECT_EQ(ids(PropertyPageKind::Library), "");
    EXPECT_EQ(ids(PropertyPageKind::Category), "comment");
    EXPECT_EQ(ids(PropertyPageKind::DataDisc), "loc,price,comment");
    EXPECT_EQ(ids(PropertyPageKind::Folder), "loc,comment");
    EXPECT_EQ(ids(PropertyPageKind::AudioDisc), "album,artist,genre,year,catalognbr,loc,price,comment");
    EXPECT_EQ(ids(PropertyPageKind::ExtraDisc), ids(PropertyPageKind::AudioDisc));
}

} // namespace
} // namespace orbica::panes
