// The report XML, its sorting, the saves and the stylesheet sandbox, over
// the library of ReportFixture.h.
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "platform/xml/XPath.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltTransform.h"
#include "reports/report/CReportFieldTree.h"
#include "reports/report/ReportPipeline.h"
#include "reports/report/ReportSave.h"
#include "tests/reports/ReportFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace orbica::report;
namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "orbica-report-XXXXXX").string();
        // mkdtemp replaces the X letters inside pattern and returns a pointer into it, so pattern
        // has to be a writable string, and the name is copied into m_path before pattern goes
        // away.
        m_path = ::mkdtemp(pattern.data());
    }
    // Removes the folder with everything a test or the tool wrote into it.
    ~TempFolder() { fs::remove_all(m_path); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Only the first bytes of a JPEG followed by text, not a picture that could be drawn. It serves
// for both covers, so Zeta's "b.png" is saved with the ending .jpg.
const std::string JPEG = std::string("\xFF\xD8\xFF\xE0", 4) + "jpegdata";

// What a test would tick in the chooser. The order of levels and sorts matters: a parent level
// comes before its sub-level, and the first sort is the main key. A level that is not named in
// fields keeps the ticks it got by default.
struct Choice {
    std::vector<std::string> levels;
    std::vector<std::pair<std::string, std::vector<std::string>>> fields = {}; // level, kept fields
    std::vector<std::pair<std::string, std::string>> sorts = {};              // "level", "field[:desc]"
};

// GoogleTest makes a new fixture object for each test, so every test has its own folder and
// library and may change the catalogue or close the file freely.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment variable takes precedence over the folder fixed at build time. The same
        // folder holds the report resources and orbica-tool.
        const std::string bin = std::getenv("ORBICA_BIN_DIR") ? std::getenv("ORBICA_BIN_DIR") : ORBICA_BINARY_DIR "/bin";
        m_resources = bin;
        // This setting belongs to the process and not to a report. XsltSandboxTest points it
        // elsewhere and resets it, so it has to be set again for each test.
        orbica::xml::SetXsltReadableFolder(m_resources);
        // An Error converts to true on failure, so ASSERT_FALSE means success here and in the
        // other checks of this kind. A fatal failure in SetUp keeps the test body from running.
        ASSERT_FALSE(LoadReportResources(m_resources, "en", &m_texts));
        m_libraryPath = m_folder.path() + "/fixture.cds";
        // The builder works on a library object of its own and has let go of it on return, so the
        // open below reads what was really saved.
        ASSERT_TRUE(report_test::BuildReportLibrary(m_libraryPath, JPEG));
        bool readOnly = false, created = false;
        ASSERT_FALSE(m_library.OpenLibrary(m_libraryPath, &readOnly, &created));
    }

    // Looks for a top level first and then one step below, which reaches sub-levels such as
    // file-items. The first match wins, and null means no such name in either place.
    CReportFieldNode* Find(CReportFieldTree& tree, const std::string& name)
    {
        if (auto* node = tree.level(name))
            return node;
        for (const auto& top : tree.levels())
            if (auto* child = top->child(name))
                return child;
        return nullptr;
    }

    // Plays the whole path from chooser to page: tick levels, narrow the fields, set sort keys,
    // write the choices into the field document, make the job and run it. The order is needed,
    // because ticking a level ticks its fields and unticking a field takes away its sort key.
    // Names in choice must exist, since the nodes found are used directly.
    ReportOutput Run(const Choice& choice, const std::string& title = "T", std::string lang = "",
                     const std::pair<std::string, std::string>* formats = nullptr)
    {
        pugi::xml_document fields;
        // Parsed anew for each run, so no tick or sort key of an earlier report is left over. The
        // tree works on this document by pointer, so it must live as long as the tree.
        EXPECT_FALSE(ParseFieldDocument(m_texts.fieldDocument, &fields));
        CReportFieldTree tree(&fields);
        for (const std::string& level : choice.levels)
            Find(tree, level)->SetCheck(true);
        // Only fields are set here; sub-levels among the children keep the ticks they got from
        // choice.levels.
        for (const auto& [level, keep] : choice.fields)
            for (const auto& child : Find(tree, level)->children())
                if (child->isField())
                    child->SetCheck(std::find(keep.begin(), keep.end(), child->name()) != keep.end());
        // "album:desc" is cut at the colon to "album". Without a colon find gives npos and substr
        // keeps the whole name. Each call appends a key, so the order of the list is the rank of
        // the keys.
        for (const auto& [level, field] : choice.sorts) {
            const bool desc = field.find(":desc") != std::string::npos;
            Find(tree, level)->child(field.substr(0, field.find(':')))->SetSortKey(true, desc);
        }
        // Until this call the ticks exist only in the tree, while the job below is made from the
        // field document.
        tree.WriteChoices();
        ReportJob job = MakeReportJob({&m_library, &m_lock, "tok"}, fields, m_texts, title, nullptr, {"Unknown", "Audio CD"});
        job.collationLanguage = lang;
        // Without formats the page shows the ISO date and time with a blank in place of the T,
        // which PageTimesFollowTheUserFormats relies on.
        if (formats)
            SetDateTimeFormats(&job.displayParameters, formats->first, formats->second);
        return RunReport(job, nullptr);
    }

    // The XPath may select attributes or elements: a hit with an attribute gives its value, any
    // other the text of its element. That text joins all descendants, so a summary of 2, 5, 3 and
    // 10.01 reads "25310.01".
    static std::vector<std::string> Texts(const std::string& xml, const char* xpath)
    {
        pugi::xml_document document;
        EXPECT_FALSE(orbica::xml::ParseXml(document, xml));
        std::vector<std::string> out;
        for (const auto& node : orbica::xml::SelectNodes(document, xpath))
            out.push_back(node.attribute() ? node.attribute().value() : orbica::xml::TextOf(node.node()));
        return out;
    }

    // Members are destroyed in reverse order, so declaring the folder first means the library
    // object is gone before its files are deleted.
    TempFolder m_folder;
    std::string m_resources;
    ReportResources m_texts;
    std::string m_libraryPath;
    orbica::library::CLibraryFile m_library;
    orbica::LibraryLock m_lock;
};

