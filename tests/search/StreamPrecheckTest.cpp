// The precheck of a library's streams: a content document or a listing is
// ruled out only when the workers' own test rules it out; everything else
// (other streams, unknown names, patterns without a literal) is left to the
// workers.
#include "catalogue/library/CLibraryFile.h"
#include "reports/search/StreamPrecheck.h"
#include "tests/search/SearchFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using Verdict = StreamPrecheck::Verdict;

search_test::ContentItem File(const std::string& name)
{
    search_test::ContentItem item;
    item.name = name;
    return item;
}

class StreamPrecheckTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::filesystem::temp_directory_path() / ("orbica-precheck-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_folder);
        s_path = (s_folder / "precheck.cds").string();
        orbica::library::CLibraryFile library;
        ASSERT_FALSE(library.CreateLibrary(s_path));
        auto put = [&](const std::string& name, const std::string& bytes) {
            auto stream = library.GetStorage().createStream(name);
            ASSERT_TRUE(stream);
            ASSERT_FALSE(stream->write(bytes.data(), bytes.size()));
        };
        put("col-1.xml", search_test::ContentDocumentXml({File("tune.mp3"), File("grandma marmalade.txt")}));
        put("col-2.xml", search_test::ContentDocumentXml({File("tune.mp3")}));
        put("col-3.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<a1 xmlns=\"urn:CDs\" i=\"13\"><b><c>&#109;armalade.txt</c></b></a1>");
        put("col-4-1", search_test::ContentDocumentXml({File("part.txt")}, "folder"));
        put("arc-1", search_test::ListingRecord("a.zip", {File("Marmalade.doc")}));
        put("arc-2", search_test::ListingRecord("b.zip", {File("tune.mp3")}));
        put("img-1", "marmalade");
        ASSERT_FALSE(library.Save());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_folder); }

    // Every verdict on the names, once the precheck has read what it reads.
    static std::vector<Verdict> Verdicts(const SearchCriteria& criteria, const std::vector<std::string>& names)
    {
        orbica::library::CLibraryFile library;
        bool readOnly = false, created = false;
        EXPECT_FALSE(library.OpenLibrary(s_path, &readOnly, &created));
        StreamPrecheck precheck(library.GetStorage(), criteria, 3);
        precheck.Wait();
        std::vector<Verdict> verdicts;
        for (const std::string& name : names)
            verdicts.push_back(precheck.Claim(name));
        return verdicts;
    }

    static inline std::filesystem::path s_folder;
    static inline std::string s_path;
};

// The last two: a name the library does not hold, and one it holds in
// other letters' case (element names compare without regard to case).
const std::vector<std::string> NAMES = {"col-1.xml", "col-2.xml", "col-3.xml", "col-4-1", "arc-1",
                                        "arc-2",     "img-1",     "col-9.xml", "COL-2.XML"};

TEST_F(StreamPrecheckTest, RulesOutOnlyWhatTheWorkersWouldRuleOut)
{
    struct Case {
        const char* typed;
        bool caseSensitive;
        bool archives;
        std::vector<Verdict> expected; // for NAMES
    };
    constexpr Verdict P = Verdict::Present, A = Verdict::Absent, U = Verdict::Unknown, M = Verdict::Missing;
    const Case cases[] = {
        // The character reference may spell the text; pictures and names
        // in other letters' case are the workers'.
        {"marmalade", false, true, {P, A, P, A, P, A, U, M, U}},
        {"marmalade", true, true, {P, A, P, A, A, A, U, M, U}},
        {"marmalade", false, false, {P, A, P, A, U, U, U, M, U}}, // listings are not read
        {"marm?lade", false, true, {U, U, U, U, U, U, U, U, U}},  // no literal: no precheck at all
    };
    for (const Case& c : cases) {
        SearchCriteria criteria;
        criteria.text = FormCriteriaText(c.typed, false);
        criteria.caseSensitive = c.caseSensitive;
        criteria.searchArchives = c.archives;
        EXPECT_EQ(Verdicts(criteria, NAMES), c.expected) << c.typed << " case " << c.caseSensitive;
    }
}

// A common text: once most of the streams read may hold it, the rest are
// left to the workers, who read those streams anyway.
TEST_F(StreamPrecheckTest, StopsWhenMostStreamsMayMatch)
{
    const std::string path = (s_folder / "common.cds").string();
    constexpr int STREAMS = 80;
    {
        orbica::library::CLibraryFile library;
        ASSERT_FALSE(library.CreateLibrary(path));
        const std::string document = search_test::ContentDocumentXml({File("holiday.jpg")});
        for (int i = 1; i <= STREAMS; ++i) {
            auto stream = library.GetStorage().createStream("col-" + std::to_string(i) + ".xml");
            ASSERT_TRUE(stream);
            ASSERT_FALSE(stream->write(document.data(), document.size()));
        }
        ASSERT_FALSE(library.Save());
    }
    orbica::library::CLibraryFile library;
    bool readOnly = false, created = false;
    ASSERT_FALSE(library.OpenLibrary(path, &readOnly, &created));
    SearchCriteria criteria;
    criteria.text = FormCriteriaText("holiday", false);
    StreamPrecheck precheck(library.GetStorage(), criteria, 3);
    precheck.Wait();
    int present = 0;
    int left = 0;
    for (int i = 1; i <= STREAMS; ++i) {
        const Verdict verdict = precheck.Claim("col-" + std::to_string(i) + ".xml");
        present += verdict == Verdict::Present ? 1 : 0;
        left += verdict == Verdict::Unknown ? 1 : 0;
    }
    EXPECT_EQ(present + left, STREAMS);
    EXPECT_GE(present, 64);
    EXPECT_GE(left, STREAMS - 64 - 2) << "at most one stream more per other thread";
}

} // namespace
