// File details of the files pane: which listed files are tracks, pictures
// and documents, the properties read back into the media records and the
// values their pages get; and where an entry's files are on this machine
// (the mounted volume of a disc, plain names below an absolute folder,
// programs that are confirmed before they are opened).
#include "panes/files/EntryFileAccess.h"
#include "panes/files/FileDetailsLogic.h"
#include "panes/files/FilePropertyPage.h"

#include "catalogue/CCatalogXmlDoc.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace orbica;
using namespace orbica::panes;

namespace {

// Rows in document order: a song, a picture, a PDF (title with markup and
// quotes, hexadecimal dates, 3 pages), a Word file without a revision or
// pages, a program, a plain text file; and an empty sub-folder.
class FileDetailsLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a1 xmlns=\"urn:CDs\">"
            "<a><c>empty</c></a>"
            "<b><c>song.mp3</c><e>4000</e><m>MPEG 1 Layer III</m><r>Song</r><p>44100</p><a8>7</a8></b>"
            "<b><c>p.png</c><e>10</e><z>00100010</z></b>"
            "<b><c>r.pdf</c><e>99</e><c2>1</c2><r>&lt;b&gt;Report&lt;/b&gt; &amp; \"Q\"</r><c4>Ann</c4>"
            "<b3>1.4</b3><d3>5F5E1000</d3><d4>not a time</d4><d0>3</d0></b>"
            "<b><c>w.doc</c><e>5</e><c2>2</c2><r>Memo</r><d1>0:12:00</d1></b>"
            "<b><c>x.exe</c><e>7</e><c2>3</c2><v>built</v><b1>Acme</b1><b3>1.2.3.4</b3><c1>special</c1></b>"
            "<b><c>t.txt</c><e>1</e></b>"
            "</a1>";
        ASSERT_FALSE(m_doc.LoadXml(xml));
        m_files.SetFileDetailsHook([this](const pugi::xml_node& file, FileListItem& item) { m_details.MarkFile(file, item); });
        m_files.ShowContent(&m_doc, "col-1.xml", EntryContext());
        m_details.BeginListing();
        ASSERT_TRUE(m_files.LoadFolder(""));
        m_details.EndListing();
    }
    const FileListItem& File(const std::string& name) const
    {
        for (const FileListItem& item : m_files.files())
            if (item.name == name)
                return item;
        ADD_FAILURE() << name;
        return m_files.files().front();
    }
    std::map<std::string, std::string> Values(const std::string& name)
    {
        const FileListItem& item = File(name);
        std::map<std::string, std::string> values;
        for (auto& [id, text] : FilePropertyPage::Values(
                 item.documentKind, FileDetailsLogic::FillDocumentRecord(item.element, item.documentKind, m_records)))
            values[id] = text;
        return values;
    }

    CCatalogXmlDoc m_doc;
    FilesPaneLogic m_files;
    FileDetailsLogic m_details;
    FileDocumentRecords m_records;
};

TEST_F(FileDetailsLogicTest, TracksPicturesAndDocumentsAreMarkedAndLinked)
{
    EXPECT_EQ(m_details.trackCount(), 1);
    EXPECT_EQ(m_details.pictureCount(), 1);
    struct Case {
        const char* name;
        int track, picture;
        bool activates, documentInfo, link;
    };
    const Case cases[] = {
        {"song.mp3", 0, -1, true, false, true}, {"p.png", -1, 0, false, false, false},
        {"r.pdf", -1, -1, false, true, true},   {"w.doc", -1, -1, false, true, true},
        {"x.exe", -1, -1, false, true, true},   {"t.txt", -1, -1, false, false, false},
    };
    for (const Case& c : cases) {
        const FileListItem& item = File(c.name);
        EXPECT_EQ(item.track, c.track) << c.name;
        EXPECT_EQ(item.picture, c.picture) << c.name;
        EXPECT_EQ(FileDetailsLogic::CanActivate(item), c.activates) << c.name;
        EXPECT_EQ(FileDetailsLogic::HasDocumentInfo(item), c.documentInfo) << c.name;
        EXPECT_EQ(FileDetailsLogic::HasLink(item), c.link) << c.name;
    }
    CGeneralTagsInfo track;
    FileDetailsLogic::FillPlayerTrack(m_details.TrackElement(0), File("song.mp3"), track);
    EXPECT_EQ(track.reserved.str(), "song.mp3");
    EXPECT_EQ(track.title.str(), "Song");
    EXPECT_EQ(track.sampleRate, 44100);
    EXPECT_EQ(track.track, 7);
    EXPECT_EQ(track.year, 0); // missing: the record's own value
    EXPECT_EQ(track.audioSize, 4000);
    EXPECT_FALSE(m_details.TrackElement(1));

    // The empty folder lists no file: the counts start again at nothing.
    m_details.BeginListing();
    ASSERT_TRUE(m_files.LoadFolder("/empty"));
    m_details.EndListing();
    EXPECT_EQ(m_details.trackCount(), 0);
    EXPECT_EQ(m_details.pictureCount(), 0);
}