using Strings = std::vector<std::string>;

TEST_F(ReportTest, ReportXmlFollowsLevelsAndFields)
{
    struct Case {
        Choice choice;
        const char* xpath;
        Strings expected;
    };
    // The figures follow from the fixture. The price is 9.99 + 0.02 = 10.01. The three audio
    // tracks are Émile's two and Zeta's Track02, since data.bin is no track. Audio CDs count 75
    // frames per second, so lengths of 18000 and 750 become 240 and 10 seconds. When only the name
    // is kept, hasProperty is 0 for each category.
    const Case cases[] = {
        // The root's own entries come first, under the library's name; categories follow as siblings.
        {{{"category"}}, "/report/category/@name", {"Library", "Music", "Films"}},
        {{{"category"}, {{"category", {"name"}}}}, "/report/category/@hasProperty", {"0", "0", "0"}},
        {{{"category"}}, "/report/category[@name='Music']/price", {"10.01"}},
        {{{"category"}}, "/report/category[@name='Music']/comment", {"Rock & pop"}},
        {{{"category"}}, "/report/category[@name='Music']/audio-tracks", {"3"}},
        // Without the category level the entries stand directly under the report.
        {{{"file-structure"}}, "/report/file-structure/@cd-name", {"Loose", "\xC3\x89mile", "Zeta", "Eddy", "Disc F"}},
        // Top level only (no continuation part), folders first; audio CDs have no file items; CD-Extras lose their tracks.
        // Names keep the blanks at their ends.
        {{{"file-structure", "file-items"}}, "//file-structure[@cd-name='Disc F']/file-items/file-name",
         {"docs", "b.txt", "a.txt", "  spaced  "}},
        {{{"file-structure", "file-items"}}, "//file-structure[@cd-name='Zeta']/file-items/file-name", {"data.bin"}},
        {{{"file-structure", "file-items"}}, "//file-structure[@cd-name='\xC3\x89mile']/file-items", {}},
        // Covers only where the picture stream exists.
        {{{"file-structure"}}, "//file-structure/cover-image/@oriname", {"x.jpg", "b.png"}},
        {{{"audio-details", "track-item"}}, "//audio-details/album", {"\xC3\x89mile", "Zeta", "Eddy"}},
        {{{"audio-details", "track-item"}}, "//audio-details[album='\xC3\x89mile']/track-item/track-length", {"240", "10"}},
        {{{"audio-details", "track-item"}}, "//audio-details[album='Zeta']/track-item/track-name", {"Track02"}},
        {{{"summary"}}, "/report/*", {"25310.01"}}, // one summary: 2 categories, 5 entries, 3 tracks, 10.01
        {{{"summary"}}, "/report/summary/total-price", {"10.01"}},
    };
    for (const Case& c : cases) {
        const ReportOutput output = Run(c.choice);
        // Ends the test at the first report that does not finish, as its XML would say nothing
        // about the expectation.
        ASSERT_EQ(output.result, REPORT_DONE) << c.xpath << ": " << output.error.describe();
        EXPECT_EQ(Texts(output.sortedXml, c.xpath), c.expected) << c.xpath;
    }
}

