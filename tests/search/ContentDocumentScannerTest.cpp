// The quick reader of content documents against the full SAX parse: on
// every document it reads to the end, the hits must be the full parse's,
// and what it leaves to the full parser (damage included) must be left
// before it could differ. Hand-made cases for each rule, then many damaged
// copies of a document with every kind of markup (fixed seed).
#include "platform/xml/SaxReader.h"
#include "reports/search/CSearchContentHandler.h"
#include "reports/search/ContentDocumentScanner.h"
#include "reports/search/SearchCriteria.h"
#include "reports/search/SearchMatcher.h"
#include "tests/search/ContentHandlerRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

struct Outcome {
    bool read = false;              // read to the end
    std::vector<std::string> hits;  // texts, in order
    bool limitReached = false;
};

// Runs the search handler for pattern over bytes, quickly (passing over the
// files without the literal, as the workers do) or in full.
Outcome SearchOnce(const std::string& bytes, bool quick, ScanResult* result = nullptr, const char* pattern = "*a",
                   size_t hitLimit = SIZE_MAX)
{
    search_test::ContentHandlerRig rig(pattern);
    rig.handler.SetHitLimit(hitLimit);
    SearchMatcher& matcher = rig.matcher;
    CSearchContentHandler& handler = rig.handler;
    Outcome outcome;
    if (quick) {
        std::vector<size_t> places;
        const bool placed = matcher.LiteralPlaces(bytes, &places);
        const ScanResult scanned = ScanContentDocument(bytes, handler, placed ? &places : nullptr);
        if (result)
            *result = scanned;
        outcome.read = scanned == ScanResult::Complete;
    } else {
        outcome.read = !orbica::xml::ParseSax(bytes, handler);
    }
    for (const SearchHit& hit : rig.hits)
        outcome.hits.push_back(hit.text);
    outcome.limitReached = rig.handler.HitLimitReached();
    return outcome;
}

const std::string DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

struct ScanCase {
    const char* name;
    std::string bytes;
    bool quick; // the quick reader reads it to the end
};

std::vector<ScanCase> Cases()
{
    const std::string d = DECLARATION;
    return {
        {"plain", d + "<a1 xmlns=\"urn:CDs\" i=\"13\"><a><c>dir a</c><b><c>file a</c><e>12</e></b></a></a1>", true},
        {"no declaration", "<a1><b><c>a</c></b></a1>", true},
        {"empty elements and space", d + "\n<a1>\n <b><c>a b</c><r/></b>\n</a1>\n", true},
        {"white space only names", d + "<a1><b><c>   </c></b><b><c>a</c></b></a1>", true},
        {"entities", d + "<a1><b><c>a &amp; b &lt;&gt; &quot;x&apos;</c></b></a1>", true},
        {"text above ASCII", d + "<a1><b><c>caf\xC3\xA9 \xE2\x82\xAC a \xF0\x9F\x8E\xB5</c></b></a1>", true},
        {"attributes", d + "<a1 xmlns:dt=\"urn:x\"><b dt:dt='number'><c>a</c></b></a1>", true},
        {"character reference", d + "<a1><b><c>&#97;</c></b></a1>", false},
        {"comment", d + "<a1><b><c>a<!-- x -->a</c></b></a1>", false},
        {"CDATA", d + "<a1><b><c><![CDATA[a]]></c></b></a1>", false},
        {"processing instruction", d + "<a1><?pi x?><b><c>a</c></b></a1>", false},
        {"carriage return", d + "<a1><b><c>a\r\nb</c></b></a1>", false},
        {"other declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a1><b><c>a\xE9</c></b></a1>", false},
        {"byte-order mark", "\xEF\xBB\xBF" + d + "<a1><b><c>a</c></b></a1>", false},
        {"prefixed element", d + "<a1 xmlns:p=\"urn:p\"><p:b><c>a</c></p:b></a1>", false},
        // Damage: the quick reader leaves all of it to the full parser.
        {"mismatched end", d + "<a1><b><c>a</b></c></a1>", false},
        {"unclosed", d + "<a1><b><c>a</c></b>", false},
        {"second root", d + "<a1><b><c>a</c></b></a1><a1/>", false},
        {"text after the root", d + "<a1><b><c>a</c></b></a1>junk", false},
        {"invalid UTF-8", d + "<a1><b><c>a\xC3(</c></b></a1>", false},
        {"overlong UTF-8", d + "<a1><b><c>a\xC0\xAF</c></b></a1>", false},
        {"U+FFFE", d + "<a1><b><c>a\xEF\xBF\xBE</c></b></a1>", false},
        {"control character", d + "<a1><b><c>a\x01</c></b></a1>", false},
        {"]]> in text", d + "<a1><b><c>a]]>b</c></b></a1>", false},
        {"unknown entity", d + "<a1><b><c>a&nbsp;</c></b></a1>", false},
        {"attribute twice", d + "<a1 i=\"1\" i=\"2\"><b><c>a</c></b></a1>", false},
        {"attribute without value", d + "<a1 i><b><c>a</c></b></a1>", false},
        {"attributes not apart", d + "<a1 i=\"1\"j=\"2\"><b><c>a</c></b></a1>", false},
        {"< in an attribute", d + "<a1 i=\"<\"><b><c>a</c></b></a1>", false},
        {"NUL", d + std::string("<a1><b><c>a\0</c></b></a1>", 24), false},
    };
}