TEST_F(FileDetailsLogicTest, PropertiesAreReadBackForEachKind)
{
    std::map<std::string, std::string> pdf = Values("r.pdf");
    EXPECT_EQ(pdf["title"], "<b>Report</b> & \"Q\""); // text as stored; the page takes it as text
    EXPECT_EQ(pdf["auth"], "Ann");
    EXPECT_EQ(pdf["ver"], "1.4");
    EXPECT_EQ(pdf["pages"], "3");
    EXPECT_EQ(pdf["created"], FileDetailsLogic::DateText("5F5E1000"));
    EXPECT_NE(pdf["created"], "5F5E1000"); // a time value becomes a date
    EXPECT_FALSE(pdf["created"].empty());
    EXPECT_EQ(pdf["Modified"], "not a time");
    EXPECT_EQ(pdf.size(), 10u);

    // No revision and no pages: the page's old values are cleared, not kept.
    std::map<std::string, std::string> office = Values("w.doc");
    EXPECT_EQ(office["title"], "Memo");
    EXPECT_EQ(office["edited"], "0:12:00");
    ASSERT_TRUE(office.count("revnum") && office.count("pages"));
    EXPECT_EQ(office["revnum"], "");
    EXPECT_EQ(office["pages"], "");

    std::map<std::string, std::string> module = Values("x.exe");
    EXPECT_EQ(module["comments"], "built");
    EXPECT_EQ(module["compN"], "Acme");
    EXPECT_EQ(module["fver"], "1.2.3.4");
    EXPECT_EQ(module["spbuild"], "special");
    EXPECT_EQ(module.size(), 12u);

    EXPECT_EQ(FileDetailsLogic::FillDocumentRecord(File("t.txt").element, 4, m_records), nullptr);
    EXPECT_TRUE(FilePropertyPage::Values(1, nullptr).empty());
}

TEST(FilePropertyPageTest, EveryPageHoldsItsElementsAndNoValue)
{
    for (int kind = 0; kind <= 3; ++kind) {
        const std::string html = FilePropertyPage::PageHtml(kind);
        EXPECT_NE(html.find("id=\"filename\""), std::string::npos) << kind;
        ASSERT_FALSE(FilePropertyPage::Fields(kind).empty()) << kind;
        for (const FilePropertyField& field : FilePropertyPage::Fields(kind)) {
            EXPECT_NE(html.find("id=\"" + std::string(field.labelId) + "\""), std::string::npos) << field.labelId;
            EXPECT_NE(html.find("id=\"" + std::string(field.valueId) + "\"></td>"), std::string::npos) << field.valueId;
        }
    }
    EXPECT_TRUE(FilePropertyPage::Fields(4).empty());
}

TEST(EntryFileAccessTest, ADiscIsFoundOnlyByItsNonEmptyLabelAndAgreeingSize)
{
    const std::vector<MountedVolume> volumes = {
        {"/media/blank", "", 700ll << 20},
        {"/media/other", "HOLIDAY", 100ll << 20},     // the label, but another size
        {"/media/cdrom", "HOLIDAY", 650ll << 20},
        {"/media/unknown", "NOSIZE", -1},
        {"relative/mount", "REL", -1},
    };
    struct Case {
        const char* label;
        int64_t capacityMiB;
        const char* mountPoint;
    };
    const Case cases[] = {
        {"HOLIDAY", 650, "/media/cdrom"},
        {"HOLIDAY", 640, "/media/cdrom"},  // within the slack of rounding and file-system overhead
        {"HOLIDAY", 0, "/media/other"},    // capacity unknown: the first label that matches
        {"HOLIDAY", 300, ""},
        {"holiday", 650, ""},              // labels compare exactly
        {"", 700, ""},                     // an empty label matches nothing
        {"  ", 700, ""},
        {"NOSIZE", 4000, "/media/unknown"}, // the volume's size unknown
        {"REL", 0, ""},                    // never a relative mount point
    };
    for (const Case& c : cases)
        EXPECT_EQ(EntryFileAccess::MatchDiscVolume(c.label, c.capacityMiB, volumes), c.mountPoint)
            << "'" << c.label << "' " << c.capacityMiB;
}

TEST(EntryFileAccessTest, PathsAndProgramsOfListedFiles)
{
    EXPECT_EQ(EntryFileAccess::FileOnDisc("/", "a.txt"), "/a.txt");
    EXPECT_EQ(EntryFileAccess::FileOnDisc("/media/cd/", "a.txt"), "/media/cd/a.txt");
    EXPECT_EQ(EntryFileAccess::FileOnDisc("/media/cd", std::string("a\0b", 3)), "");
    EXPECT_EQ(EntryFileAccess::FolderOnDisc("/media/../etc"), "");
    struct Case {
        const char* name;
        bool executableBits;
        bool runs;
    };
    const Case cases[] = {
        {"setup.EXE", false, true}, {"run.sh", false, true},   {"x.desktop", false, true},
        {"tool", true, true},       {"photo.jpg", false, false}, {"README", false, false},
        {"archive.tar.gz", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EntryFileAccess::RunsAsProgram(c.name, c.executableBits), c.runs) << c.name;
}

} // namespace