TEST_F(ReportTest, FileNamesKeepTheirBlanksOnThePage)
{
    const ReportOutput output = Run({{"file-structure", "file-items"}});
    ASSERT_EQ(output.result, REPORT_DONE) << output.error.describe();
    // Drawn as they stand, and a long name wraps instead of pushing the
    // size and date out of the page.
    EXPECT_NE(output.html.find("<td class=\"name\">  spaced  </td>"), std::string::npos);
    // HTML folds runs of blanks when it draws them, so the right bytes in the cell are not enough
    // without this style rule.
    EXPECT_NE(output.html.find("td.name { white-space: pre-wrap; overflow-wrap: anywhere; }"), std::string::npos);
}

TEST_F(ReportTest, NoLevelChosenAndHostileTitle)
{
    // Choosing nothing has a result code of its own, apart from a failure.
    EXPECT_EQ(Run({}).result, REPORT_NO_LEVEL);
    // Joins the end mark of CDATA, markup, an ampersand and a control character. The literal is
    // split because the d would otherwise be read as part of the hex escape.
    const std::string title = "a]]>b<c>&\x01" "d";
    const ReportOutput output = Run({{"summary"}}, title);
    ASSERT_EQ(output.result, REPORT_DONE) << output.error.describe();
    EXPECT_EQ(Texts(output.sortedXml, "/report/@title"), Strings{"a]]>b<c>&\xEF\xBF\xBD" "d"});
    // The page escapes the markup once more for HTML. The search stops before the control
    // character, whose replacement is checked in the XML above.
    EXPECT_NE(output.html.find("a]]&gt;b&lt;c&gt;&amp;"), std::string::npos);
}

// The page writes times in the user's formats; the report XML keeps the ISO form.
TEST_F(ReportTest, PageTimesFollowTheUserFormats)
{
    const Choice choice{{"file-structure", "file-items"}};
    const ReportOutput iso = Run(choice);
    ASSERT_EQ(iso.result, REPORT_DONE) << iso.error.describe();
    // Of all file items in the fixture only the docs folder has a date, so exactly one is
    // expected. It serves as the source of the expected texts, and the test needs no date of its
    // own.
    const Strings times = Texts(iso.sortedXml, "//file-items/modification-date[@datenum]");
    ASSERT_EQ(times.size(), 1u);
    const std::string& t = times[0]; // yyyy-MM-ddTHH:mm:ss
    // Cut at the fixed places of the ISO form: 2004-01-02T03:04:05 gives year 2004, month 01, day
    // 02, hour 03, minute 04 and second 05.
    const std::string year = t.substr(0, 4), month = t.substr(5, 2), day = t.substr(8, 2), hour = t.substr(11, 2),
                      minute = t.substr(14, 2), second = t.substr(17, 2);
    const int h = std::stoi(hour);
    // Going through a number drops the leading zero: "03" becomes "3".
    const auto unpadded = [](const std::string& two) { return std::to_string(std::stoi(two)); };
    EXPECT_NE(iso.html.find(t.substr(0, 10) + " " + t.substr(11)), std::string::npos);

    struct Case {
        std::pair<std::string, std::string> formats;
        std::string expected;
    };
    // (h + 11) % 12 + 1 turns 24 hours into 12: 0 and 12 both give 12, and 13 gives 1. The t in
    // the second format must leave no text and no blank behind, since the cell is expected to end
    // right after AM or PM. Quoted parts are copied literally, so 03:04 in "H'h'mm" reads 3h04.
    const Case cases[] = {
        {{"dd.MM.yyyy", "HH:mm:ss"}, day + "." + month + "." + year + " " + hour + ":" + minute + ":" + second},
        {{"M/d/yy", "h:mm:ss AP t"}, unpadded(month) + "/" + unpadded(day) + "/" + year.substr(2) + " " +
                                         std::to_string((h + 11) % 12 + 1) + ":" + minute + ":" + second +
                                         (h < 12 ? " AM" : " PM")},
        {{"yyyy'\xE5\xB9\xB4'M'\xE6\x9C\x88'd'\xE6\x97\xA5'", "H'h'mm"},
         year + "\xE5\xB9\xB4" + unpadded(month) + "\xE6\x9C\x88" + unpadded(day) + "\xE6\x97\xA5 " +
             unpadded(hour) + "h" + minute},
    };
    for (const Case& c : cases) {
        const ReportOutput output = Run(choice, "T", "", &c.formats);
        ASSERT_EQ(output.result, REPORT_DONE) << output.error.describe();
        // The cell tags are part of the search, so extra text before or after the time fails too.
        EXPECT_NE(output.html.find("<td>" + c.expected + "</td>"), std::string::npos)
            << c.formats.first << " " << c.formats.second << " -> " << c.expected;
        // Same XML as in the first run: the formats may touch the page only.
        EXPECT_EQ(Texts(output.sortedXml, "//file-items/modification-date[@datenum]"), times);
    }
}