TEST(ContentDocumentScanner, ReadsThePlainFormAsTheFullParseDoes)
{
    for (const ScanCase& c : Cases()) {
        ScanResult result = ScanResult::Complete;
        const Outcome quick = SearchOnce(c.bytes, true, &result);
        const Outcome full = SearchOnce(c.bytes, false);
        EXPECT_EQ(result == ScanResult::Complete, c.quick) << c.name;
        if (result == ScanResult::Complete) {
            EXPECT_TRUE(full.read) << c.name;
            EXPECT_EQ(quick.hits, full.hits) << c.name;
        } else {
            EXPECT_EQ(result, ScanResult::Unsupported) << c.name;
        }
    }
}

// Files without the literal pass unheard; what counts for later hits (an
// item inside a file, a continuation part's folder path) is read all the same.
TEST(ContentDocumentScanner, FilesWithoutTheTextPassOverAsTheFullParseReadsThem)
{
    const std::string d = DECLARATION;
    const std::string documents[] = {
        d + "<a1><a><c>dir deep</c><b><c>one</c><e>1</e></b><b><c>deep file</c></b><b><c>two</c></b></a></a1>",
        d + "<a1><a><c>dir</c><b><c>outer</c><b><c>inner deep</c></b></b><b><c>x</c><a><c>deep in file</c></a></b></a></a1>",
        d + "<a1><a><c>dir</c><b><c>x</c><e2>deep\\part</e2></b><b><c>deep</c></b></a></a1>",
        d + "<a1><b><c>x<r>deep</r></c></b><b>deep<c>y</c></b><b/><b><c>deep</c></b></a1>",
        // What the files passed over hold: tags with attributes or spaces,
        // references, characters above ASCII, "]", empty elements, files
        // nested in files, a folder's text after its files.
        d + "<a1><a><c>deep dir</c><b><c i=\"1\">x</c ><e >2</e><r/></b><b><c>a &amp; b &lt;]&gt;</c></b>"
            "<b><c>caf\xC3\xA9 \xE2\x82\xAC</c><d>5A</d></b><b/><b><c>last deep</c></b></a></a1>",
        d + "<a1><a><c>dir</c><b><c>x</c><r><s>y</s></r></b><b><c>z</c><b><c>inner deep</c></b><r>w</r></b></a></a1>",
        d + "<a1><a><c>deep one</c><b><c>x</c></b><b><c>y</c></b><c>deep two</c><b><c>deep file</c></b></a></a1>",
        d + "<a1><a><c>deep</c><b><c>deep a</c></b><b><c>q</c></b><b><c>deep b</c></b><b><c>r</c></b>"
            "<a><c>deep sub</c><b><c>s</c></b></a></a></a1>",
        // Files side by side: white space, attributes, text and empty files
        // between them, a file with the text right after one without.
        d + "<a1><a><c>dir</c>\n<b><c>x</c></b>\n \t<b i=\"1\"><c>y</c></b><b><c>z</c></b>deep text<b><c>w</c></b>"
            "<b/><b><c>v</c></b><b><c>deep f</c></b>\n<b><c>u</c></b > <b ><c>deep g</c></b></a>\n</a1>\n",
    };
    for (const std::string& document : documents) {
        ScanResult result = ScanResult::Unsupported;
        const Outcome quick = SearchOnce(document, true, &result, "*deep");
        const Outcome full = SearchOnce(document, false, nullptr, "*deep");
        EXPECT_EQ(result, ScanResult::Complete) << document;
        EXPECT_TRUE(full.read) << document;
        EXPECT_EQ(quick.hits, full.hits) << document;
        EXPECT_FALSE(full.hits.empty()) << document;
        // A hit limit stops both readings after the same hits.
        for (size_t limit = 1; limit <= full.hits.size(); ++limit) {
            const Outcome quickCut = SearchOnce(document, true, &result, "*deep", limit);
            const Outcome fullCut = SearchOnce(document, false, nullptr, "*deep", limit);
            EXPECT_NE(result, ScanResult::Unsupported) << document << " limit " << limit;
            EXPECT_EQ(quickCut.hits, fullCut.hits) << document << " limit " << limit;
            EXPECT_EQ(quickCut.limitReached, fullCut.limitReached) << document << " limit " << limit;
        }
    }
}

