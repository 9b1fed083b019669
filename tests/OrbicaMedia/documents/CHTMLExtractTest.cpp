// Title, description and keywords of pages written by the test in several
// encodings.
#include "DocumentTestSupport.h"
#include "OrbicaMedia/CHTMLExtract.h"
#include "OrbicaMedia/MediaSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Shared by the tests here, so each page needs its own name unless overwriting is intended.
const std::string FIXTURES =
    orbica::media::testing::ProcessFixtureFolders::Make(std::string(ORBICA_BINARY_DIR) + "/test-fixtures/media-html");

// Writes in binary mode so that the encoded bytes reach the disk unchanged. The temporary stream
// closes with its statement, and the returned path can be read at once. An existing page of that
// name is replaced.
std::string WritePage(const std::string& name, const std::string& bytes)
{
    std::filesystem::create_directories(FIXTURES);
    const std::string path = FIXTURES + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Splits each code unit into two bytes: U+4E2D is written as 4E 2D in big-endian order and 2D 4E
// otherwise. With mark false the reader has to find the encoding from the content.
std::string Utf16(const std::u16string& text, bool bigEndian, bool mark)
{
    std::string out;
    if (mark)
        out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        const char low = char(c & 0xFF), high = char(c >> 8);
        // Built from characters rather than a C string, since the high byte of ASCII text is zero
        // and would end one.
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

// The extension may be empty or null, in which case the one in the path counts. An empty title
// together with an empty description means that no record is expected at all; keywords are then
// not compared.
struct PageCase {
    const char* what;
    std::string name;
    std::string bytes;
    const char* extension;
    int valid;
    std::string title;
    std::string description;
    std::string keywords;
};

int g_hookCalls = 0;
void CountingHook(const char*, const char*) { ++g_hookCalls; }

} // namespace

TEST(CHTMLExtract, PagesAndExtensions)
{
    const std::string simple = "<html><head><TITLE>Hello</TITLE></head></html>";
    // Some literals are split, as in "a\x01" "b": a hex escape takes in every hex digit that
    // follows, so b or e would become part of it. Where no encoding is declared, bytes that form
    // valid UTF-8 are expected as such, and a lone E9 as its 8-bit character. Unknown references,
    // and &amp without its semicolon, stay as written.
    const std::vector<PageCase> cases = {
        {"upper-case element", "a.htm", simple, "htm", 1, "Hello", "", ""},
        {"extension in capitals", "b.htm", simple, "HTM", 1, "Hello", "", ""},
        {"extension with its dot", "c.htm", simple, ".html", 1, "Hello", "", ""},
        {"extension of the path", "d.PHP", simple, "", 1, "Hello", "", ""},
        {"foreign extension", "e.txt", simple, "txt", 0, "", "", ""},
        {"no extension at all", "noextension", simple, nullptr, 0, "", "", ""},
        {"title ends at the first closing tag", "f.htm",
         "<title>One</title><p>x</p><title>Two</title>", "htm", 1, "One", "", ""},
        {"blanks inside the tags", "g.htm", "< title\n>Spaced</title >", "htm", 1, "Spaced", "", ""},
        {"control characters become blanks", "h.htm", "<title>a\x01" "b\tc</title>", "htm", 1, "a b\tc", "", ""},
        {"name before content", "i.htm",
         "<meta name=\"description\" content=\"About us\"><META NAME=KEYWORDS CONTENT='a, b'>", "htm", 1, "",
         "About us", "a, b"},
        {"content before name", "j.htm", "<title>T</title><meta content=\"x\" name=\"description\">",
         "htm", 1, "T", "x", ""},
        {"other attributes, single quotes, a closing slash", "j2.htm",
         "<meta property=og:x content='no'><meta name='description' lang=\"en\" content='About' />"
         "<meta name=keywordsx content=no><meta\nname=\"keywords\"\ncontent=a>",
         "htm", 1, "", "About", "a"},
        {"a name without content is passed over", "j3.htm",
         "<meta name=description><metadata name=description content=no><meta name=description content=yes>",
         "htm", 1, "", "yes", ""},
        {"UTF-8 without declaration", "k.htm", "<title>Gr\xC3\xBC\xC3\x9F" "e</title>", "htm", 1,
         "Gr\u00FC\u00DFe", "", ""},
        {"UTF-8 with its mark", "l.htm", "\xEF\xBB\xBF<title>\xE2\x82\xAC</title>", "htm", 1, "\u20AC", "", ""},
        {"declared windows-1251", "m.htm",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><title>\xCC\xE8\xF0</title>",
         "htm", 1, "\u041C\u0438\u0440", "", ""},
        {"undeclared 8-bit text", "n.htm", "<title>Caf\xE9</title>", "htm", 1, "Caf\u00E9", "", ""},
        {"UTF-16LE found by its head element", "o.htm",
         Utf16(u"<html><head><title>\u00C5ngstr\u00F6m \u4E2D</title></head>", false, false), "htm", 1,
         "\u00C5ngstr\u00F6m \u4E2D", "", ""},
        {"UTF-16BE with its mark", "p.htm", Utf16(u"<title>\u0391\u03B2</title>", true, true), "htm", 1,
         "\u0391\u03B2", "", ""},
        {"character references", "r.htm",
         "<title>Tom &amp; Jerry &eacute;t&#233; &#x20AC; &bogus; &amp</title>"
         "<meta name=description content=\"caf&eacute; &lt;b&gt;\">",
         "htm", 1, "Tom & Jerry \u00E9t\u00E9 \u20AC &bogus; &amp", "caf\u00E9 <b>", ""},
        {"a quote of the other kind inside a value", "s.htm",
         "<meta name=\"description\" content=\"It's John's page\"><meta name=keywords content='say \"hi\"'>",
         "htm", 1, "", "It's John's page", "say \"hi\""},
        {"title with attributes", "t.htm", "<titlebar>no</titlebar><title lang=\"en\">Attributed</title>", "htm", 1,
         "Attributed", "", ""},
        {"tags inside comments do not count", "u.htm",
         "<!-- <title>Old</title> <meta name=description content='old'> --><title>Real</title>"
         "<meta name=description content='new'><!-- unclosed <title>X</title>",
         "htm", 1, "Real", "new", ""},
        {"title past the part that is read", "q.htm", std::string(5000, ' ') + "<title>Late</title>", "htm", 1, "",
         "", ""},
    };
    // The buffer also bounds the part of a page that is read: in the last case the title follows
    // 5000 blanks, beyond these 4096 bytes, and is not found.
    char scratch[4096];
    for (const PageCase& c : cases) {
        const std::string path = WritePage(c.name, c.bytes);
        CHTMLExtract page(path.c_str(), scratch, sizeof(scratch), c.extension);
        // Validity is separate from the record: the page with the late title is valid and still
        // yields none.
        EXPECT_EQ(page.isValidFormat(), c.valid) << c.what;
        CHTMLExtract::tag_HTMLInfo* info = page.getHtmlInfo();
        // Leaves keywords out of the condition because they do not make a record by themselves.
        if (c.title.empty() && c.description.empty()) {
            EXPECT_EQ(info, nullptr) << c.what;
            continue;
        }
        // Fatal, as the pointer is used next; it ends the test and the cases after this one do not
        // run.
        ASSERT_NE(info, nullptr) << c.what;
        EXPECT_EQ(info->title.str(), c.title) << c.what;
        EXPECT_EQ(info->description.str(), c.description) << c.what;
        EXPECT_EQ(info->keywords.str(), c.keywords) << c.what;
    }
}

TEST(CHTMLExtract, KeywordsAloneAndFailures)
{
    char scratch[4096];
    // Written with a known extension so that the page is valid and only its lack of title and
    // description matters.
    const std::string keywordsOnly = WritePage("keywords.html", "<meta name=keywords content=\"x, y\">");
    CHTMLExtract page(keywordsOnly.c_str(), scratch, sizeof(scratch), "html");
    EXPECT_EQ(page.isValidFormat(), 1);
    EXPECT_EQ(page.getHtmlInfo(), nullptr); // keywords alone do not make a record

    CHTMLExtract missing((FIXTURES + "/missing.htm").c_str(), scratch, sizeof(scratch), "htm");
    EXPECT_EQ(missing.isValidFormat(), 0);

    // Counted from zero around one constructor call, and the hook is taken out before the checks
    // so that later tests do not add to it.
    g_hookCalls = 0;
    orbica::media::SetErrorHook(CountingHook);
    // The same page was valid above, so the missing buffer alone makes this one invalid.
    CHTMLExtract noScratch(keywordsOnly.c_str(), nullptr, 0, "html");
    orbica::media::SetErrorHook(nullptr);
    EXPECT_EQ(noScratch.isValidFormat(), 0);
    EXPECT_EQ(g_hookCalls, 1);
}

TEST(CHTMLExtract, AgreesWithExiftool)
{
    if (std::system("command -v exiftool >/dev/null") != 0)
        GTEST_SKIP() << "exiftool is not installed";
    // Combines the cases where a simple search goes wrong: a title inside a comment, a title with
    // attributes, and values that contain the other kind of quote.
    const std::string path = WritePage("peer.html", "<!DOCTYPE html>\n<html>\n<head>\n<!-- <title>Old</title> -->\n"
                                                    "<title lang=\"en\">Real</title>\n"
                                                    "<meta name=\"description\" content=\"It's John's page\">\n"
                                                    "<meta name=\"keywords\" content='say \"hi\"'>\n"
                                                    "</head>\n<body></body></html>\n");
    // With -s given twice exiftool prints "Tag: value" lines, which are looked up by tag name
    // below.
    auto peer = orbica::media::testing::KeyValueLines(
        orbica::media::testing::RunCommand("exiftool -s -s -Title -Description -Keywords " + path));
    char scratch[4096];
    CHTMLExtract page(path.c_str(), scratch, sizeof(scratch), "html");
    ASSERT_NE(page.getHtmlInfo(), nullptr);
    EXPECT_EQ(page.getHtmlInfo()->title.str(), peer["Title"]);
    EXPECT_EQ(page.getHtmlInfo()->description.str(), peer["Description"]);
    EXPECT_EQ(page.getHtmlInfo()->keywords.str(), peer["Keywords"]);
    // Pins the peer's own answer, so that the two agreeing on the commented-out title or on
    // nothing would not pass.
    EXPECT_EQ(peer["Title"], "Real");
}