// An entry whose number is lost reads none of the streams that a number of 0
// would name (in category N they are "colN.xml" and "imgN", nobody's).
TEST_F(ReportTest, EntryWithoutItsNumberReadsNoStream)
{
    pugi::xml_node disc = m_library.GetCatalogDoc().GetRoot().select_node("//e[h='Disc F']").node();
    ASSERT_TRUE(disc);
    // The parent's number is needed to build the two stream names. For category 3 they are
    // col3.xml and img3.
    const std::string category = disc.parent().attribute("g").value();
    ASSERT_FALSE(category.empty());
    // Changes the open catalogue in memory, which is what Run reports on, so no save is needed.
    disc.remove_attribute("g");
    for (const std::string& name : {"col" + category + ".xml", "img" + category}) {
        auto stream = m_library.GetStorage().createStream(name);
        // Both decoys are good data, a readable content document and a picture with the usual
        // bytes. If either were read, it would show up in the report instead of being dropped as
        // broken.
        const std::string bytes = name[0] == 'c' ? "<a1 xmlns=\"urn:CDs\"><b><c>stranger.txt</c></b></a1>" : JPEG;
        ASSERT_TRUE(stream && !stream->write(bytes.data(), bytes.size()));
    }
    const ReportOutput output = Run({{"file-structure", "file-items"}});
    ASSERT_EQ(output.result, REPORT_DONE) << output.error.describe();
    EXPECT_EQ(Texts(output.sortedXml, "//file-structure[@cd-name='Disc F']/@cd-name"), Strings{"Disc F"});
    // The entry itself stays in the report with its catalogue fields; only what comes from streams
    // is missing.
    EXPECT_EQ(Texts(output.sortedXml, "//file-structure[@cd-name='Disc F']/media-type"), Strings{"13"});
    EXPECT_EQ(Texts(output.sortedXml, "//file-structure[@cd-name='Disc F']/file-items"), Strings{});
    EXPECT_EQ(Texts(output.sortedXml, "//file-structure[@cd-name='Disc F']/cover-image"), Strings{});
    // Searches the whole report, so the stranger's file may not turn up under another entry
    // either.
    EXPECT_EQ(output.sortedXml.find("stranger.txt"), std::string::npos);
}