TEST(ContentDocumentScanner, NestingBeyondTheParsersLimitIsLeftToIt)
{
    std::string deep = DECLARATION;
    for (size_t i = 0; i < orbica::xml::SAX_MAX_DEPTH + 1; ++i)
        deep += "<a>";
    deep += "<c>a</c>";
    for (size_t i = 0; i < orbica::xml::SAX_MAX_DEPTH + 1; ++i)
        deep += "</a>";
    ScanResult result = ScanResult::Complete;
    SearchOnce(deep, true, &result);
    EXPECT_EQ(result, ScanResult::Unsupported);
    EXPECT_FALSE(SearchOnce(deep, false).read);
}

// Damaged copies: a byte changed, dropped or doubled at random places.
// Whenever the quick reader reads a copy to the end, the full parse must
// read it too, with the same hits.
TEST(ContentDocumentScanner, DamagedDocumentsNeverReadDifferently)
{
    const std::string original = DECLARATION +
                                 "<a1 xmlns=\"urn:CDs\" i=\"13\"><a><c>dir a</c><d>5A1B</d>"
                                 "<b><c>file &amp; a.txt</c><e>12</e><d>5A1B</d></b>"
                                 "<b><c>caf\xC3\xA9 a</c><e/></b><a><c>sub</c><b><c>deep a</c></b></a></a></a1>";
    const char alphabet[] = "<>/&;=\"' a\xC3\xA9\r\n\x01]!?#:";
    std::mt19937 random(19);
    int readInFull = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string bytes = original;
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < changes && !bytes.empty(); ++i) {
            const size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0: bytes[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
            case 1: bytes.erase(at, 1); break;
            default: bytes.insert(at, 1, bytes[at]); break;
            }
        }
        for (const char* pattern : {"*a", "*deep", "*file", "*zz"}) {
            ScanResult result = ScanResult::Complete;
            const Outcome quick = SearchOnce(bytes, true, &result, pattern);
            if (result != ScanResult::Complete)
                continue;
            const Outcome full = SearchOnce(bytes, false, nullptr, pattern);
            ++readInFull;
            ASSERT_TRUE(full.read) << bytes;
            ASSERT_EQ(quick.hits, full.hits) << bytes << " ~ " << pattern;
        }
    }
    EXPECT_GT(readInFull, 100); // harmless changes (in names, say) are read quickly
}

} // namespace