// An entry whose contents do not read is shown without them, and the
// report says so instead of passing for whole; a report that does not need
// the contents is whole.
TEST_F(ReportTest, EntriesWhoseContentsDoNotReadAreNamed)
{
    pugi::xml_node disc = m_library.GetCatalogDoc().GetRoot().select_node("//e[h='Disc F']").node();
    ASSERT_TRUE(disc);
    const uint16_t category = static_cast<uint16_t>(disc.parent().attribute("g").as_uint());
    const uint16_t number = static_cast<uint16_t>(disc.attribute("g").as_uint());
    // With a number of 0 the stream written below would not be the one that belongs to this entry.
    ASSERT_GT(number, 0);
    auto stream = m_library.GetStorage().createStream(orbica::library::ContentStreamName({category}, number));
    const std::string cut = "<a1 xmlns=\"urn:CDs\"><b><c>cut.txt"; // a content document cut short
    ASSERT_TRUE(stream && !stream->write(cut.data(), cut.size()));

    // The run still counts as done. The damage is told by name in unreadableEntries, and the other
    // entries keep their files, as Zeta shows.
    const ReportOutput files = Run({{"file-structure", "file-items"}});
    ASSERT_EQ(files.result, REPORT_DONE) << files.error.describe();
    EXPECT_EQ(files.unreadableEntries, Strings{"Disc F"});
    EXPECT_EQ(Texts(files.sortedXml, "//file-structure[@cd-name='Disc F']/file-items"), Strings{});
    EXPECT_EQ(Texts(files.sortedXml, "//file-structure[@cd-name='Zeta']/file-items/file-name"), Strings{"data.bin"});

    // The same damaged entry without the file-items level: its contents are not needed, so nothing
    // is reported.
    const ReportOutput names = Run({{"file-structure"}});
    ASSERT_EQ(names.result, REPORT_DONE);
    EXPECT_TRUE(names.unreadableEntries.empty());

    // The tool reads the file from disc, so the damaged stream must be saved first, and the
    // library must then be closed because the tool opens it exclusively.
    ASSERT_FALSE(m_library.Save());
    m_library.Close();
    const std::string command = m_resources + "/orbica-tool report " + m_libraryPath +
                                " --levels file-structure,file-items --xml " + m_folder.path() + "/r.xml 2>" +
                                m_folder.path() + "/stderr.txt";
    // A report with gaps gives a failing exit status and names the entry on stderr, yet the file
    // is written, so a caller has to look at both.
    EXPECT_NE(std::system(command.c_str()), 0);
    std::ifstream error(m_folder.path() + "/stderr.txt");
    std::stringstream text;
    text << error.rdbuf();
    EXPECT_NE(text.str().find("Disc F"), std::string::npos) << text.str();
    EXPECT_TRUE(fs::exists(m_folder.path() + "/r.xml")); // what was asked for is still written
}

TEST_F(ReportTest, SortKeysOrderAsAsked)
{
    struct Case {
        Choice choice;
        std::string lang;
        Strings expected;
    };
    // By bytes the É (C3 89) would come after Z; Émile between Eddy and Zeta shows that letters
    // are compared by language rules even when no language is given. By price the order is Eddy
    // without one, Zeta at 0.02 and Émile at 9.99.
    const Case cases[] = {
        {{{"audio-details"}, {}, {{"audio-details", "album"}}}, "", {"Eddy", "\xC3\x89mile", "Zeta"}},
        {{{"audio-details"}, {}, {{"audio-details", "album:desc"}}}, "", {"Zeta", "\xC3\x89mile", "Eddy"}},
        // A missing price sorts first, then by price.
        {{{"audio-details"}, {}, {{"audio-details", "price"}, {"audio-details", "album"}}}, "",
         {"Eddy", "Zeta", "\xC3\x89mile"}},
    };
    for (const Case& c : cases) {
        const ReportOutput output = Run(c.choice, "T", c.lang);
        ASSERT_EQ(output.result, REPORT_DONE) << output.error.describe();
        EXPECT_EQ(Texts(output.sortedXml, "//audio-details/album"), c.expected);
    }
    // Sort keys of an earlier report do not stay in the stylesheet.
    const ReportOutput plain = Run({{"audio-details"}});
    // The stored order, which is the opposite of no sorted case above by chance: a leftover album
    // key would put Eddy first or Émile second.
    EXPECT_EQ(Texts(plain.sortedXml, "//audio-details/album"), (Strings{"\xC3\x89mile", "Zeta", "Eddy"}));
}

TEST_F(ReportTest, HtmlSaveWritesPicturesOnlyInsideTheFolder)
{
    // Both levels show the cover, so each of the two pictures appears twice on the page.
    const ReportOutput output = Run({{"file-structure", "audio-details"}});
    ASSERT_EQ(output.result, REPORT_DONE) << output.error.describe();
    // Makes sure the page really refers to pictures in the library; otherwise the check further
    // down that no such reference is left would prove nothing.
    ASSERT_NE(output.html.find("orbica:"), std::string::npos);
    const std::string folder = m_folder.path() + "/out";
    fs::create_directories(folder);
    const HtmlSaveResult saved = SaveReportHtml(output.html, folder + "/report.html", {&m_library, &m_lock, "tok"});
    ASSERT_FALSE(saved.error) << saved.error.describe();
    EXPECT_TRUE(saved.failedPictures.empty());
    std::vector<std::string> files;
    // Walks the whole temporary folder and not only out. Seen from out/image, the stored name
    // "../../evil/x.jpg" would land in evil beside out, and would appear in this list.
    for (const auto& entry : fs::recursive_directory_iterator(m_folder.path()))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), m_folder.path()).string());
    // Directory iteration has no fixed order. Sorted by bytes, "img2-1-2.jpg" comes before
    // "img2-1.jpg" because the hyphen is lower than the dot. In these names 2 is the category
    // Music, then follows the entry number, and the final -2 marks the second copy.
    std::sort(files.begin(), files.end());
    // Covers shown twice (disc and audio part) are written twice under unique names.
    EXPECT_EQ(files, (Strings{"fixture.cds", "out/image/img2-1-2.jpg", "out/image/img2-1.jpg", "out/image/img2-2-2.jpg",
                              "out/image/img2-2.jpg", "out/report.html"}));
    std::ifstream in(folder + "/report.html");
    std::stringstream page;
    page << in.rdbuf();
    EXPECT_EQ(page.str().find("orbica:"), std::string::npos);
    // The link is relative to the page, so page and image folder can be moved together.
    EXPECT_NE(page.str().find("src=\"image/img2-1.jpg\""), std::string::npos);
    EXPECT_NE(page.str().find("charset=UTF-8"), std::string::npos);
}

TEST_F(ReportTest, XmlSaveStripsCoversFromACopy)
{
    const ReportOutput output = Run({{"file-structure"}});
    const std::string path = m_folder.path() + "/report.xml";
    ASSERT_FALSE(SaveReportXml(output.sortedXml, path));
    std::ifstream in(path);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str().find("cover-image"), std::string::npos);
    EXPECT_EQ(saved.str().find("orbica:"), std::string::npos);
    EXPECT_NE(output.sortedXml.find("cover-image"), std::string::npos); // the shown report keeps them
    // The save does not create a missing folder but returns an error.
    EXPECT_TRUE(SaveReportXml(output.sortedXml, m_folder.path() + "/missing/report.xml"));
}

TEST_F(ReportTest, EmptyLibrarySaysSo)
{
    // A separate library that was just created. Run always reports on m_library, so the steps from
    // field document to report are repeated by hand here.
    orbica::library::CLibraryFile empty;
    ASSERT_FALSE(empty.CreateLibrary(m_folder.path() + "/empty.cds"));
    pugi::xml_document fields;
    ASSERT_FALSE(ParseFieldDocument(m_texts.fieldDocument, &fields));
    CReportFieldTree tree(&fields);
    tree.level("category")->SetCheck(true);
    tree.level("summary")->SetCheck(true);
    tree.WriteChoices();
    const ReportOutput output =
        RunReport(MakeReportJob({&empty, &m_lock, "tok"}, fields, m_texts, "Nothing", nullptr, {}), nullptr);
    ASSERT_EQ(output.result, REPORT_DONE) << output.error.describe();
    EXPECT_NE(output.html.find("The library holds no entries."), std::string::npos);
    // The summary is still written, with a count of zero, beside the message on the page.
    EXPECT_EQ(Texts(output.sortedXml, "/report/summary/entry-count"), Strings{"0"});
}

// orbica-tool report runs the same code; its exit status tells failures.
TEST_F(ReportTest, ToolWritesTheReportAndFailsWithAMessage)
{
    m_library.Close(); // the tool opens the library itself, exclusively
    const std::string tool = m_resources + "/orbica-tool";
    const std::string out = m_folder.path() + "/tool";
    fs::create_directories(out);
    // Each call overwrites stderr.txt, so the size checked after a failing call is that of its own
    // message.
    auto run = [&](const std::string& arguments) {
        return std::system((tool + " report " + arguments + " 2>" + out + "/stderr.txt").c_str());
    };
#ifdef ORBICA_HAVE_REPORT_PDF
    const std::string pdfOption = " --pdf " + out + "/r.pdf";
#else
    const std::string pdfOption; // a build without the report window prints no PDF
#endif
    // The same choices as a Run with "album:desc", given as options, so the expected album order
    // is the same. The title is quoted for the shell because of its blank.
    ASSERT_EQ(run(m_libraryPath + " --title 'Tool Shelf' --levels file-structure,audio-details,track-item --sort "
                                  "audio-details=album:desc --xml " + out + "/r.xml --html " + out + "/r.html" +
                  pdfOption),
              0);
    std::ifstream xml(out + "/r.xml");
    std::stringstream text;
    text << xml.rdbuf();
    EXPECT_EQ(Texts(text.str(), "//audio-details/album"), (Strings{"Zeta", "\xC3\x89mile", "Eddy"}));
    EXPECT_TRUE(fs::exists(out + "/image/img2-1.jpg"));
#ifdef ORBICA_HAVE_REPORT_PDF
    // pdftotext writes to its standard output for "-". popen succeeds even if the program is not
    // installed; the text is then empty and the search for the title fails, so a build with PDF
    // needs it.
    FILE* pdf = ::popen(("pdftotext " + out + "/r.pdf - 2>/dev/null").c_str(), "r");
    ASSERT_NE(pdf, nullptr);
    std::string pdfText;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pdf)) > 0;)
        pdfText.append(buffer, n);
    ::pclose(pdf);
    EXPECT_NE(pdfText.find("Tool Shelf"), std::string::npos);
#endif

    // One mistake per line: an unknown level, an unknown field, a sort key the summary does not
    // take, a library that does not exist and an output folder that does not exist. Each must fail
    // and say something.
    for (const std::string& arguments : {m_libraryPath + " --levels nothing",
                                         m_libraryPath + " --levels category --fields category=colour",
                                         m_libraryPath + " --levels summary --sort summary=entry-count",
                                         m_folder.path() + "/missing.cds --xml " + out + "/m.xml",
                                         m_libraryPath + " --html " + out + "/no/such/folder/r.html"}) {
        EXPECT_NE(run(arguments), 0) << arguments;
        EXPECT_GT(fs::file_size(out + "/stderr.txt"), 0u) << arguments;
    }
}

// The chooser model: ticking, sort positions and what it writes.
TEST(ReportFieldTreeTest, TicksSortPositionsAndChoices)
{
    // One level with four fields and a sub-level, enough to show how each kind of child reacts.
    // The positions checked below follow this order of children.
    pugi::xml_document document;
    ASSERT_FALSE(ParseFieldDocument("<ReportFields><level srt='1'><n>category</n>"
                                    "<level><n>name</n></level><level><n>creation-date</n></level>"
                                    "<level><n>cddvd-number</n></level><level><n>file-name</n></level>"
                                    "<level srt='1'><n>sub</n><level><n>x</n></level></level></level></ReportFields>",
                                    &document));
    CReportFieldTree tree(&document);
    CReportFieldNode* level = tree.level("category");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->label(), "category");
    level->SetCheck(true);
    ASSERT_EQ(level->children().size(), 5u);
    // Without a translated text the label is the name with its hyphens turned into blanks.
    EXPECT_EQ(level->child("file-name")->label(), "file name");
    EXPECT_TRUE(level->child("name")->checked());
    EXPECT_FALSE(level->child("sub")->checked()); // sub-levels stay unticked

    // Reads the rank of each child in document order: 0 is the main key, and -1 means the child is
    // no sort key.
    auto positions = [level]() {
        std::vector<int> out;
        for (const auto& child : level->children())
            out.push_back(child->sortPosition());
        return out;
    };
    // Ranks follow the order of the calls, not of the fields: cddvd-number gets 0, name 1 and
    // creation-date 2, which reads 1, 2, 0 in document order.
    level->child("cddvd-number")->SetSortKey(true);
    level->child("name")->SetSortKey(true);
    level->child("creation-date")->SetSortKey(true);
    EXPECT_EQ(positions(), (std::vector<int>{1, 2, 0, -1, -1}));
    level->child("cddvd-number")->SetSortKey(false); // the later keys move up
    EXPECT_EQ(positions(), (std::vector<int>{0, 1, -1, -1, -1}));
    level->child("name")->SetCheck(false); // an unticked field is no sort key
    EXPECT_EQ(positions(), (std::vector<int>{-1, 0, -1, -1, -1}));
    level->child("creation-date")->SetSortKey(true); // already a key: no change
    level->child("creation-date")->SetDescending(true); // keeps its place
    EXPECT_EQ(positions(), (std::vector<int>{-1, 0, -1, -1, -1}));
    tree.WriteChoices();
    // Reads the document and not the tree, so it sees only what WriteChoices has put there.
    const ReportLevelChoice choice = ReadLevelChoices(document, LEVEL_CATEGORY);
    // Bits 1 to 3 stand for creation-date, cddvd-number and file-name. The sub-level has no bit of
    // its own here. The sort key's field number counts the same way, so creation-date is 1.
    EXPECT_EQ(choice.mask, 0b1111u); // bit 0: the level (with its first field, though "name" is unticked); 1..3
    ASSERT_EQ(choice.sortKeys.size(), 1u);
    EXPECT_EQ(choice.sortKeys[0].field, 1);
    EXPECT_TRUE(choice.sortKeys[0].descending);
    level->ClearSortKeys();
    EXPECT_EQ(positions(), (std::vector<int>{-1, -1, -1, -1, -1}));
    level->SetCheck(false); // forgets its children
    EXPECT_TRUE(level->children().empty());
    // Has to be written again, or the document would still hold the choices from before the level
    // was unticked.
    tree.WriteChoices();
    EXPECT_FALSE(ReadLevelChoices(document, LEVEL_CATEGORY).chosen());
}

TEST(XsltSandboxTest, ReadsOutsideTheResourceFolderAndUrlsAreRefused)
{
    // Both folders lie side by side in the system's temporary folder, which lets the path with
    // ".." below lead from one to the other.
    TempFolder allowed;
    TempFolder outside;
    std::ofstream(allowed.path() + "/in.xml") << "<v>inside</v>";
    std::ofstream(outside.path() + "/secret.xml") << "<v>secret</v>";
    orbica::xml::SetXsltReadableFolder(allowed.path());
    // Compiles a stylesheet that prints the v element of the document at uri. Its source is passed
    // as text, and s.xsl only names its place in the allowed folder; no such file is made.
    auto run = [&](const std::string& uri, std::string* out) {
        const std::string source =
            "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
            "<xsl:output method='text'/><xsl:template match='/'><xsl:value-of select=\"document('" + uri +
            "')/v\"/></xsl:template></xsl:stylesheet>";
        std::unique_ptr<orbica::xml::XsltStylesheet> sheet;
        EXPECT_FALSE(orbica::xml::XsltStylesheet::Compile(source, allowed.path() + "/s.xsl", &sheet));
        return sheet->Transform("<r/>", {}, out);
    };
    std::string out;
    // The allowed read has to work first, or the empty results below could come from a stylesheet
    // that never reads anything.
    EXPECT_FALSE(run(allowed.path() + "/in.xml", &out));
    EXPECT_EQ(out, "inside");
    // Tries a plain path, a file URL, a path that starts in the allowed folder and climbs out of
    // it, and a network address.
    for (const std::string& uri : {outside.path() + "/secret.xml", "file://" + outside.path() + "/secret.xml",
                                   allowed.path() + "/../" + fs::path(outside.path()).filename().string() + "/secret.xml",
                                   std::string("http://127.0.0.1:9/x.xml")}) {
        // Removes the text of the run before, so that what is searched comes from this run alone.
        out.clear();
        (void)run(uri, &out); // refused or empty: only what it read matters
        EXPECT_EQ(out.find("secret"), std::string::npos) << uri;
    }
    // Writing files is refused outright (xsl:document of XSLT 1.1).
    const std::string writer =
        "<xsl:stylesheet version='1.1' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:template match='/'>"
        "<xsl:document href='" + allowed.path() + "/written.txt' method='text'>x</xsl:document></xsl:template>"
        "</xsl:stylesheet>";
    std::unique_ptr<orbica::xml::XsltStylesheet> sheet;
    // Compiling succeeds; the refusal comes only when the stylesheet runs, so a caller must check
    // the result of Transform as well.
    ASSERT_FALSE(orbica::xml::XsltStylesheet::Compile(writer, allowed.path() + "/w.xsl", &sheet));
    EXPECT_TRUE(sheet->Transform("<r/>", {}, &out));
    EXPECT_FALSE(fs::exists(allowed.path() + "/written.txt"));
    // Entities and DOCTYPEs never reach the transformation.
    std::unique_ptr<orbica::xml::XsltStylesheet> copy;
    ASSERT_FALSE(orbica::xml::XsltStylesheet::Compile(
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:output method='text'/>"
        "<xsl:template match='/'><xsl:value-of select='.'/></xsl:template></xsl:stylesheet>", allowed.path() + "/c.xsl", &copy));
    // The input is refused with an error because of its DOCTYPE, although the stylesheet itself
    // only copies text.
    EXPECT_TRUE(copy->Transform("<!DOCTYPE r [<!ENTITY e SYSTEM 'file://" + outside.path() + "/secret.xml'>]><r>&e;</r>", {}, &out));
    // Resets the process-wide setting before the destructors remove the folder it names.
    orbica::xml::SetXsltReadableFolder({});
}

} // namespace
